#pragma once
#include <QString>

namespace nb {

// The per-user application profile (column widths and the like): strings in sections below the
// product key of the current user's registry, as the class library keeps its profile once a
// registry key is set. Reads answer the default when the entry is missing; a write answers
// false when it failed.
class CUserProfile {
public:
    // productKeyPath: "Software\<company>\<application>".
    explicit CUserProfile(QString productKeyPath);

    // The program's profile, below the product key that INSTALL.INI names.
    static CUserProfile& Application();

    const QString& GetKeyPath() const { return m_keyPath; }
    QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue = QString()) const;
    bool WriteProfileString(const QString& section, const QString& entry, const QString& value);

private:
    QString m_keyPath;
};

} // namespace nb

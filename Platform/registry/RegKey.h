#pragma once
#include "RegValue.h"
#include "RegistryTypes.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace nb {

// An open registry key: a hive, a path and the rights it was opened with. The key is looked up
// anew at each call, so a change made by another process is seen at once. A null key fails
// every call with ERROR_INVALID_HANDLE.
//
// Opening an existing key never fails for want of write rights; a write through a key whose
// layer cannot be written fails with ERROR_ACCESS_DENIED when it is made.
class RegKey {
public:
    RegKey() = default;

    // An existing key; ERROR_FILE_NOT_FOUND when there is none.
    static long open(RegHive hive, const QString& path, quint32 rights, RegKey& out);
    // The key, created (with every key above it) when it does not exist.
    static long create(RegHive hive, const QString& path, quint32 rights, RegKey& out);

    long openSubkey(const QString& name, quint32 rights, RegKey& out) const;
    long createSubkey(const QString& name, quint32 rights, RegKey& out) const;

    bool isNull() const { return !m_valid; }
    RegHive hive() const { return m_hive; }
    const QString& path() const { return m_path; }
    quint32 rights() const { return m_rights; }
    void close();

    long queryValue(const QString& name, RegValue& out) const;
    long enumValues(std::vector<RegValue>& out) const;
    long enumSubkeys(QStringList& out) const;
    long setValue(const RegValue& value) const;
    long deleteValue(const QString& name) const;
    // Deletes the subkey with everything below it.
    long deleteSubkey(const QString& name) const;

    static QString join(const QString& path, const QString& name);

private:
    long check(quint32 needed) const;

    bool m_valid = false;
    RegHive m_hive = RegHive::LocalMachine;
    QString m_path;
    quint32 m_rights = 0;
};

} // namespace nb

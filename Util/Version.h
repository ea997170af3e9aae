#pragma once
#include <QString>

namespace nb {

// Single questions about a file's version block, and the required-version check that guards
// loading the language library.
class CVersion {
public:
    explicit CVersion(const QString& fileName = QString());
    ~CVersion() = default;

    // Reads the value of the file's first translation. 0 (out left as it is) when the file has no
    // version block; otherwise 1 with the value, or the empty text when the value is missing.
    static int QueryValue(const QString& fileName, const QString& valueName, QString& out);

    int GetProductName(QString& out) const { return QueryValue(m_fileName, QStringLiteral("ProductName"), out); }
    int GetFileVersion(QString& out) const { return QueryValue(m_fileName, QStringLiteral("FileVersion"), out); }
    int GetLegalCopyright(QString& out) const { return QueryValue(m_fileName, QStringLiteral("LegalCopyright"), out); }
    int GetComments(QString& out) const { return QueryValue(m_fileName, QStringLiteral("Comments"), out); }
    int GetCompanyName(QString& out) const { return QueryValue(m_fileName, QStringLiteral("CompanyName"), out); }
    int GetProductVersion(QString& out) const { return QueryValue(m_fileName, QStringLiteral("ProductVersion"), out); }
    QString GetProductName() const { return get(QStringLiteral("ProductName")); }
    QString GetFileVersion() const { return get(QStringLiteral("FileVersion")); }
    QString GetLegalCopyright() const { return get(QStringLiteral("LegalCopyright")); }
    QString GetComments() const { return get(QStringLiteral("Comments")); }
    QString GetCompanyName() const { return get(QStringLiteral("CompanyName")); }
    QString GetProductVersion() const { return get(QStringLiteral("ProductVersion")); }

    const QString& fileName() const { return m_fileName; }

private:
    QString get(const QString& name) const
    {
        QString s;
        QueryValue(m_fileName, name, s);
        return s;
    }
    QString m_fileName;
};

// 1 when the file exists and its FileVersion compares, as text, at least as the required
// version; else shows the installation-fault box and returns 0.
int ValidateRequiredVersion(const QString& filePath, const QString& requiredVersion);

} // namespace nb

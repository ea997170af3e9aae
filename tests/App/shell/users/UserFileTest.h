#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace nb::test {

// A private folder for user files, seeded from the golden files.
class UserFileFolder {
public:
    static QString fixture(const QString& name)
    {
        return QStringLiteral(NB_TEST_FIXTURES "/users/") + name;
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The file "system.dat" in the folder, a copy of the golden file (none for an empty name).
    QString userFile(const QString& fixtureName = QString())
    {
        const QString path = m_dir.filePath(QStringLiteral("system.dat"));
        QFile::remove(path);
        if (!fixtureName.isEmpty()) {
            QFile::copy(fixture(fixtureName), path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
        return path;
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace nb::test

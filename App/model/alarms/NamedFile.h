#pragma once
#include <QFile>
#include <QString>

namespace nb {

// A file opened on a descriptor (through the plant's held folder) that still answers its name:
// QFile forgets the name when it takes a descriptor, and the alarm reports name the file.
class NamedFile : public QFile {
public:
    NamedFile() = default;
    explicit NamedFile(const QString& name) : m_name(name) {}
    QString fileName() const override { return m_name; }
    void setName(const QString& name) { m_name = name; }

private:
    QString m_name;
};

} // namespace nb

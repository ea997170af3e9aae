#pragma once
// Plant files and device files of the reader tests in a folder of their own, loaded through the
// settings the model reads (the plant file is their INI file, as when the program opens it).
#include "ModelTestSupport.h"
#include "Cp1252.h"
#include "FormatedString.h"
#include "readers/MessageList.h"
#include "tree/BasePlant.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

// Messages and names show as text when an expectation fails.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace nb::test {

enum class LineEnds { asWritten, lf };

// The bytes of a fixture of tests/fixtures/readers, with CR LF turned into LF when asked.
inline QByteArray readerFixture(const QString& name, LineEnds ends = LineEnds::asWritten)
{
    QFile file(QStringLiteral(NB_TEST_FIXTURES "/readers/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (ends == LineEnds::lf)
        bytes.replace("\r\n", "\n");
    return bytes;
}

// Lines as a Windows program writes them: Windows-1252 and CR LF.
inline QByteArray windowsText(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += Cp1252::encode(line) + "\r\n";
    }
    return bytes;
}

// A plant's [DEFAULTS] change the default text format of the whole process; tests put it back.
class DefaultFormatGuard {
public:
    DefaultFormatGuard() : m_saved(CFormatedString::GetDefaultFormat()) {}
    ~DefaultFormatGuard() { CFormatedString::SetDefaultFormat(m_saved); }
    DefaultFormatGuard(const DefaultFormatGuard&) = delete;
    DefaultFormatGuard& operator=(const DefaultFormatGuard&) = delete;

private:
    TextFormat m_saved;
};

// A plant file and its device files in one temporary folder; the settings read the plant file.
class PlantFolder {
public:
    explicit PlantFolder(const QByteArray& plantFile) : m_settings(plantFile) {}
    explicit PlantFolder(const QStringList& plantLines) : m_settings(windowsText(plantLines)) {}

    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(m_settings.folder() + u'/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(bytes);
    }
    // Loads the plant file into plant; the messages it gave as the check file has them.
    QStringList load(CBasePlant& plant, int fileKind = 0)
    {
        m_messages = std::make_unique<CMessageList>();
        m_result = plant.Load(m_settings.path(), fileKind, m_messages.get());
        return m_messages->GetEntryTexts();
    }
    int result() const { return m_result; }
    CMessageList& messages() { return *m_messages; }
    PlantSettings& settings() { return m_settings; }
    QString path() const { return m_settings.path(); }
    QString folder() const { return m_settings.folder(); }

private:
    DefaultFormatGuard m_format;
    PlantSettings m_settings;
    std::unique_ptr<CMessageList> m_messages;
    int m_result = 0;
};

} // namespace nb::test

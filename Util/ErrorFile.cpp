#include "ErrorFile.h"

#include "ModulePath.h"
#include "Numbers.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace nb {
namespace {
constexpr int kLineMax = 255;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}
} // namespace

ErrorFile::ErrorFile(QString programFile)
    : m_programFile(std::move(programFile))
{
}

ErrorFile& ErrorFile::module()
{
    static ErrorFile file;
    return file;
}

void ErrorFile::setFileName(const QString& name)
{
    std::lock_guard lock(m_mutex);
    if (m_settled)
        return;
    m_name = name.left(kMaxNameLength);
}

QString ErrorFile::fileName() const
{
    std::lock_guard lock(m_mutex);
    return m_name;
}

bool ErrorFile::pathSettled() const
{
    std::lock_guard lock(m_mutex);
    return m_settled;
}

QString ErrorFile::path()
{
    std::lock_guard lock(m_mutex);
    return settle();
}

QString ErrorFile::settle()
{
    if (m_settled)
        return m_path;
    QString program = m_programFile;
    if (program.isEmpty())
        program = ModulePath::programFile();
    // In a driver library, too, the file goes with the main program.
    const QDir dir = QFileInfo(program).absoluteDir();
    m_path = dir.filePath(m_name);
    if (!QFileInfo::exists(m_path)) {
        QDir parent = dir;
        if (parent.cdUp())
            m_path = parent.filePath(m_name);
    }
    m_settled = true;
    return m_path;
}

std::optional<QString> ErrorFile::textOfLine(const QString& line, int code)
{
    if (line.isEmpty() || line[0] == u';' || line[0] == u'#')
        return std::nullopt;
    bool found = false;
    const int64_t number = Numbers::leadingInt(line, &found);
    if (!found || number != code)
        return std::nullopt;
    qsizetype i = 0;
    while (i < line.size() && ((line[i] >= u'0' && line[i] <= u'9') || line[i] == u'-'))
        ++i;
    if (i < line.size() && line[i] == u',')
        ++i;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    QString text = line.mid(i);
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

QString ErrorFile::text(int code)
{
    QString p;
    {
        std::lock_guard lock(m_mutex);
        p = settle();
    }
    bool ok = false;
    const QString content = TextFile::read(p, &ok);
    if (!ok)
        return QString();
    for (const QString& line : content.split(u'\n')) {
        if (const auto t = textOfLine(line.left(kLineMax), code))
            return *t;
    }
    return QString();
}

} // namespace nb

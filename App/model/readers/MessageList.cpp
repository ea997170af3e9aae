#include "readers/MessageList.h"

#include "Cp1252.h"
#include "FileException.h"
#include "SafeFormat.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nb {

namespace {
constexpr int maxFormattedLength = 1024;
}

CMessageListEntry* CMessageList::AddEntry(int32_t type, int32_t indent, const QString& text, const QString& text2)
{
    m_entries.push_back(std::make_unique<CMessageListEntry>(std::time(nullptr), text, text2, type, indent));
    CMessageListEntry* entry = m_entries.back().get();
    OnEntryAdded(*entry);
    OnCountChanged(GetCount());
    return entry;
}

CMessageListEntry* CMessageList::AddFormatted(int32_t type, int32_t indent, const QString& format, const QStringList& args)
{
    return AddEntry(type, indent, FormatTextArgs(format, args).left(maxFormattedLength));
}

QString CMessageList::GetEntryText(const CMessageListEntry& entry)
{
    const int indent = entry.GetIndent() > 0 ? entry.GetIndent() : 0;
    return QString(indent * 2, QLatin1Char(' ')) + entry.GetText();
}

QStringList CMessageList::GetEntryTexts() const
{
    QStringList texts;
    texts.reserve(GetCount());
    for (const auto& entry : m_entries)
        texts << GetEntryText(*entry);
    return texts;
}

int CMessageList::CountByType(int32_t mask) const
{
    int count = 0;
    for (const auto& entry : m_entries) {
        if (entry->GetType() & mask)
            ++count;
    }
    return count;
}

int CMessageList::SaveAsText(const QString& path) const
{
    const QByteArray name = QFile::encodeName(path);
    // The messages quote the files they are about, which may be another user's: only the
    // owner reads them, also in a file an earlier run left readable by others.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        throw CFileException::FromErrno(errno, path);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::fchmod(fd, st.st_mode & 07700);
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        throw CFileException::FromErrno(error, path);
    }
    QByteArray bytes;
    for (const auto& entry : m_entries) {
        bytes += Cp1252::encode(GetEntryText(*entry));
        bytes += "\r\n";
    }
    const bool written = bytes.isEmpty() || std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), file) == static_cast<size_t>(bytes.size());
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        throw CFileException::FromErrno(written ? errno : writeError, path);
    return 1;
}

} // namespace nb

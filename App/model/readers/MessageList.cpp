#include "readers/MessageList.h"

#include "Cp1252.h"
#include "FileException.h"
#include "FileWriter.h"
#include "SafeFormat.h"

#include <cerrno>
#include <limits>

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
    QByteArray bytes;
    for (const auto& entry : m_entries) {
        bytes += Cp1252::encode(GetEntryText(*entry));
        bytes += "\r\n";
    }
    // The messages quote the files they are about, which may be another user's: only the
    // owner reads them, also in a file an earlier run left readable by others. Nothing in the
    // program reads the file back, so no reader's limit applies.
    FileWriter::Options options;
    options.readerLimit = std::numeric_limits<int64_t>::max();
    options.newMode = 0600;
    options.privateFile = true;
    const FileWriteResult written = FileWriter::replace(path, bytes, options);
    if (!written)
        throw CFileException::FromErrno(written.Error() != 0 ? written.Error() : EIO, path);
    return 1;
}

} // namespace nb

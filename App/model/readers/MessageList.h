#pragma once
#include "Object.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

namespace nb {

// One message of a configuration load.
class CMessageListEntry : public CObject {
public:
    CMessageListEntry(std::time_t time, QString text, QString text2, int32_t type, int32_t indent)
        : m_time(time), m_text(std::move(text)), m_text2(std::move(text2)), m_type(type), m_indent(indent) {}

    std::time_t GetTime() const { return m_time; }
    const QString& GetText() const { return m_text; }
    const QString& GetText2() const { return m_text2; }
    int32_t GetType() const { return m_type; }
    int32_t GetIndent() const { return m_indent; }

private:
    std::time_t m_time;
    QString m_text;
    QString m_text2;
    int32_t m_type;
    int32_t m_indent;
};

// The messages that arise while a plant, its device files and its option file are read, in the
// order they were added. Owns its entries.
class CMessageList {
public:
    enum Type : int32_t { typeInfo = 1, typeWarning = 2, typeError = 4 };

    CMessageList() = default;
    CMessageList(const CMessageList&) = delete;
    CMessageList& operator=(const CMessageList&) = delete;
    virtual ~CMessageList() = default;

    // Appends an entry stamped with the current time; the list keeps it.
    CMessageListEntry* AddEntry(int32_t type, int32_t indent, const QString& text, const QString& text2 = {});
    // The format's printf directives take the argument texts in turn (the format is never used
    // as a real printf format); the result is cut to 1024 characters.
    CMessageListEntry* AddFormatted(int32_t type, int32_t indent, const QString& format, const QStringList& args);

    // Two blanks per indent level, then the text.
    static QString GetEntryText(const CMessageListEntry& entry);
    // The text form of every entry, in list order (the lines of the "Protokoll" dialog).
    QStringList GetEntryTexts() const;
    // Entries whose type has at least one bit of mask.
    int CountByType(int32_t mask) const;
    // Creates (or truncates) the file and writes every entry's text form with CR LF, in
    // Windows-1252; the file is readable and writable by its owner only. Throws CFileException
    // when the file cannot be created or written.
    int SaveAsText(const QString& path) const;

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    const CMessageListEntry& GetAt(int index) const { return *m_entries.at(static_cast<size_t>(index)); }

protected:
    // Room for an attached view; nothing is attached in this program.
    virtual void OnEntryAdded(const CMessageListEntry&) {}
    virtual void OnCountChanged(int) {}

private:
    std::vector<std::unique_ptr<CMessageListEntry>> m_entries;
};

} // namespace nb

#pragma once
#include "langtexts/LanguageText.h"

#include <QByteArrayView>
#include <QString>

#include <vector>

namespace nb {

class CBackgroundTask;
class CChoiceList;
class CComManager;

// The entries of a language-text file in file order.
//
// A file is read in text mode (CRLF becomes LF, Ctrl-Z ends it), line by line; a line counts
// up to 249 bytes and the rest of a longer line is dropped, so it never becomes an entry of its
// own. Each line gives one entry:
// - its first four bytes are the text number: "0000" is 0; else their leading decimal number
//   (blanks and a sign before it allowed), taken when it is 1 or more, and the four bytes go;
//   anything else is an information line (-1) whose four bytes stay in the text;
// - the rest up to and including its first apostrophe goes; the text ends before the next one;
// - the line end is never part of the text; the text is padded with blanks or cut to 16 bytes.
// The bytes stay as they are (Windows-1252). A file that starts with a UTF-8 byte-order mark is
// UTF-8 and its lines are encoded to Windows-1252 ('?' for what the code page lacks).
class CLanguageTextList {
public:
    static constexpr int kMaxLineLength = 249;

    // Empties the list and reads the file. An empty path reads nothing; a file that cannot be
    // opened beeps and shows string 200 with the path, and the list stays empty. False then.
    bool LoadFile(const QString& path);
    // Empties the list and reads the entries from a file's bytes.
    void LoadBytes(QByteArrayView bytes);
    // One line without its line end (as LoadBytes splits them).
    static CLanguageText ParseLine(QByteArrayView line);

    // One line per entry: "%04d" of the number (or "INFO"), a tab, the text between
    // apostrophes; item data = the number.
    void FillListBox(CChoiceList& list) const;
    static QString ListLine(const CLanguageText& entry);

    // Starts sending, on the task, every entry whose number lies in from..to (to -1: no upper
    // bound) in file order to the device with this number. Each sent number is TASK_ITEMDONE
    // (also when it failed); the first failed send ends with TASK_ERROR and its code; else the
    // end is TASK_STOPPED when the task was asked to stop, TASK_FINISHED otherwise. The entries
    // are copied for the worker. 0 when the thread could not start.
    int StartTransfer(CBackgroundTask* task, CComManager* manager, int deviceNr, int from, int to) const;
    // Whether an entry goes out in a transfer of from..to.
    static bool InRange(int32_t number, int from, int to);

    void RemoveAll() { m_entries.clear(); }
    bool IsEmpty() const { return m_entries.empty(); }
    int GetCount() const { return int(m_entries.size()); }
    const CLanguageText& GetAt(int index) const { return m_entries.at(size_t(index)); }
    const std::vector<CLanguageText>& Entries() const { return m_entries; }

private:
    std::vector<CLanguageText> m_entries;
};

} // namespace nb

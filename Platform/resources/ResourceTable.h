#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>

namespace nb {

// The text tables of one deliverable, parsed from UTF-8 text data:
//   strings:  <id> TAB <text>
//   dialogs:  <dialog id> TAB <control id> TAB <text>     (control 0: the caption)
// Lines that are empty or start with '#' are skipped. In a text, \n is a line break, \t a tab
// and \\ one backslash; every other character stands as it is.
class ResourceTable {
public:
    // Adds the entries of a strings file; an id already present keeps its first text. Problems
    // (bad lines, repeated ids) are appended to errors, prefixed with where they are.
    void addStrings(QByteArrayView utf8, const QString& origin = QString(), QStringList* errors = nullptr);
    void addDialogs(QByteArrayView utf8, const QString& origin = QString(), QStringList* errors = nullptr);
    void setString(unsigned id, const QString& text);
    void setDialogText(unsigned dialogId, unsigned controlId, const QString& text);

    std::optional<QString> string(unsigned id) const;
    std::optional<QString> dialogText(unsigned dialogId, unsigned controlId) const;
    const std::map<unsigned, QString>& strings() const { return m_strings; }
    const std::map<std::pair<unsigned, unsigned>, QString>& dialogs() const { return m_dialogs; }

    static QString unescape(QStringView text);

private:
    std::map<unsigned, QString> m_strings;
    std::map<std::pair<unsigned, unsigned>, QString> m_dialogs;
};

} // namespace nb

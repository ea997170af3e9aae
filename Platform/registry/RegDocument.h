#pragma once
#include "RegValue.h"

#include <QByteArrayView>
#include <QStringList>

#include <memory>
#include <vector>

namespace nb {

// One line of a key's section: a value, a value deleted in this layer ("name"=-), or any other
// line (blank, comment, or a line this reader does not understand, kept as it is).
struct RegItem {
    enum class Kind { Value, Deleted, Text };
    Kind kind = Kind::Text;
    RegValue value;
    // The line as read (hex data continued over several lines: joined with '\n'); empty once
    // the item was changed, so that it is written afresh.
    QString source;

    bool isBlank() const { return kind == Kind::Text && source.trimmed().isEmpty(); }
};

// A key of one layer's file.
struct RegNode {
    QString name;            // as first written
    bool exists = false;     // the key is present in this layer
    bool opaque = false;     // this layer deleted the key ("[-key]"): layers below do not show through
    bool hasSection = false; // the key has its own "[...]" section in the file
    QString header;          // the section's header line as read
    std::vector<RegItem> items;
    std::vector<std::unique_ptr<RegNode>> children;

    RegNode* child(QStringView childName) const;
    // The last Value or Deleted item of that name (a later line wins, as an import does).
    const RegItem* item(QStringView valueName) const;
    RegItem* item(QStringView valueName);
    std::unique_ptr<RegNode> clone() const;
};

// The contents of one hive file in the text syntax of registry export files
// ("Windows Registry Editor Version 5.00" or "REGEDIT4"; UTF-16LE, UTF-8 or Windows-1252).
// Reading and writing back a file keeps every line that was not changed as it was, including
// comments, line ends and the encoding; changed and new values are written as the registry
// editor writes them. Sections of other hives are kept and otherwise ignored.
class RegDocument {
public:
    enum class Encoding { Utf8, Utf8Bom, Utf16LE, Ansi };

    explicit RegDocument(RegHive hive = RegHive::LocalMachine);
    RegDocument(const RegDocument& other);
    RegDocument& operator=(const RegDocument& other);
    RegDocument(RegDocument&&) noexcept = default;
    RegDocument& operator=(RegDocument&&) noexcept = default;

    static RegDocument parse(QByteArrayView bytes, RegHive hive);
    QByteArray serialize() const;

    static QString hiveName(RegHive hive);
    // A key path ("Software\Firm") as its names; empty names (doubled or trailing backslashes)
    // are dropped.
    static QStringList splitPath(const QString& path);

    RegHive hive() const { return m_hive; }
    Encoding encoding() const { return m_encoding; }
    bool isRegedit4() const { return m_regedit4; }
    const RegNode& root() const { return *m_root; }

    // The node of a path, whether the key exists in this layer or not; null when there is none.
    const RegNode* node(const QStringList& path) const;
    // The key when it exists in this layer.
    const RegNode* key(const QStringList& path) const;
    // Whether this layer deleted the key or one above it, hiding the layers below.
    bool hides(const QStringList& path) const;

    // Makes the key and every key above it exist. False when it existed already.
    bool createKey(const QStringList& path);
    // Writes a value, creating the key.
    void setValue(const QStringList& path, const RegValue& value);
    // Deletes a value; with tombstone, records the deletion so that lower layers stay hidden.
    // True when the value was present in this layer.
    bool removeValue(const QStringList& path, const QString& name, bool tombstone);
    // Deletes a key with everything below it; with tombstone, records the deletion. True when
    // the key existed in this layer.
    bool removeKey(const QStringList& path, bool tombstone);

    // The text a value has in a file of this kind, as the registry editor writes it.
    QString formatValue(const RegValue& value) const;

private:
    RegNode* nodeFor(const QStringList& path, bool create, bool markExisting);
    void writeNode(const RegNode& node, const QString& pathText, QString& out) const;
    static void insertItem(RegNode& node, RegItem item);
    static void ensureSection(RegNode& node);

    RegHive m_hive;
    std::unique_ptr<RegNode> m_root;
    Encoding m_encoding = Encoding::Utf8;
    bool m_crlf = false;
    bool m_regedit4 = false;
    bool m_finalNewline = true;
    QString m_versionLine;
    QStringList m_preamble; // lines between the version line and the first section
    QStringList m_foreign;  // sections of other hives
};

} // namespace nb

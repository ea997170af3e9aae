/*
 * Reads and writes registry-editor export files as a tree of RegNode keys holding RegItem lines,
 * keeping each original line's text so that a rewrite changes only what was edited. parse picks
 * the encoding from a byte-order mark, or from whether the bytes decode as UTF-8, splits the lines
 * and sends each one to the preamble, to a key's items, to the list of another hive's sections, or
 * drops it under a deleted key. The edits (createKey, setValue, removeValue, removeKey) change
 * nodes in place: a deleted key becomes an opaque node and a deleted value a Deleted item.
 * serialize walks the tree depth first, writing untouched lines from their source and changed ones
 * through formatValue, in the file's own encoding and line ends.
 */
#include "RegDocument.h"

#include "Cp1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace nb {

namespace {

const QString kVersion5 = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kRegedit4 = QStringLiteral("REGEDIT4");

// Key and value names match without regard to case, as the registry compares them.
bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Any character other than a hex digit of either case gives -1, which callers take as a malformed
// line.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Only backslash and double quote are escaped, the same two that readQuoted unescapes, so a name
// or text written here reads back unchanged.
QString escapeText(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    for (QChar c : s) {
        if (c == u'\\' || c == u'"')
            out.append(u'\\');
        out.append(c);
    }
    return out;
}

// A quoted name or text starting at pos (on the opening quote). pos ends after the closing quote.
bool readQuoted(QStringView s, qsizetype& pos, QString& out)
{
    if (pos >= s.size() || s[pos] != u'"')
        return false;
    ++pos;
    out.clear();
    while (pos < s.size()) {
        const QChar c = s[pos];
        if (c == u'"') {
            ++pos;
            return true;
        }
        // A backslash escapes only a backslash or a quote; before any other character it stays as
        // text, so "a\b" reads as a\b.
        if (c == u'\\' && pos + 1 < s.size() && (s[pos + 1] == u'\\' || s[pos + 1] == u'"')) {
            out.append(s[pos + 1]);
            pos += 2;
            continue;
        }
        out.append(c);
        ++pos;
    }
    // Running off the end without a closing quote fails, with pos left at the end of s.
    return false;
}

void skipBlanks(QStringView s, qsizetype& pos)
{
    while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t'))
        ++pos;
}

// Each comma-separated piece must be one or two hex digits: "01, ff,2" gives 01 ff 02; "1,,2"
// fails because its empty middle piece is neither the only nor the last one.
bool parseHexList(QStringView s, QByteArray& out)
{
    out.clear();
    const QString text = s.toString();
    const QStringList parts = text.split(u',');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString t = parts[i].trimmed();
        if (t.isEmpty()) {
            // "hex:" with no data, or a comma at the very end.
            if (parts.size() == 1 || i == parts.size() - 1)
                continue;
            return false;
        }
        // Three or more digits would not fit in one byte.
        if (t.size() > 2)
            return false;
        int v = 0;
        for (QChar c : t) {
            const int d = hexDigit(c);
            if (d < 0)
                return false;
            v = v * 16 + d;
        }
        out.append(char(v));
    }
    return true;
}

// Strings kept in an ANSI file are Windows-1252 bytes; in memory they are UTF-16LE.
QByteArray ansiToWide(const QByteArray& ansi)
{
    QByteArray out;
    out.reserve(ansi.size() * 2);
    // Each code-page byte becomes one UTF-16 unit stored low byte first.
    for (char b : ansi) {
        const char16_t u = Cp1252::toUnicode(quint8(b));
        out.append(char(u & 0xFF));
        out.append(char(u >> 8));
    }
    return out;
}

QByteArray wideToAnsi(const QByteArray& wide)
{
    QString s;
    // Byte pairs are read low byte first; an odd last byte is dropped.
    for (qsizetype i = 0; i + 1 < wide.size(); i += 2)
        s.append(QChar(char16_t(quint8(wide[i]) | (quint8(wide[i + 1]) << 8))));
    return Cp1252::encode(s);
}

bool isWideStringType(quint32 type)
{
    // These three types are the ones converted between single bytes and UTF-16 in REGEDIT4 files.
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The value of a value line (its physical lines joined, continuations removed). False when the
// line is not a value line this reader understands.
bool parseValueLine(QStringView s, bool regedit4, RegItem& item)
{
    qsizetype pos = 0;
    skipBlanks(s, pos);
    QString name;
    // "@" is the key's default value, whose name stays empty.
    if (pos < s.size() && s[pos] == u'@') {
        ++pos;
    } else if (!readQuoted(s, pos, name)) {
        return false;
    }
    skipBlanks(s, pos);
    if (pos >= s.size() || s[pos] != u'=')
        return false;
    ++pos;
    skipBlanks(s, pos);
    const QStringView data = s.mid(pos).trimmed();
    item.value = RegValue{};
    item.value.name = name;
    // "=-" deletes the value; such a line carries no data.
    if (data == u"-") {
        item.kind = RegItem::Kind::Deleted;
        return true;
    }
    item.kind = RegItem::Kind::Value;
    if (data.startsWith(u'"')) {
        qsizetype p = 0;
        QString text;
        // Anything but blanks after the closing quote rejects the line, which is then kept as
        // plain text.
        if (!readQuoted(data, p, text) || !data.mid(p).trimmed().isEmpty())
            return false;
        item.value.type = REG_SZ;
        item.value.data = RegValue::encodeText(text);
        return true;
    }
    if (data.startsWith(u"dword:", Qt::CaseInsensitive)) {
        // At most 8 hex digits, so the number fits 32 bits: "dword:1a" gives 26.
        const QStringView digits = data.mid(6).trimmed();
        if (digits.isEmpty() || digits.size() > 8)
            return false;
        quint32 v = 0;
        for (QChar c : digits) {
            const int d = hexDigit(c);
            if (d < 0)
                return false;
            v = v * 16 + quint32(d);
        }
        item.value = RegValue::fromDWord(name, v);
        return true;
    }
    if (data.startsWith(u"hex", Qt::CaseInsensitive)) {
        qsizetype p = 3;
        quint32 type = REG_BINARY;
        // The type in parentheses has one to 8 hex digits: "hex(7):" gives type 7, "hex():" is
        // rejected.
        if (p < data.size() && data[p] == u'(') {
            const qsizetype close = data.indexOf(u')', p);
            if (close < 0 || close == p + 1 || close - p > 9)
                return false;
            type = 0;
            for (qsizetype i = p + 1; i < close; ++i) {
                const int d = hexDigit(data[i]);
                if (d < 0)
                    return false;
                type = type * 16 + quint32(d);
            }
            p = close + 1;
        }
        if (p >= data.size() || data[p] != u':')
            return false;
        QByteArray bytes;
        if (!parseHexList(data.mid(p + 1), bytes))
            return false;
        // REGEDIT4 stores string types as code-page bytes; in memory they are UTF-16LE, the same
        // as in a version 5 file.
        if (regedit4 && isWideStringType(type))
            bytes = ansiToWide(bytes);
        item.value.type = type;
        item.value.data = bytes;
        return true;
    }
    return false;
}

QString hex2(quint8 b)
{
    // Two lower-case digits: 10 gives "0a".
    static const char digits[] = "0123456789abcdef";
    return QString(QChar(digits[b >> 4])) + QChar(digits[b & 15]);
}

// Name and opaque survive; callers that delete a key set opaque themselves.
void clearNode(RegNode& n)
{
    n.items.clear();
    n.children.clear();
    n.header.clear();
    n.hasSection = false;
    n.exists = false;
}

} // namespace

// ---------------------------------------------------------------------------------------------

RegNode* RegNode::child(QStringView childName) const
{
    for (const auto& c : children)
        if (sameName(c->name, childName))
            return c.get();
    return nullptr;
}

const RegItem* RegNode::item(QStringView valueName) const
{
    // Searched from the end, so the last line of a name wins, as the lines apply in order; a
    // Deleted item found here means the value was removed last.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (it->kind != RegItem::Kind::Text && sameName(it->value.name, valueName))
            return &*it;
    return nullptr;
}

RegItem* RegNode::item(QStringView valueName)
{
    // The non-const lookup reuses the const one.
    return const_cast<RegItem*>(static_cast<const RegNode*>(this)->item(valueName));
}

std::unique_ptr<RegNode> RegNode::clone() const
{
    // A deep copy, so a copy can be changed without touching the original's tree.
    auto n = std::make_unique<RegNode>();
    n->name = name;
    n->exists = exists;
    n->opaque = opaque;
    n->hasSection = hasSection;
    n->header = header;
    n->items = items;
    n->children.reserve(children.size());
    for (const auto& c : children)
        n->children.push_back(c->clone());
    return n;
}

// ---------------------------------------------------------------------------------------------

RegDocument::RegDocument(RegHive hive)
    : m_hive(hive), m_root(std::make_unique<RegNode>()), m_versionLine(kVersion5), m_preamble{QString()}
{
    // The root always exists; the single empty preamble line makes a new file's version line be
    // followed by a blank line.
    m_root->name = hiveName(hive);
    m_root->exists = true;
}

RegDocument::RegDocument(const RegDocument& o)
    : m_hive(o.m_hive),
      m_root(o.m_root->clone()),
      m_encoding(o.m_encoding),
      m_crlf(o.m_crlf),
      m_regedit4(o.m_regedit4),
      m_finalNewline(o.m_finalNewline),
      m_versionLine(o.m_versionLine),
      m_preamble(o.m_preamble),
      m_foreign(o.m_foreign)
{
}

RegDocument& RegDocument::operator=(const RegDocument& o)
{
    if (this != &o) {
        // Builds the whole copy first, then moves it into this object.
        RegDocument copy(o);
        *this = std::move(copy);
    }
    return *this;
}

QString RegDocument::hiveName(RegHive hive)
{
    // Every hive other than CurrentUser is named as the local machine hive.
    return hive == RegHive::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER") : QStringLiteral("HKEY_LOCAL_MACHINE");
}

QStringList RegDocument::splitPath(const QString& path)
{
    // Empty parts are dropped, so "A\\\\B\\" gives A and B.
    return path.split(u'\\', Qt::SkipEmptyParts);
}

RegDocument RegDocument::parse(QByteArrayView bytes, RegHive hive)
{
    RegDocument doc(hive);
    QString text;
    // A UTF-16 byte-order mark wins over every other reading.
    if (bytes.size() >= 2 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xFE) {
        doc.m_encoding = Encoding::Utf16LE;
        QStringDecoder dec(QStringDecoder::Utf16LE);
        text = dec(bytes.sliced(2));
    } else if (bytes.size() >= 3 && quint8(bytes[0]) == 0xEF && quint8(bytes[1]) == 0xBB && quint8(bytes[2]) == 0xBF) {
        doc.m_encoding = Encoding::Utf8Bom;
        text = QString::fromUtf8(bytes.sliced(3));
    } else {
        // Without a mark, bytes that decode as UTF-8 are UTF-8; a single invalid sequence makes
        // the whole file Windows-1252.
        QStringDecoder dec(QStringDecoder::Utf8);
        text = dec(bytes);
        if (dec.hasError()) {
            doc.m_encoding = Encoding::Ansi;
            text = Cp1252::decode(bytes);
        } else {
            doc.m_encoding = Encoding::Utf8;
        }
    }
    // A blank file gives a fresh document with the default version line, so its first write starts
    // with a standard header.
    if (text.trimmed().isEmpty())
        return RegDocument(hive);

    // One CRLF anywhere makes every written line end in CRLF.
    doc.m_crlf = text.contains(QStringLiteral("\r\n"));
    QStringList lines = text.split(u'\n');
    doc.m_finalNewline = text.endsWith(u'\n');
    if (doc.m_finalNewline)
        lines.removeLast();
    // A carriage return belongs to the line end only before a line feed; at the end of a file
    // without a final line break it is text, which a rewrite must keep.
    for (qsizetype k = 0; k < lines.size(); ++k)
        if ((doc.m_finalNewline || k + 1 < lines.size()) && lines[k].endsWith(u'\r'))
            lines[k].chop(1);

    // A parsed file writes back only the version line and preamble it actually had.
    doc.m_preamble.clear();
    doc.m_versionLine.clear();
    qsizetype i = 0;
    if (!lines.isEmpty()) {
        const QString first = lines[0].trimmed();
        // The version 5 line must match exactly once trimmed, REGEDIT4 in any case; the line is
        // kept untrimmed.
        if (first == kVersion5 || first.compare(kRegedit4, Qt::CaseInsensitive) == 0) {
            doc.m_versionLine = lines[0];
            doc.m_regedit4 = first.compare(kRegedit4, Qt::CaseInsensitive) == 0;
            i = 1;
        }
    }

    enum class Ctx { Preamble, Key, Foreign, Deleted } ctx = Ctx::Preamble;
    RegNode* cur = nullptr;
    const QString ownHive = hiveName(hive);
    for (; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const QString t = line.trimmed();
        // At least "[x]"; a shorter bracketed line is body text.
        if (t.size() >= 3 && t.startsWith(u'[') && t.endsWith(u']')) {
            QString inner = t.mid(1, t.size() - 2);
            const bool deletion = inner.startsWith(u'-');
            if (deletion)
                inner.remove(0, 1);
            QStringList parts = splitPath(inner);
            if (!parts.isEmpty()) {
                // Sections of another hive go, with their bodies, into m_foreign verbatim and are
                // written after all of this hive's keys.
                if (!sameName(parts[0], ownHive)) {
                    ctx = Ctx::Foreign;
                    doc.m_foreign.append(line);
                    continue;
                }
                parts.removeFirst();
                // "[-HKEY_CURRENT_USER\A]" clears A and makes it opaque without marking its
                // parents as existing; a deletion of the hive itself changes nothing.
                if (deletion) {
                    if (!parts.isEmpty()) {
                        RegNode* n = doc.nodeFor(parts, true, false);
                        clearNode(*n);
                        n->opaque = true;
                    }
                    ctx = Ctx::Deleted;
                } else {
                    // Marks every key on the path as existing, since a section for A\B implies A.
                    cur = doc.nodeFor(parts, true, true);
                    // Only a key's first header is kept; a later section of the same key adds its
                    // lines to it and its header is dropped on rewrite.
                    if (!cur->hasSection) {
                        cur->hasSection = true;
                        cur->header = line;
                    }
                    ctx = Ctx::Key;
                }
                continue;
            }
        }
        // A bracketed line whose path has no parts, such as "[\]", falls through as body text.
        switch (ctx) {
        case Ctx::Preamble:
            doc.m_preamble.append(line);
            break;
        case Ctx::Foreign:
            doc.m_foreign.append(line);
            break;
        case Ctx::Deleted:
            break; // a deleted key has no body; its blank line is written afresh
        case Ctx::Key: {
            // Every body line becomes an item; one that does not parse as a value stays Text with
            // its source.
            RegItem item;
            item.source = line;
            if (t.startsWith(u'"') || t.startsWith(u'@')) {
                // Hex data may go on over several lines, each but the last ending in '\'.
                QString joined = line;
                QString source = line;
                qsizetype j = i;
                // "hex:01,\" followed by "  02" joins to "hex:01,02"; the lines are taken together
                // only when the join parses, else each stays as text on its own.
                while (joined.trimmed().endsWith(u'\\') && j + 1 < lines.size()) {
                    joined = joined.trimmed();
                    joined.chop(1);
                    ++j;
                    joined += lines[j].trimmed();
                    source += u'\n' + lines[j];
                }
                RegItem parsed;
                if (parseValueLine(joined, doc.m_regedit4, parsed)) {
                    // The source keeps every physical line, so an unchanged value is written back
                    // exactly.
                    parsed.source = source;
                    item = std::move(parsed);
                    i = j;
                }
            }
            cur->items.push_back(std::move(item));
            break;
        }
        }
    }
    return doc;
}

RegNode* RegDocument::nodeFor(const QStringList& path, bool create, bool markExisting)
{
    RegNode* n = m_root.get();
    // Unlike createKey, new children are appended in file order.
    for (const QString& name : path) {
        RegNode* c = n->child(name);
        if (!c) {
            if (!create)
                return nullptr;
            auto fresh = std::make_unique<RegNode>();
            fresh->name = name;
            c = fresh.get();
            n->children.push_back(std::move(fresh));
        }
        if (markExisting)
            c->exists = true;
        n = c;
    }
    return n;
}

const RegNode* RegDocument::node(const QStringList& path) const
{
    // With create false nodeFor changes nothing, so the const lookup reuses it.
    return const_cast<RegDocument*>(this)->nodeFor(path, false, false);
}

const RegNode* RegDocument::key(const QStringList& path) const
{
    const RegNode* n = node(path);
    // A node may be present only as a deleted key or as a deleted key's parent; it counts as a key
    // only when it exists.
    return n && n->exists ? n : nullptr;
}

bool RegDocument::hides(const QStringList& path) const
{
    // True when any node on the path, the last included, is opaque; a missing node ends the search
    // with false.
    const RegNode* n = m_root.get();
    for (const QString& name : path) {
        n = n->child(name);
        if (!n)
            return false;
        if (n->opaque)
            return true;
    }
    return false;
}

void RegDocument::ensureSection(RegNode& n)
{
    if (n.hasSection)
        return;
    n.hasSection = true;
    // A section of our own ends with a blank line, as the registry editor writes it.
    if (n.items.empty() || !n.items.back().isBlank())
        n.items.push_back(RegItem{RegItem::Kind::Text, {}, QString()});
}

bool RegDocument::createKey(const QStringList& path)
{
    // True when any key on the path did not exist before.
    bool created = false;
    RegNode* n = m_root.get();
    for (const QString& name : path) {
        RegNode* c = n->child(name);
        if (!c) {
            auto fresh = std::make_unique<RegNode>();
            fresh->name = name;
            c = fresh.get();
            // Siblings stay in the registry editor's order.
            auto pos = std::find_if(n->children.begin(), n->children.end(), [&](const auto& s) {
                // New siblings go before the first one that sorts after them without regard to
                // case: "B" lands between "a" and "c".
                return s->name.compare(name, Qt::CaseInsensitive) > 0;
            });
            n->children.insert(pos, std::move(fresh));
        }
        if (!c->exists) {
            c->exists = true;
            ensureSection(*c);
            created = true;
        }
        n = c;
    }
    return created;
}

void RegDocument::insertItem(RegNode& node, RegItem item)
{
    // After the last line that is not blank, so that the section keeps its closing blank line.
    auto pos = node.items.end();
    // Items [v1, blank] become [v1, new, blank].
    while (pos != node.items.begin() && std::prev(pos)->isBlank())
        --pos;
    node.items.insert(pos, std::move(item));
}

void RegDocument::setValue(const QStringList& path, const RegValue& value)
{
    createKey(path);
    RegNode* n = nodeFor(path, false, false);
    ensureSection(*n);
    RegItem* existing = n->item(value.name);
    // Earlier lines of the same name (a hand-edited file) would come back to life otherwise.
    if (existing) {
        // The index of the last line of that name; the earlier ones, values and deletions alike,
        // are erased from the back so the remaining indices stay valid.
        const qsizetype keep = existing - n->items.data();
        for (qsizetype k = keep - 1; k >= 0; --k) {
            const RegItem& it = n->items[size_t(k)];
            if (it.kind != RegItem::Kind::Text && sameName(it.value.name, value.name))
                n->items.erase(n->items.begin() + k);
        }
        // Erasing moved the vector's contents, so the pointer is looked up again.
        existing = n->item(value.name);
    }
    if (existing) {
        // A value keeps the spelling of its name from the file; a former deletion takes the new
        // spelling.
        const QString keptName = existing->kind == RegItem::Kind::Value ? existing->value.name : value.name;
        existing->kind = RegItem::Kind::Value;
        existing->value = value;
        existing->value.name = keptName;
        // With no source, writeNode formats the new value.
        existing->source.clear();
        return;
    }
    insertItem(*n, RegItem{RegItem::Kind::Value, value, QString()});
}

bool RegDocument::removeValue(const QStringList& path, const QString& name, bool tombstone)
{
    RegNode* n = nodeFor(path, false, false);
    bool present = false;
    if (n) {
        const RegItem* last = n->item(name);
        // Present only when the last line of that name is a value and the key exists; every line
        // of that name is then erased, earlier deletions included.
        present = last && last->kind == RegItem::Kind::Value && n->exists;
        std::erase_if(n->items, [&](const RegItem& it) {
            return it.kind != RegItem::Kind::Text && sameName(it.value.name, name);
        });
    }
    if (tombstone) {
        // A deletion line needs a section, so the key path is created.
        createKey(path);
        n = nodeFor(path, false, false);
        ensureSection(*n);
        RegValue gone;
        gone.name = name;
        insertItem(*n, RegItem{RegItem::Kind::Deleted, gone, QString()});
    }
    return present;
}

bool RegDocument::removeKey(const QStringList& path, bool tombstone)
{
    if (path.isEmpty())
        return false; // a hive itself cannot be deleted
    QStringList parentPath = path;
    const QString name = parentPath.takeLast();
    // With tombstone the parent path is made without being marked as existing.
    RegNode* parent = nodeFor(parentPath, tombstone, false);
    bool existed = false;
    if (parent) {
        auto it = std::find_if(parent->children.begin(), parent->children.end(),
                               [&](const auto& c) { return sameName(c->name, name); });
        if (it != parent->children.end()) {
            existed = (*it)->exists;
            if (tombstone) {
                // The deleted key stays in the tree, empty and opaque, so serialize writes its
                // "[-...]" line.
                clearNode(**it);
                (*it)->opaque = true;
            } else {
                // Without a tombstone the subtree simply goes and nothing about it is written.
                parent->children.erase(it);
            }
        } else if (tombstone) {
            // A deletion of a key this file never had: it stays nonexistent and is written only as
            // a deletion.
            auto fresh = std::make_unique<RegNode>();
            fresh->name = name;
            fresh->opaque = true;
            auto pos = std::find_if(parent->children.begin(), parent->children.end(), [&](const auto& s) {
                return s->name.compare(name, Qt::CaseInsensitive) > 0;
            });
            parent->children.insert(pos, std::move(fresh));
        }
    }
    return existed;
}

QString RegDocument::formatValue(const RegValue& v) const
{
    QString line = v.name.isEmpty() ? QStringLiteral("@") : u'"' + escapeText(v.name) + u'"';
    line += u'=';
    if (v.type == REG_SZ) {
        const QString text = v.text();
        // Only a text that reads back to the same data fits between quotes.
        if (RegValue::encodeText(text) == v.data && !text.contains(u'\r') && !text.contains(u'\n'))
            return line + u'"' + escapeText(text) + u'"';
    }
    // Always 8 digits: 26 gives "dword:0000001a".
    if (v.type == REG_DWORD && v.data.size() == 4)
        return line + QStringLiteral("dword:") + QString::number(*v.dword(), 16).rightJustified(8, u'0');

    QByteArray bytes = v.data;
    if (m_regedit4 && isWideStringType(v.type))
        bytes = wideToAnsi(bytes);
    // REG_BINARY is "hex:", any other type "hex(N):" with N in hex, e.g. "hex(2):" for type 2.
    line += v.type == REG_BINARY ? QStringLiteral("hex:") : QStringLiteral("hex(%1):").arg(v.type, 0, 16);
    qsizetype col = line.size();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        QString piece = hex2(quint8(bytes[i]));
        const bool more = i + 1 < bytes.size();
        if (more)
            piece += u',';
        line += piece;
        col += piece.size();
        // Wraps once the column passes 76, continuing after "\" on a two-space indent, but never
        // after the last byte, so no line ends in a lone continuation.
        if (more && col > 76) {
            line += QStringLiteral("\\\n  ");
            col = 2;
        }
    }
    return line;
}

void RegDocument::writeNode(const RegNode& n, const QString& pathText, QString& out) const
{
    // The deletion comes before any re-created section of the same key, so a reader deletes first
    // and then re-creates; the root is never deleted.
    if (n.opaque && &n != m_root.get())
        out += QStringLiteral("[-") + pathText + QStringLiteral("]\n\n");
    // A key that only lies on another's path writes no header, but its children still do.
    if (n.exists && n.hasSection) {
        out += (n.header.isEmpty() ? u'[' + pathText + u']' : n.header) + u'\n';
        for (const RegItem& it : n.items) {
            // Unchanged and text lines go back verbatim; a multi-line source's inner line feeds
            // become CRLF below along with the rest.
            if (!it.source.isEmpty() || it.kind == RegItem::Kind::Text) {
                out += it.source;
            } else if (it.kind == RegItem::Kind::Deleted) {
                out += (it.value.name.isEmpty() ? QStringLiteral("@") : u'"' + escapeText(it.value.name) + u'"') +
                       QStringLiteral("=-");
            } else {
                out += formatValue(it.value);
            }
            out += u'\n';
        }
    }
    for (const auto& c : n.children)
        writeNode(*c, pathText + u'\\' + c->name, out);
}

QByteArray RegDocument::serialize() const
{
    QString out;
    // Order: version line, preamble, this hive's keys, other hives' sections.
    if (!m_versionLine.isEmpty())
        out += m_versionLine + u'\n';
    for (const QString& l : m_preamble)
        out += l + u'\n';
    writeNode(*m_root, hiveName(m_hive), out);
    for (const QString& l : m_foreign)
        out += l + u'\n';
    // A file that had no final line break gets none back.
    if (!m_finalNewline && out.endsWith(u'\n'))
        out.chop(1);
    // Parsed lines lost their carriage returns before a line feed, so this adds no second one.
    if (m_crlf)
        out.replace(u'\n', QStringLiteral("\r\n"));

    switch (m_encoding) {
    case Encoding::Utf16LE: {
        QStringEncoder enc(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE", 2) + QByteArray(enc(out));
    }
    case Encoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF", 3) + out.toUtf8();
    case Encoding::Ansi: {
        bool lossless = true;
        QByteArray a = Cp1252::encode(out, &lossless);
        // Output that the code page cannot hold is written as UTF-8 without a mark; being valid
        // UTF-8, it reads back as Utf8.
        if (lossless)
            return a;
        // A text the code page cannot hold: UTF-8 keeps it, and reads back as UTF-8.
        return out.toUtf8();
    }
    case Encoding::Utf8:
        break;
    }
    return out.toUtf8();
}

} // namespace nb

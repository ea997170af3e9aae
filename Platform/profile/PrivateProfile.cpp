#include "PrivateProfile.h"

#include "Cp1252.h"
#include "FileGate.h"
#include "FileWriter.h"
#include "Numbers.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace nb {
namespace {

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// One parsed INI file. Immutable once built; shared between readers.
struct Parsed {
    struct Line {
        qsizetype start = 0; // byte offset of the line
        qsizetype length = 0; // without its terminator
        qsizetype termLength = 0; // 0, 1 (LF or CR) or 2 (CRLF)
    };
    struct Key {
        QString name;
        QString value; // trimmed, quotes still on
        int line = 0;
        qsizetype valueStart = 0; // byte offset where the value's text begins (after '=' and blanks)
    };
    struct Section {
        QString name;
        int headerLine = 0;
        int endLine = 0; // one past the section's last line
        std::vector<Key> keys;
        // Case-folded name -> first key, only for a section of many keys: a hash per section
        // would cost a plant file of 100,000 small sections hundreds of megabytes.
        std::unique_ptr<QHash<QString, int>> keyIndex;
        std::vector<int> bodyLines; // non-comment, non-blank lines

        static constexpr size_t indexedFrom = 16;
        // The index of the first key of that name (case-insensitive), -1 when there is none.
        int firstKey(const QString& name) const
        {
            if (keyIndex)
                return keyIndex->value(name.toCaseFolded(), -1);
            for (size_t i = 0; i < keys.size(); ++i)
                if (keys[i].name.compare(name, Qt::CaseInsensitive) == 0)
                    return int(i);
            return -1;
        }
    };

    QByteArray bytes;
    bool utf8 = false;
    qsizetype bomLength = 0;
    std::vector<Line> lines;
    std::vector<Section> sections;
    QHash<QString, int> sectionIndex; // case-folded name -> first section
    QByteArray newline = "\r\n";

    QString decode(QByteArrayView b) const { return utf8 ? QString::fromUtf8(b) : Cp1252::decode(b); }
    QByteArray encode(const QString& s) const { return utf8 ? s.toUtf8() : Cp1252::encode(s); }
    QByteArrayView lineBytes(int i) const { return QByteArrayView(bytes).sliced(lines[i].start, lines[i].length); }

    const Section* findSection(const QString& name) const
    {
        auto it = sectionIndex.constFind(name.toCaseFolded());
        return it == sectionIndex.cend() ? nullptr : &sections[*it];
    }
    static const Key* findKey(const Section& s, const QString& name)
    {
        const int i = s.firstKey(name);
        return i < 0 ? nullptr : &s.keys[size_t(i)];
    }
};

// Whether the line [s, e) of lb (trimmed, not blank, no comment) is a section header: the name
// runs to the last ']' of the line; "[]" is the section with the empty name.
bool isSectionHeader(QByteArrayView lb, qsizetype s, qsizetype e, QByteArrayView* name)
{
    if (lb[s] != '[')
        return false;
    qsizetype close = e - 1;
    while (close > s && lb[close] != ']')
        --close;
    if (close <= s)
        return false;
    *name = lb.sliced(s + 1, close - s - 1);
    return true;
}

// The line without its leading and trailing blanks, as [s, e).
void trimBlanks(QByteArrayView lb, qsizetype* s, qsizetype* e)
{
    *s = 0;
    *e = lb.size();
    while (*s < *e && isBlankByte(lb[*s]))
        ++*s;
    while (*e > *s && isBlankByte(lb[*e - 1]))
        --*e;
}

std::shared_ptr<const Parsed> parse(QByteArray bytes)
{
    auto p = std::make_shared<Parsed>();
    p->bytes = std::move(bytes);
    const QByteArray& b = p->bytes;
    if (b.startsWith("\xEF\xBB\xBF")) {
        p->utf8 = true;
        p->bomLength = 3;
    }
    // Split into lines, remembering each terminator so a rewrite keeps it.
    bool sawCRLF = false, sawLF = false;
    qsizetype pos = p->bomLength;
    const qsizetype n = b.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && b[end] != '\n' && b[end] != '\r')
            ++end;
        Parsed::Line line{pos, end - pos, 0};
        if (end < n) {
            if (b[end] == '\r' && end + 1 < n && b[end + 1] == '\n') {
                line.termLength = 2;
                sawCRLF = true;
            } else {
                line.termLength = 1;
                if (b[end] == '\n')
                    sawLF = true;
            }
        }
        p->lines.push_back(line);
        pos = end + line.termLength;
    }
    if (!sawCRLF && sawLF)
        p->newline = "\n";

    Parsed::Section* cur = nullptr;
    for (int i = 0; i < int(p->lines.size()); ++i) {
        QByteArrayView lb = p->lineBytes(i);
        qsizetype s = 0, e = 0;
        trimBlanks(lb, &s, &e);
        if (s == e || lb[s] == ';')
            continue;
        if (QByteArrayView name; isSectionHeader(lb, s, e, &name)) {
            if (cur)
                cur->endLine = i;
            Parsed::Section sec;
            sec.name = p->decode(name).trimmed();
            sec.headerLine = i;
            p->sections.push_back(std::move(sec));
            cur = &p->sections.back();
            continue;
        }
        if (!cur)
            continue; // lines before the first section belong to none
        cur->bodyLines.push_back(i);
        const qsizetype eq = lb.sliced(s, e - s).indexOf('=');
        if (eq < 0)
            continue; // kept in the file, not a key
        qsizetype keyEnd = s + eq;
        qsizetype ke = keyEnd;
        while (ke > s && isBlankByte(lb[ke - 1]))
            --ke;
        qsizetype vs = keyEnd + 1;
        while (vs < e && isBlankByte(lb[vs]))
            ++vs;
        Parsed::Key key;
        key.name = p->decode(lb.sliced(s, ke - s));
        key.value = p->decode(lb.sliced(vs, e - vs));
        key.line = i;
        key.valueStart = p->lines[i].start + vs;
        cur->keys.push_back(std::move(key));
    }
    if (cur)
        cur->endLine = int(p->lines.size());
    for (Parsed::Section& sec : p->sections) {
        if (sec.keys.size() < Parsed::Section::indexedFrom)
            continue;
        sec.keyIndex = std::make_unique<QHash<QString, int>>();
        sec.keyIndex->reserve(qsizetype(sec.keys.size()));
        // From the back, so that the first key of a name is the one left.
        for (int i = int(sec.keys.size()) - 1; i >= 0; --i)
            sec.keyIndex->insert(sec.keys[size_t(i)].name.toCaseFolded(), i);
    }
    // The index must name the first section of each name.
    p->sectionIndex.clear();
    p->sectionIndex.reserve(qsizetype(p->sections.size()));
    for (int i = int(p->sections.size()) - 1; i >= 0; --i)
        p->sectionIndex.insert(p->sections[size_t(i)].name.toCaseFolded(), i);
    return p;
}

// A file changed in place with its modification time put back still has a new ctime; the
// device tells apart equal inodes of two disks.
using FileStamp = FileGate::Stamp;

bool stampOf(const QByteArray& localPath, FileStamp* stamp)
{
    struct stat st {};
    if (::stat(localPath.constData(), &st) != 0)
        return false;
    stamp->mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp->ctimeNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    stamp->size = st.st_size;
    stamp->device = uint64_t(st.st_dev);
    stamp->inode = st.st_ino;
    return true;
}

struct CacheEntry {
    FileStamp stamp;
    std::shared_ptr<const Parsed> parsed;
};

std::mutex g_cacheMutex;
std::unordered_map<std::string, CacheEntry> g_cache;
std::atomic<bool> g_cacheEnabled{true};
std::mutex g_writeMutex;

// The parsed file, or null when it does not exist or cannot be read.
std::shared_ptr<const Parsed> load(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    const QByteArray local = QFile::encodeName(path);
    FileStamp stamp;
    if (!stampOf(local, &stamp))
        return nullptr;
    const bool useCache = g_cacheEnabled.load();
    if (useCache) {
        std::lock_guard lock(g_cacheMutex);
        auto it = g_cache.find(local.toStdString());
        if (it != g_cache.end() && it->second.stamp == stamp)
            return it->second.parsed;
    }
    // A FIFO, a device, a kernel file or a huge file reads as a missing one.
    FileGate::Contents contents = FileGate::read(path, PrivateProfile::maxFileSize);
    if (!contents.readable())
        return nullptr;
    auto parsed = parse(std::move(contents.bytes));
    if (useCache) {
        // Stamped as read: a file replaced between the look and the read is read again next time.
        const FileStamp read = contents.stamp;
        std::lock_guard lock(g_cacheMutex);
        g_cache[local.toStdString()] = {read, parsed};
    }
    return parsed;
}

// Sections read on their own, by path and case-folded name; a few at a time, the one used longest
// ago making room for the next.
struct SectionEntry {
    FileStamp stamp;
    std::shared_ptr<const Parsed> parsed;
    uint64_t used = 0;
};
std::unordered_map<std::string, SectionEntry> g_sectionCache;
constexpr size_t sectionCacheEntries = 32;
uint64_t g_sectionUses = 0;

// Where each section of a file lies, by a hash of its case-folded name, so that a section not
// cached costs the read of its own bytes, not of the file up to it: about 24 bytes a section.
struct SectionIndex {
    struct Entry {
        size_t hash = 0;
        int64_t start = 0; // the header line
        int64_t end = 0;   // the next header line, or the end of the file
    };
    FileStamp stamp;
    bool utf8 = false;
    std::vector<Entry> entries; // by hash, then in file order
    // Where the scan stopped (the start of a header line not yet indexed), and whether it reached
    // the end: a file is read only as far as a section asked for needs.
    int64_t scannedTo = 0;
    bool complete = false;
};
// Of the few files read by section (a driver's plant file).
std::unordered_map<std::string, std::shared_ptr<const SectionIndex>> g_sectionIndexes;
constexpr size_t sectionIndexFiles = 8;

size_t sectionHash(const QString& foldedName)
{
    return qHash(foldedName, size_t(0x9e3779b97f4a7c15ull));
}

std::string sectionCacheKey(const QByteArray& localPath, const QString& section)
{
    return localPath.toStdString() + '\0' + section.toCaseFolded().toStdString();
}

void forget(const QString& path)
{
    const std::string local = QFile::encodeName(path).toStdString();
    std::lock_guard lock(g_cacheMutex);
    g_cache.erase(local);
    g_sectionIndexes.erase(local);
    const std::string prefix = local + '\0';
    std::erase_if(g_sectionCache, [&prefix](const auto& entry) { return entry.first.starts_with(prefix); });
}

// Collects the lines of the first section of one name, line by line as the file gives them.
class SectionCollector {
public:
    explicit SectionCollector(const QString& foldedName) : m_wanted(foldedName) {}
    void setUtf8(bool utf8)
    {
        m_utf8 = utf8;
        if (utf8)
            m_kept = "\xEF\xBB\xBF";
    }
    // Takes one whole line (without its byte-order mark); false once the section has ended.
    // header receives the line's section name, when it is a header.
    bool take(QByteArrayView lb, std::optional<QString>* header = nullptr)
    {
        qsizetype s = 0, e = 0;
        trimBlanks(lb, &s, &e);
        if (s == e || lb[s] == ';')
            return true;
        if (QByteArrayView name; isSectionHeader(lb, s, e, &name)) {
            const QString folded = (m_utf8 ? QString::fromUtf8(name) : Cp1252::decode(name)).trimmed().toCaseFolded();
            if (header)
                *header = folded;
            if (m_inside)
                m_done = true;
            m_inside = !m_done && folded == m_wanted;
        }
        if (m_inside)
            m_kept.append(lb.data(), lb.size()).append('\n');
        return !m_done;
    }
    std::shared_ptr<const Parsed> parsed()
    {
        return m_kept.size() <= (m_utf8 ? 3 : 0) ? nullptr : parse(std::move(m_kept));
    }

private:
    QString m_wanted;
    QByteArray m_kept;
    bool m_utf8 = false;
    bool m_inside = false;
    bool m_done = false;
};

// The lines of bytes to take; false when take stopped.
template <typename Take>
bool forEachLine(QByteArrayView bytes, Take take)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        if (!take(bytes.sliced(from, i - from)))
            return false;
        from = i + 1;
    }
    return from >= bytes.size() || take(bytes.sliced(from));
}

// The first section of that name, read through the gate: only its lines are kept. With the
// file's index (as stamped by the open) only the section's own bytes are read; otherwise the
// whole file is read once, line by line, and its index made. Parsed as a file of that one
// section; null when the file cannot be read or has no such section.
std::shared_ptr<const Parsed> readSection(const QString& path, const QString& section, FileGate::Stamp* stamp,
                                          std::shared_ptr<const SectionIndex>* index)
{
    FileGate::File file = FileGate::open(path, PrivateProfile::maxFileSize);
    if (!file.isOpen())
        return nullptr;
    *stamp = file.stamp();
    const QString wanted = section.toCaseFolded();
    if (*index && !((*index)->stamp == *stamp))
        index->reset();
    if (*index) {
        const SectionIndex& known = **index;
        const size_t hash = sectionHash(wanted);
        auto at = std::lower_bound(known.entries.begin(), known.entries.end(), hash,
                                   [](const SectionIndex::Entry& e, size_t h) { return e.hash < h; });
        // Sections whose names share the hash, in file order: the first of that very name.
        for (; at != known.entries.end() && at->hash == hash; ++at) {
            QByteArray bytes(qsizetype(at->end - at->start), Qt::Uninitialized);
            const int64_t got = file.readAt(at->start, bytes.data(), bytes.size());
            if (got != bytes.size())
                break; // the file changed after all: read it whole below
            QByteArrayView view(bytes);
            if (at->start == 0 && known.utf8 && view.startsWith("\xEF\xBB\xBF"))
                view = view.sliced(3);
            SectionCollector collector(wanted);
            collector.setUtf8(known.utf8);
            forEachLine(view, [&](QByteArrayView lb) { return collector.take(lb); });
            if (auto parsed = collector.parsed())
                return parsed;
        }
        if (at == known.entries.end() || at->hash != hash) {
            if (known.complete)
                return nullptr;
        } else {
            index->reset();
        }
    }
    // Reads on from where the index stopped (from the start without one), indexing each section
    // it passes, until the wanted section has ended.
    auto made = std::make_shared<SectionIndex>();
    if (*index) {
        *made = **index;
    }
    made->stamp = *stamp;
    const size_t known = made->entries.size();
    SectionCollector collector(wanted);
    collector.setUtf8(made->utf8);
    QByteArray line;
    bool first = made->scannedTo == 0;
    int64_t offset = made->scannedTo;
    int64_t lineStart = offset;
    bool ended = false;
    // Takes one whole line starting at lineStart; false once the wanted section has ended.
    const auto take = [&](QByteArrayView lb) {
        if (first) {
            first = false;
            if (lb.startsWith("\xEF\xBB\xBF")) {
                made->utf8 = true;
                collector.setUtf8(true);
                lb = lb.sliced(3);
            }
        }
        std::optional<QString> header;
        const bool more = collector.take(lb, &header);
        if (header) {
            if (made->entries.size() > known)
                made->entries.back().end = lineStart;
            if (!more) {
                made->scannedTo = lineStart;
                return false;
            }
            made->entries.push_back({sectionHash(*header), lineStart, 0});
        }
        return true;
    };
    char buffer[65536];
    int64_t got = 0;
    while (!ended && (got = file.readAt(offset, buffer, sizeof buffer)) > 0) {
        qsizetype from = 0;
        for (qsizetype i = 0; i < got && !ended; ++i) {
            if (buffer[i] != '\n' && buffer[i] != '\r')
                continue;
            line.append(buffer + from, i - from);
            ended = !take(line);
            line.clear();
            from = i + 1;
            lineStart = offset + from;
        }
        if (!ended)
            line.append(buffer + from, got - from);
        offset += got;
    }
    if (got < 0 || file.overLimit())
        return nullptr; // as the whole file would read: a missing one
    if (!ended) {
        if (!line.isEmpty())
            take(line);
        if (made->entries.size() > known)
            made->entries.back().end = offset;
        made->scannedTo = offset;
        made->complete = true;
    }
    const auto byHash = [](const SectionIndex::Entry& a, const SectionIndex::Entry& b) { return a.hash < b.hash; };
    const auto middle = made->entries.begin() + qsizetype(known);
    std::stable_sort(middle, made->entries.end(), byHash);
    std::inplace_merge(made->entries.begin(), middle, made->entries.end(), byHash);
    *index = std::move(made);
    return collector.parsed();
}

// The section read on its own, from the cache while the file is unchanged; null when the file
// or the section is missing. Never holds the rest of the file.
std::shared_ptr<const Parsed> loadSection(const QString& path, const QString& section)
{
    if (path.isEmpty())
        return nullptr;
    const QByteArray local = QFile::encodeName(path);
    FileStamp stamp;
    if (!stampOf(local, &stamp))
        return nullptr;
    const bool useCache = g_cacheEnabled.load();
    const std::string key = sectionCacheKey(local, section);
    std::shared_ptr<const SectionIndex> index;
    if (useCache) {
        std::lock_guard lock(g_cacheMutex);
        auto it = g_sectionCache.find(key);
        if (it != g_sectionCache.end() && it->second.stamp == stamp) {
            it->second.used = ++g_sectionUses;
            return it->second.parsed;
        }
        auto known = g_sectionIndexes.find(local.toStdString());
        if (known != g_sectionIndexes.end())
            index = known->second;
    }
    FileGate::Stamp read;
    const std::shared_ptr<const SectionIndex> before = index;
    auto parsed = readSection(path, section, &read, &index);
    if (useCache && read.size >= 0) {
        std::lock_guard lock(g_cacheMutex);
        if (g_sectionCache.size() >= sectionCacheEntries && !g_sectionCache.count(key)) {
            auto oldest = g_sectionCache.begin();
            for (auto it = g_sectionCache.begin(); it != g_sectionCache.end(); ++it)
                if (it->second.used < oldest->second.used)
                    oldest = it;
            g_sectionCache.erase(oldest);
        }
        g_sectionCache[key] = {read, parsed, ++g_sectionUses};
        if (index != before) {
            if (g_sectionIndexes.size() >= sectionIndexFiles && !g_sectionIndexes.count(local.toStdString()))
                g_sectionIndexes.clear();
            if (index)
                g_sectionIndexes[local.toStdString()] = index;
            else
                g_sectionIndexes.erase(local.toStdString());
        }
    }
    return parsed;
}

QString stripQuotes(const QString& v)
{
    if (v.size() >= 2) {
        const QChar q = v.front();
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && v.back() == q)
            return v.mid(1, v.size() - 2);
    }
    return v;
}

QString cut(const QString& s, int size)
{
    if (size <= 0)
        return s;
    return s.left(size - 1);
}

// Names as many as fit in a double-null-terminated buffer of size characters.
QStringList cutList(const QStringList& names, int size)
{
    if (size <= 0)
        return names;
    QStringList out;
    qsizetype room = qsizetype(size) - 1; // the list's final terminator
    for (const QString& n : names) {
        if (n.size() + 1 <= room) {
            out << n;
            room -= n.size() + 1;
            continue;
        }
        if (room > 1)
            out << n.left(room - 1);
        break;
    }
    return out;
}

bool hasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// The old contents of the file a rewrite holds, read from that very file and parsed without the
// cache (a write always starts from the bytes on disk); null with the reason in *error when they
// cannot be read.
std::shared_ptr<const Parsed> loadForWrite(const FileWriter::Rewrite& rewrite, int* error)
{
    if (rewrite.error() != 0) {
        *error = rewrite.error();
        return nullptr;
    }
    if (!rewrite.exists())
        return parse(QByteArray());
    const int fd = rewrite.fd();
    if (fd < 0) {
        *error = EACCES;
        return nullptr;
    }
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, off_t(bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = errno;
            return nullptr;
        }
        if (n == 0)
            break;
        // A file its reader would refuse is not ours to write.
        if (int64_t(bytes.size()) + n > PrivateProfile::maxFileSize) {
            *error = EFBIG;
            return nullptr;
        }
        bytes.append(chunk, qsizetype(n));
    }
    return parse(std::move(bytes));
}

// What a write makes of the old contents: the new bytes, or nothing when nothing changes.
using Edit = std::function<std::optional<QByteArray>(const Parsed&)>;

// Opens the file once under the writer's rules, reads it from that descriptor and writes the
// edit back into that same file; starts again where another file stands at the name by then.
FileWriteResult rewriteFile(const QString& path, const Edit& edit)
{
    FileWriter::Options options;
    options.readerLimit = PrivateProfile::maxFileSize;
    std::lock_guard lock(g_writeMutex);
    FileWriteResult result = FileWriteResult::Failed(EAGAIN);
    for (int attempt = 0; attempt < 3 && result.Error() == EAGAIN; ++attempt) {
        FileWriter::Rewrite rewrite(path, options);
        int error = 0;
        const auto p = loadForWrite(rewrite, &error);
        if (!p)
            return FileWriteResult::Failed(error, rewrite.link());
        const std::optional<QByteArray> bytes = edit(*p);
        if (!bytes)
            return FileWriteResult();
        result = rewrite.replace(*bytes);
        forget(path);
    }
    return result;
}

// Bytes [0, at) + insert + [at, end).
QByteArray spliced(const QByteArray& b, qsizetype at, qsizetype removeLength, const QByteArray& insert)
{
    QByteArray out;
    out.reserve(b.size() + insert.size());
    out.append(b.constData(), at);
    out.append(insert);
    out.append(b.constData() + at + removeLength, b.size() - at - removeLength);
    return out;
}

// Where new lines go after line i: past its terminator, adding one when the line has none.
qsizetype insertionAfter(const Parsed& p, int i, QByteArray* prefix)
{
    const auto& l = p.lines[i];
    if (l.termLength == 0)
        *prefix = p.newline;
    return l.start + l.length + l.termLength;
}

QByteArray appendAtEnd(const Parsed& p, const QByteArray& text)
{
    QByteArray out = p.bytes;
    if (!p.lines.empty() && p.lines.back().termLength == 0)
        out.append(p.newline);
    out.append(text);
    return out;
}

// A new section goes at the end, or before the line "###CFG_VERSION2###" of a plant file: what
// follows that line is the plant's description, whose reader takes no settings and reports every
// line it does not know; the INI reads find the section before it all the same.
QByteArray appendSection(const Parsed& p, const QByteArray& text)
{
    static constexpr QByteArrayView marker("###CFG_VERSION2###");
    for (size_t i = 0; i < p.lines.size(); ++i) {
        const QByteArrayView lb = p.lineBytes(int(i));
        qsizetype s = 0, e = 0;
        trimBlanks(lb, &s, &e);
        if (lb.sliced(s, e - s) == marker)
            return spliced(p.bytes, p.lines[i].start, 0, text);
    }
    return appendAtEnd(p, text);
}

} // namespace

namespace {

QString stringFrom(const Parsed* p, const QString& section, const QString& key, const QString& defaultValue, int size)
{
    QString def = defaultValue;
    while (!def.isEmpty() && def.back() == QLatin1Char(' '))
        def.chop(1);
    const Parsed::Section* s = p ? p->findSection(section) : nullptr;
    const Parsed::Key* k = s ? Parsed::findKey(*s, key) : nullptr;
    if (!k)
        return cut(def, size);
    return cut(stripQuotes(k->value), size);
}

int intFrom(const QString& value, int defaultValue)
{
    if (value.isEmpty())
        return defaultValue;
    // Wraps at 32 bits like the Windows conversion.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(Numbers::leadingInt(value))));
}

QStringList keysFrom(const Parsed* p, const QString& section, int size)
{
    const Parsed::Section* s = p ? p->findSection(section) : nullptr;
    if (!s)
        return {};
    QStringList names;
    for (int i = 0; i < int(s->keys.size()); ++i)
        if (s->firstKey(s->keys[size_t(i)].name) == i)
            names << s->keys[i].name;
    return cutList(names, size);
}

} // namespace

QString PrivateProfile::GetPrivateProfileString(const QString& section, const QString& key,
                                                const QString& defaultValue, int size, const QString& path)
{
    return stringFrom(load(path).get(), section, key, defaultValue, size);
}

int PrivateProfile::GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue,
                                         const QString& path)
{
    return intFrom(GetPrivateProfileString(section, key, QString(), 0, path), defaultValue);
}

QStringList PrivateProfile::GetPrivateProfileKeys(const QString& section, const QString& path, int size)
{
    return keysFrom(load(path).get(), section, size);
}

QString PrivateProfile::GetSectionString(const QString& section, const QString& key, const QString& defaultValue,
                                         int size, const QString& path)
{
    return stringFrom(loadSection(path, section).get(), section, key, defaultValue, size);
}

int PrivateProfile::GetSectionInt(const QString& section, const QString& key, int defaultValue, const QString& path)
{
    return intFrom(GetSectionString(section, key, QString(), 0, path), defaultValue);
}

QStringList PrivateProfile::GetSectionKeys(const QString& section, const QString& path, int size)
{
    return keysFrom(loadSection(path, section).get(), section, size);
}

qint64 PrivateProfile::cachedFileBytes()
{
    std::lock_guard lock(g_cacheMutex);
    qint64 bytes = 0;
    for (const auto& [path, entry] : g_cache)
        bytes += entry.parsed ? entry.parsed->bytes.size() : 0;
    for (const auto& [key, entry] : g_sectionCache)
        bytes += entry.parsed ? entry.parsed->bytes.size() : 0;
    return bytes;
}

QStringList PrivateProfile::GetPrivateProfileSectionNames(const QString& path, int size)
{
    auto p = load(path);
    if (!p)
        return {};
    QStringList names;
    for (int i = 0; i < int(p->sections.size()); ++i)
        if (p->sectionIndex.value(p->sections[i].name.toCaseFolded()) == i)
            names << p->sections[i].name;
    return cutList(names, size);
}

QStringList PrivateProfile::GetPrivateProfileSection(const QString& section, const QString& path)
{
    auto p = load(path);
    if (!p)
        return {};
    const Parsed::Section* s = p->findSection(section);
    if (!s)
        return {};
    QStringList out;
    for (int i : s->bodyLines)
        out << p->decode(p->lineBytes(i)).trimmed();
    return out;
}

FileWriteResult PrivateProfile::WritePrivateProfileString(const QString& section, const QString& key,
                                                          const QString& value, const QString& path)
{
    if (path.isEmpty())
        return FileWriteResult::Failed(ENOENT);
    if (section.isNull() || hasLineBreak(section) || section.contains(QLatin1Char(']')) || hasLineBreak(key)
        || key.contains(QLatin1Char('=')) || hasLineBreak(value))
        return FileWriteResult::Failed(EINVAL); // would change other lines of the file
    return rewriteFile(path, [&](const Parsed& p) -> std::optional<QByteArray> {
        const Parsed::Section* s = p.findSection(section);
        if (key.isNull()) { // delete the section
            if (!s)
                return std::nullopt;
            const qsizetype from = p.lines[s->headerLine].start;
            const int last = s->endLine - 1;
            const qsizetype to = p.lines[last].start + p.lines[last].length + p.lines[last].termLength;
            return spliced(p.bytes, from, to - from, QByteArray());
        }
        const Parsed::Key* k = s ? Parsed::findKey(*s, key) : nullptr;
        if (value.isNull()) { // delete the key
            if (!k)
                return std::nullopt;
            const auto& l = p.lines[k->line];
            return spliced(p.bytes, l.start, l.length + l.termLength, QByteArray());
        }
        if (k) {
            if (k->value == value)
                return std::nullopt;
            const auto& l = p.lines[k->line];
            // Trailing blanks of the old value go with it.
            const qsizetype oldLength = l.start + l.length - k->valueStart;
            return spliced(p.bytes, k->valueStart, oldLength, p.encode(value));
        }
        const QByteArray entry = p.encode(key) + '=' + p.encode(value) + p.newline;
        if (s) {
            // After the section's last key, or right after its header when it has none.
            const int after = s->keys.empty() ? s->headerLine : s->keys.back().line;
            QByteArray prefix;
            const qsizetype at = insertionAfter(p, after, &prefix);
            return spliced(p.bytes, at, 0, prefix + entry);
        }
        return appendSection(p, '[' + p.encode(section) + ']' + p.newline + entry);
    });
}

FileWriteResult PrivateProfile::WritePrivateProfileSection(const QString& section, const QStringList& lines,
                                                           const QString& path)
{
    if (path.isEmpty())
        return FileWriteResult::Failed(ENOENT);
    if (section.isNull() || hasLineBreak(section) || section.contains(QLatin1Char(']')))
        return FileWriteResult::Failed(EINVAL);
    for (const QString& l : lines)
        if (hasLineBreak(l))
            return FileWriteResult::Failed(EINVAL);
    return rewriteFile(path, [&](const Parsed& p) -> std::optional<QByteArray> {
        QByteArray body;
        for (const QString& l : lines)
            body += p.encode(l) + p.newline;
        const Parsed::Section* s = p.findSection(section);
        if (!s)
            return appendSection(p, '[' + p.encode(section) + ']' + p.newline + body);
        QByteArray prefix;
        const qsizetype from = insertionAfter(p, s->headerLine, &prefix);
        qsizetype to = from;
        if (s->endLine - 1 > s->headerLine) {
            const auto& l = p.lines[s->endLine - 1];
            to = l.start + l.length + l.termLength;
        }
        return spliced(p.bytes, from, to - from, prefix + body);
    });
}

void PrivateProfile::clearCache()
{
    std::lock_guard lock(g_cacheMutex);
    g_cache.clear();
    g_sectionCache.clear();
    g_sectionIndexes.clear();
}

void PrivateProfile::setCacheEnabled(bool enabled)
{
    g_cacheEnabled.store(enabled);
    if (!enabled)
        clearCache();
}

} // namespace nb

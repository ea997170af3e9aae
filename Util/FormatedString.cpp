#include "FormatedString.h"

#include "Archive.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace nb {

NB_IMPLEMENT_SERIAL(CFormatedString, CObject, 0 | VERSIONABLE_SCHEMA)

namespace {

std::mutex g_defaultMutex;
TextFormat g_defaultFormat;

// White space as the C runtime's isspace knows it in the "C" locale.
bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || (u >= '\t' && u <= '\r');
}

// Tag names are ASCII; other characters compare exactly.
bool equalsNoCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= 'A' && x <= 'Z')
            x = char16_t(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char16_t(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Matches a tag body against a scan pattern the way the C runtime's scanf does: letters
// exactly, a blank as any amount of white space (none included), numbers after optional white
// space and sign; whatever follows the value is ignored.
class TagScanner {
public:
    explicit TagScanner(QStringView body) : m_s(body) {}

    bool literal(QStringView pattern)
    {
        for (QChar p : pattern) {
            if (isSpace(p)) {
                skipSpace();
            } else if (m_i < m_s.size() && m_s[m_i] == p) {
                ++m_i;
            } else {
                return false;
            }
        }
        return true;
    }

    // %lx: 32 bits, wrapping as the Windows runtime does; an optional 0x prefix.
    bool hex(uint32_t& value)
    {
        skipSpace();
        const bool negative = sign();
        if (m_i + 2 < m_s.size() && m_s[m_i] == u'0' && (m_s[m_i + 1] == u'x' || m_s[m_i + 1] == u'X')
            && digit(m_s[m_i + 2], 16) >= 0) {
            m_i += 2;
        }
        uint32_t v = 0;
        qsizetype start = m_i;
        for (int d; m_i < m_s.size() && (d = digit(m_s[m_i], 16)) >= 0; ++m_i)
            v = v * 16u + uint32_t(d);
        if (m_i == start)
            return false;
        value = negative ? 0u - v : v;
        return true;
    }

    // %ld: 32 bits, wrapping.
    bool dec(int32_t& value)
    {
        skipSpace();
        const bool negative = sign();
        uint32_t v = 0;
        qsizetype start = m_i;
        for (int d; m_i < m_s.size() && (d = digit(m_s[m_i], 10)) >= 0; ++m_i)
            v = v * 10u + uint32_t(d);
        if (m_i == start)
            return false;
        value = int32_t(negative ? 0u - v : v);
        return true;
    }

    // %s: one word.
    bool word(QString& value)
    {
        skipSpace();
        const qsizetype start = m_i;
        while (m_i < m_s.size() && !isSpace(m_s[m_i]))
            ++m_i;
        if (m_i == start)
            return false;
        value = m_s.mid(start, m_i - start).toString();
        return true;
    }

private:
    void skipSpace()
    {
        while (m_i < m_s.size() && isSpace(m_s[m_i]))
            ++m_i;
    }

    bool sign()
    {
        if (m_i < m_s.size() && (m_s[m_i] == u'-' || m_s[m_i] == u'+'))
            return m_s[m_i++] == u'-';
        return false;
    }

    static int digit(QChar c, int base)
    {
        const char16_t u = c.unicode();
        int d = -1;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        return d < base ? d : -1;
    }

    QStringView m_s;
    qsizetype m_i = 0;
};

} // namespace

CFormatedString::CFormatedString() = default;

CFormatedString::CFormatedString(const CFormatedString& other) : CObject()
{
    Copy(other);
}

CFormatedString::CFormatedString(CFormatedString&& other) noexcept
    : CObject(), m_runs(std::move(other.m_runs))
{
    other.m_runs.clear();
}

CFormatedString& CFormatedString::operator=(const CFormatedString& other)
{
    if (this != &other)
        Copy(other);
    return *this;
}

CFormatedString& CFormatedString::operator=(CFormatedString&& other) noexcept
{
    if (this != &other) {
        m_runs = std::move(other.m_runs);
        other.m_runs.clear();
    }
    return *this;
}

CFormatedString::~CFormatedString() = default;

void CFormatedString::SetDefaultFormat(const TextFormat& format)
{
    std::lock_guard lock(g_defaultMutex);
    g_defaultFormat = format;
}

TextFormat CFormatedString::GetDefaultFormat()
{
    std::lock_guard lock(g_defaultMutex);
    return g_defaultFormat;
}

void CFormatedString::RemoveAll()
{
    m_runs.clear();
}

void CFormatedString::AddRun(const QString& text, const TextFormat& format)
{
    m_runs.push_back(std::make_unique<FormatRun>(FormatRun{format, text}));
}

int CFormatedString::NextToken(QString& token)
{
    token.clear();
    if (m_cursor < 0 || m_cursor > m_source.size())
        return 0;
    qsizetype searchStart = m_cursor;
    for (;;) {
        const qsizetype close = m_source.indexOf(u'>', searchStart);
        if (close < 0) {
            token = m_source.mid(m_cursor);
            m_cursor = -1;
            return 0;
        }
        // Only a "<" since the search start opens this ">".
        const qsizetype open = m_source.lastIndexOf(u'<', close);
        if (open >= searchStart) {
            if (open == m_cursor) {
                token = m_source.mid(open, close - open + 1);
                m_cursor = close + 1;
            } else {
                token = m_source.mid(m_cursor, open - m_cursor);
                m_cursor = open;
            }
            return 0;
        }
        searchStart = close + 1;
    }
}

bool CFormatedString::IsTag(QStringView body, QStringView tag) const
{
    return equalsNoCase(body, tag);
}

QString CFormatedString::Parse(const QString& text)
{
    RemoveAll();
    m_source = text;
    m_cursor = 0;
    const TextFormat defaults = GetDefaultFormat();
    TextFormat current = defaults;

    QString token;
    for (;;) {
        NextToken(token);
        if (token.isEmpty())
            break;
        if (token[0] != u'<') {
            AddRun(token, current);
            continue;
        }
        // A token that starts with "<" is a tag, closed or not: its body lies between the
        // first and the last character.
        const QStringView body = token.size() > 2 ? QStringView(token).mid(1, token.size() - 2)
                                                  : QStringView();
        uint32_t colour = 0;
        int32_t size = 0;
        QString face;
        if (IsTag(body, u"b")) {
            current.font.lfWeight = 900;
        } else if (IsTag(body, u"/b") || IsTag(body, u"\\b")) {
            current.font.lfWeight = defaults.font.lfWeight;
        } else if (TagScanner s(body); s.literal(u"color=") && s.hex(colour)) {
            current.textColor = colour;
        } else if (IsTag(body, u"/color")) {
            current.textColor = defaults.textColor;
        } else if (TagScanner s(body); s.literal(u"bgcolor=") && s.hex(colour)) {
            current.backColor = colour;
        } else if (IsTag(body, u"/bgcolor")) {
            current.backColor = defaults.backColor;
        } else if (TagScanner s(body); s.literal(u"font size=") && s.dec(size)) {
            current.font.lfHeight = int32_t(-std::llabs(int64_t(size)));
        } else if (IsTag(body, u"/font size")) {
            current.font.lfHeight = defaults.font.lfHeight;
        } else if (TagScanner s(body); s.literal(u"font face=") && s.word(face)) {
            current.font.SetFaceName(face);
        } else if (IsTag(body, u"/font face")) {
            std::copy(std::begin(defaults.font.lfFaceName), std::end(defaults.font.lfFaceName),
                      std::begin(current.font.lfFaceName));
        }
    }
    return GetText();
}

QString CFormatedString::GetText() const
{
    QString text;
    for (const auto& run : m_runs)
        text += run->text;
    return text;
}

bool CFormatedString::IsEmpty() const
{
    return std::all_of(m_runs.begin(), m_runs.end(),
                       [](const auto& run) { return run->text.isEmpty(); });
}

void CFormatedString::SetRunText(int index, const QString& text)
{
    if (index >= 0 && index < GetRunCount())
        m_runs[size_t(index)]->text = text;
}

void CFormatedString::SetRunFormat(int index, const TextFormat& format)
{
    if (index >= 0 && index < GetRunCount())
        m_runs[size_t(index)]->format = format;
}

void CFormatedString::Trim()
{
    if (m_runs.empty())
        return;
    QString& first = m_runs.front()->text;
    qsizetype lead = 0;
    while (lead < first.size() && isSpace(first[lead]))
        ++lead;
    first.remove(0, lead);
    QString& last = m_runs.back()->text;
    qsizetype end = last.size();
    while (end > 0 && isSpace(last[end - 1]))
        --end;
    last.truncate(end);
}

void CFormatedString::AppendCopies(const CFormatedString& other, qsizetype first, qsizetype end)
{
    first = std::max<qsizetype>(first, 0);
    end = std::min<qsizetype>(end, qsizetype(other.m_runs.size()));
    // Copy first: other may be this object.
    std::vector<std::unique_ptr<FormatRun>> copies;
    for (qsizetype i = first; i < end; ++i)
        copies.push_back(std::make_unique<FormatRun>(*other.m_runs[size_t(i)]));
    for (auto& run : copies)
        m_runs.push_back(std::move(run));
}

void CFormatedString::Copy(const CFormatedString& other)
{
    if (this == &other)
        return;
    RemoveAll();
    AppendCopies(other, 0, qsizetype(other.m_runs.size()));
}

void CFormatedString::Append(const CFormatedString& other)
{
    AppendCopies(other, 0, qsizetype(other.m_runs.size()));
}

CFormatedString CFormatedString::Concat(const CFormatedString& first, const CFormatedString& second)
{
    CFormatedString result(first);
    result.Append(second);
    return result;
}

CFormatedString CFormatedString::Mid(int first, int count) const
{
    CFormatedString result;
    if (count == -1)
        result.AppendCopies(*this, first, qsizetype(m_runs.size()));
    else if (count > 0)
        result.AppendCopies(*this, first, qsizetype(first) + count);
    return result;
}

CFormatedString CFormatedString::Left(int count) const
{
    CFormatedString result;
    if (count > 0)
        result.AppendCopies(*this, 0, count);
    return result;
}

CFormatedString CFormatedString::Right(int count) const
{
    CFormatedString result;
    const qsizetype n = qsizetype(m_runs.size());
    if (count > 0)
        result.AppendCopies(*this, n - std::min<qsizetype>(count, n), n);
    return result;
}

CFormatedString CFormatedString::FromTemplate(const QString& text, const CFormatedString& templ)
{
    CFormatedString result;
    if (templ.GetRunCount() > 0) {
        result.Copy(templ);
        result.SetRunText(0, text);
    } else {
        result.Parse(text);
    }
    return result;
}

void CFormatedString::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        if (m_runs.size() > size_t(maxStoredRuns))
            ar.ThrowArchiveException(CArchiveException::genericException);
        ar << uint16_t(m_runs.size());
        for (const auto& run : m_runs) {
            ar << run->text;
            const auto bytes = run->format.ToBytes();
            ar.Write(bytes.data(), qint64(bytes.size()));
        }
        return;
    }
    RemoveAll();
    uint16_t count = 0;
    ar >> count;
    // Each run takes at least a length byte and its format.
    if (qint64(count) * (1 + TextFormat::byteSize) > ar.BytesLeft())
        ar.ThrowArchiveException(CArchiveException::endOfFile);
    m_runs.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        auto run = std::make_unique<FormatRun>();
        run->text = ar.ReadString();
        std::array<uint8_t, TextFormat::byteSize> bytes;
        ar.ReadExactly(bytes.data(), qint64(bytes.size()));
        run->format = TextFormat::FromBytes(bytes);
        m_runs.push_back(std::move(run));
    }
}

} // namespace nb

/*
 * Holds the place, size and enabled flag that every window item shares, and the number reading
 * their ITEM geometry texts use. Derived windows pass ScanNumbers an array seeded with the values
 * they want kept for fields the text leaves out. They copy the numbers back and then hand the
 * count to RequireNumbers.
 */
#include "visual/VisualWndBase.h"

#include "NBException.h"
#include "visual/VisualTypes.h"

#include <charconv>
#include <limits>

namespace nb {

NB_IMPLEMENT_DYNAMIC(CVisualWndBase, CObject)

CVisualWndBase::CVisualWndBase(int width, int height)
    : m_width(width), m_height(height)
{
}

CVisualWndBase::~CVisualWndBase() = default;

VisualClick CVisualWndBase::OnClick() const
{
    return {};
}

void CVisualWndBase::Enable(bool enable)
{
    m_enabled = enable;
}

void CVisualWndBase::SetRect(int x, int y, int width, int height)
{
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
}

// scanned counts only the leading numbers ScanNumbers read, so a gap ends the count: for "5;;7"
// with needed 2, scanned is 1 and -120 is thrown with the whole text.
void CVisualWndBase::RequireNumbers(int scanned, int needed, const QString& text)
{
    if (scanned < needed)
        throw CNBException(badItemGeometryError, text);
}

// Each pass skips white space, an optional sign and digits. A pass that finds no digit ends the
// scan without writing numbers[count], so the caller's seeded values stay in the unread slots.
int CVisualWndBase::ScanNumbers(QStringView text, int maxNumbers, int* numbers, QString* rest)
{
    qsizetype pos = 0;
    int count = 0;
    bool separated = false;
    while (count < maxNumbers) {
        qsizetype p = pos;
        while (p < text.size() && (text[p] == u' ' || text[p] == u'\t' || text[p] == u'\n' || text[p] == u'\r'))
            ++p;
        const qsizetype signPos = p;
        if (p < text.size() && (text[p] == u'-' || text[p] == u'+'))
            ++p;
        const qsizetype digitsStart = p;
        while (p < text.size() && text[p] >= u'0' && text[p] <= u'9')
            ++p;
        // A bare sign or any other character stops here. separated keeps its value from the
        // previous pass, so rest still receives the text after the last ";".
        if (p == digitsStart)
            break;
        const QByteArray digits = text.mid(signPos, p - signPos).toLatin1();
        long long value = 0;
        // std::from_chars takes no leading "+", so it is skipped; at least one digit always
        // follows the sign here.
        const char* first = digits.constData() + (digits.startsWith('+') ? 1 : 0);
        const auto [end, error] = std::from_chars(first, digits.constData() + digits.size(), value);
        (void)end;
        // Numbers beyond the int range are cut to it.
        if (error == std::errc::result_out_of_range)
            value = digits.startsWith('-') ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
        // from_chars reads into long long, so values that fit there but not into int are clamped
        // here: "3000000000" becomes 2147483647.
        if (value < std::numeric_limits<int>::min())
            value = std::numeric_limits<int>::min();
        if (value > std::numeric_limits<int>::max())
            value = std::numeric_limits<int>::max();
        numbers[count++] = int(value);
        pos = p;
        // Only a ";" directly after the digits continues; "1 ;2" reads one number, as "%d;%d"
        // would.
        separated = pos < text.size() && text[pos] == u';';
        if (!separated)
            break;
        ++pos;
    }
    // For "10; 20;a.bmp" with two numbers, pos rests after the second ";" and rest becomes
    // "a.bmp"; for "10;20" rest is emptied.
    if (rest)
        *rest = separated ? text.mid(pos).toString() : QString();
    return count;
}

} // namespace nb

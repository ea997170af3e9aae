/*
 * Splits tagged definition texts into name, picture and unit while keeping each part's formatting.
 * Each splitter parses the text into a CFormatedString and flattens it with RunText into plain
 * characters tagged with their run index. It then finds the cut points in the plain text and
 * rebuilds each part from the original runs' formats. The overloads that take a value skip short
 * texts and otherwise replace the value's name, format and unit.
 */
#include "values/DefinitionSplitters.h"

#include "values/BaseValueNumeric.h"
#include "FormatedString.h"

#include <vector>

namespace nb {

namespace {

// The characters of a formatted text, each with the run it came from.
class RunText {
public:
    // Only a reference to the source is kept, so a RunText must not outlive the CFormatedString it
    // was built from.
    explicit RunText(const CFormatedString& source) : m_source(source)
    {
        for (int run = 0; run < source.GetRunCount(); ++run) {
            for (QChar c : source.GetRun(run).text) {
                m_text.append(c);
                // One entry is added per character, so m_runs[i] is the run of m_text[i].
                m_runs.push_back(run);
            }
        }
    }

    const QString& text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }

    // Characters [begin, end) as runs of their own formats, trimmed of white space.
    CFormatedString slice(qsizetype begin, qsizetype end) const
    {
        // Trimming happens first; a range of only blanks gives an empty text.
        while (begin < end && m_text[begin].isSpace())
            ++begin;
        while (end > begin && m_text[end - 1].isSpace())
            --end;
        CFormatedString part;
        qsizetype i = begin;
        while (i < end) {
            const int run = m_runs[size_t(i)];
            qsizetype j = i;
            // Consecutive characters of the same run become one new run, so a part that spans two
            // runs keeps two formats.
            while (j < end && m_runs[size_t(j)] == run)
                ++j;
            part.AddRun(m_text.mid(i, j - i), m_source.GetRun(run).format);
            i = j;
        }
        return part;
    }

    // Characters [begin, end) as one run in the format of the first of them.
    CFormatedString singleRun(qsizetype begin, qsizetype end) const
    {
        CFormatedString part;
        if (begin < end)
            part.AddRun(m_text.mid(begin, end - begin), m_source.GetRun(m_runs[size_t(begin)]).format);
        return part;
    }

private:
    const CFormatedString& m_source;
    QString m_text;
    std::vector<int> m_runs;
};

bool isPictureChar(QChar c)
{
    return c == u'0' || c == u'.';
}

} // namespace

void SplitNamePictureUnit(const QString& text, CFormatedString& name, CFormatedString& picture, CFormatedString& unit)
{
    CFormatedString parsed;
    parsed.Parse(text);
    const RunText chars(parsed);
    const QString& plain = chars.text();
    // Example: "Speed 00.0 rpm" is cut at 5, giving name "Speed", picture "00.0" and unit "rpm".
    const qsizetype cut = plain.indexOf(QStringLiteral(" 0"));
    if (cut < 0) {
        name = chars.slice(0, chars.size());
        picture = CFormatedString();
        unit = CFormatedString();
        return;
    }
    name = chars.slice(0, cut);
    // The picture starts at the 0 right after the blank.
    const qsizetype pictureStart = cut + 1;
    qsizetype pictureEnd = pictureStart;
    while (pictureEnd < plain.size() && isPictureChar(plain[pictureEnd]))
        ++pictureEnd;
    picture = chars.singleRun(pictureStart, pictureEnd);
    unit = chars.slice(pictureEnd, chars.size());
}

void SplitNamePictureUnit(const QString& text, CBaseValueNumeric& value)
{
    // The length is measured on the raw text, tags included.
    if (text.size() < 3)
        return;
    CFormatedString name;
    CFormatedString picture;
    CFormatedString unit;
    SplitNamePictureUnit(text, name, picture, unit);
    value.SetName(name);
    value.SetFormat(picture);
    value.SetUnit(unit);
}

void SplitPictureUnit(const QString& text, CFormatedString& picture, CFormatedString& unit)
{
    CFormatedString parsed;
    parsed.Parse(text);
    const RunText chars(parsed);
    const QString& plain = chars.text();
    qsizetype groupEnd = 0;
    // The first 0 anywhere in the text starts the group; without one, groupEnd stays 0 and the
    // whole text becomes the unit.
    const qsizetype groupStart = plain.indexOf(u'0');
    if (groupStart >= 0) {
        groupEnd = groupStart;
        while (groupEnd < plain.size() && isPictureChar(plain[groupEnd]))
            ++groupEnd;
    }
    // "0.00 V" gives picture "0.00" and unit "V"; "0. V" ends its group with "." so the picture is
    // empty, the unit is "V", and "0." goes to neither part.
    if (groupEnd > 0 && plain[groupEnd - 1] == u'0')
        picture = chars.slice(0, groupEnd);
    else
        picture = CFormatedString();
    unit = chars.slice(groupEnd, chars.size());
}

void SplitPictureUnit(const QString& text, CBaseValueNumeric& value)
{
    if (text.size() < 2)
        return;
    CFormatedString picture;
    CFormatedString unit;
    SplitPictureUnit(text, picture, unit);
    value.SetFormat(picture);
    value.SetUnit(unit);
}

void SplitAtDoubleBlank(const QString& text, CFormatedString& first, CFormatedString& second)
{
    if (text.size() < 3)
        return;
    CFormatedString parsed;
    parsed.Parse(text);
    const RunText chars(parsed);
    // Only the first pair of blanks cuts the text, and that pair belongs to neither part.
    const qsizetype cut = chars.text().indexOf(QStringLiteral("  "));
    if (cut < 0) {
        first = chars.slice(0, chars.size());
        second = CFormatedString();
        return;
    }
    first = chars.slice(0, cut);
    second = chars.slice(cut + 2, chars.size());
}

} // namespace nb

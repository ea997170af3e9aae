#include "Archive.h"
#include "FormatedString.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

using namespace nb;

namespace {

TextFormat baseFormat()
{
    TextFormat f;
    f.font.lfHeight = -10;
    f.font.lfWeight = 400;
    f.font.SetFaceName(u"Arial");
    f.textColor = 0;
    f.backColor = TextFormat::noColor;
    return f;
}

class FormatedString : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = CFormatedString::GetDefaultFormat();
        CFormatedString::SetDefaultFormat(baseFormat());
    }
    void TearDown() override { CFormatedString::SetDefaultFormat(m_saved); }

private:
    TextFormat m_saved;
};

struct ExpectedRun {
    const char16_t* text;
    int32_t weight = 400;
    uint32_t textColor = 0;
    uint32_t backColor = TextFormat::noColor;
    int32_t height = -10;
    const char* face = "Arial";
};

CFormatedString parsed(const QString& text)
{
    CFormatedString s;
    s.Parse(text);
    return s;
}

std::vector<QString> texts(const CFormatedString& s)
{
    std::vector<QString> out;
    for (int i = 0; i < s.GetRunCount(); ++i)
        out.push_back(s.GetRun(i).text);
    return out;
}

TEST_F(FormatedString, ParsesTagsIntoRuns)
{
    struct Case {
        const char16_t* source;
        std::vector<ExpectedRun> runs;
    };
    const Case cases[] = {
        {u"", {}},
        {u"abc", {{u"abc"}}},
        {u"a<b>bold</b>c", {{u"a"}, {u"bold", 900}, {u"c"}}},
        {u"a<b>x<\\b>y</B>z", {{u"a"}, {u"x", 900}, {u"y"}, {u"z"}}},
        {u"x<unknown>y", {{u"x"}, {u"y"}}},
        {u"<b >x", {{u"x"}}},
        {u"<color=ff>red</color>", {{u"red", 400, 0xFF}}},
        {u"<COLOR=ff>x", {{u"x"}}},
        {u"<color=ff>a</COLOR>b", {{u"a", 400, 0xFF}, {u"b"}}},
        {u"<color= 0x1A2b>a<color=ffjunk>b<color=>c<color=0x>d<color=-1>e",
         {{u"a", 400, 0x1A2B}, {u"b", 400, 0xFF}, {u"c", 400, 0xFF}, {u"d", 400, 0}, {u"e", 400, 0xFFFFFFFF}}},
        {u"<color=123456789>x", {{u"x", 400, 0x23456789}}},
        {u"<bgcolor=0x00FF00>g</bgcolor>h", {{u"g", 400, 0, 0xFF00}, {u"h"}}},
        {u"<font size=12>a<font size=-12>b<fontsize=12>c<font \t size=+7>d</font size>e",
         {{u"a", 400, 0, TextFormat::noColor, -12},
          {u"b", 400, 0, TextFormat::noColor, -12},
          {u"c", 400, 0, TextFormat::noColor, -12},
          {u"d", 400, 0, TextFormat::noColor, -7},
          {u"e"}}},
        {u"<font size=x>a<Font size=3>b", {{u"a"}, {u"b"}}},
        {u"<font face=Courier New>a</font face>b",
         {{u"a", 400, 0, TextFormat::noColor, -10, "Courier"}, {u"b"}}},
        {u"<font face=>a", {{u"a"}}},
        {u"a>b", {{u"a>b"}}},
        {u"x<y", {{u"x<y"}}},
        {u"a>b<c>d", {{u"a>b"}, {u"d"}}},
        {u"<b", {}},
        {u"a<b><x", {{u"a"}}},
        {u"<<b>x", {{u"x", 900}}},
        {u"a<<b>x", {{u"a<"}, {u"x", 900}}},
        {u"<b><color=ff0000><bgcolor=ff>all</b>", {{u"all", 900, 0xFF0000, 0xFF}}},
    };
    for (const Case& c : cases) {
        const QString source = QString::fromUtf16(c.source);
        CFormatedString s;
        QString plain = s.Parse(source);
        ASSERT_EQ(s.GetRunCount(), int(c.runs.size())) << source.toStdString();
        QString joined;
        for (size_t i = 0; i < c.runs.size(); ++i) {
            const ExpectedRun& want = c.runs[i];
            const FormatRun& got = s.GetRun(int(i));
            TextFormat expected = baseFormat();
            expected.font.lfWeight = want.weight;
            expected.textColor = want.textColor;
            expected.backColor = want.backColor;
            expected.font.lfHeight = want.height;
            expected.font.SetFaceName(QString::fromLatin1(want.face));
            EXPECT_EQ(got.text, QString::fromUtf16(want.text)) << source.toStdString() << " run " << i;
            EXPECT_TRUE(got.format == expected) << source.toStdString() << " run " << i;
            joined += got.text;
        }
        EXPECT_EQ(plain, joined);
        EXPECT_EQ(s.GetText(), joined);
        EXPECT_EQ(s.GetPlainText(), joined);
        EXPECT_EQ(s.IsEmpty(), joined.isEmpty());
    }
}

TEST_F(FormatedString, LongFaceNameIsCutToItsField)
{
    CFormatedString s;
    s.Parse(QStringLiteral("<font face=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789>x"));
    ASSERT_EQ(s.GetRunCount(), 1);
    const LogFont& f = s.GetRun(0).format.font;
    EXPECT_EQ(f.FaceName(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"));
    EXPECT_EQ(f.lfFaceName[31], '\0');
    // Everything outside the face name stays as the default has it.
    TextFormat expected = baseFormat();
    expected.font.SetFaceName(f.FaceName());
    EXPECT_TRUE(s.GetRun(0).format == expected);

    // A field without a terminator reads as its 32 bytes.
    LogFont full;
    std::memset(full.lfFaceName, 'Q', LogFont::faceSize);
    EXPECT_EQ(full.FaceName(), QString(32, u'Q'));
    full.SetFaceName(u"Tahoma");
    EXPECT_EQ(full.FaceName(), "Tahoma");
    EXPECT_EQ(full.lfFaceName[6], '\0');
    EXPECT_EQ(full.lfFaceName[31], '\0');
}

TEST_F(FormatedString, DefaultFormatAppliesToLaterParsesOnly)
{
    CFormatedString before = parsed(QStringLiteral("a<b>b</b>"));
    TextFormat other = baseFormat();
    other.font.lfWeight = 700;
    other.textColor = 0x123456;
    CFormatedString::SetDefaultFormat(other);
    CFormatedString after = parsed(QStringLiteral("a<b>b</b>c"));
    EXPECT_EQ(before.GetRun(0).format.font.lfWeight, 400);
    EXPECT_EQ(after.GetRun(0).format.font.lfWeight, 700);
    EXPECT_EQ(after.GetRun(1).format.font.lfWeight, 900);
    EXPECT_EQ(after.GetRun(2).format.font.lfWeight, 700);
    EXPECT_EQ(after.GetRun(2).format.textColor, 0x123456u);
}

TEST_F(FormatedString, RunWiseCopies)
{
    const CFormatedString s = parsed(QStringLiteral("one<b>two</b>three"));
    using V = std::vector<QString>;
    EXPECT_EQ(texts(s.Mid(1)), (V{"two", "three"}));
    EXPECT_EQ(texts(s.Mid(1, -1)), (V{"two", "three"}));
    EXPECT_EQ(texts(s.Mid(0, 2)), (V{"one", "two"}));
    EXPECT_EQ(texts(s.Mid(2, 5)), (V{"three"}));
    EXPECT_EQ(texts(s.Mid(3, 1)), V{});
    EXPECT_EQ(texts(s.Mid(-1, 2)), (V{"one"}));
    EXPECT_EQ(texts(s.Mid(0, 0)), V{});
    EXPECT_EQ(texts(s.Mid(0, -2)), V{});
    EXPECT_EQ(texts(s.Left(5)), (V{"one", "two", "three"}));
    EXPECT_EQ(texts(s.Left(1)), (V{"one"}));
    EXPECT_EQ(texts(s.Left(-1)), V{});
    EXPECT_EQ(texts(s.Right(2)), (V{"two", "three"}));
    EXPECT_EQ(texts(s.Right(9)), (V{"one", "two", "three"}));
    EXPECT_EQ(s.Mid(1, 1).GetRun(0).format.font.lfWeight, 900);

    CFormatedString joined = CFormatedString::Concat(s.Left(1), s.Right(1));
    EXPECT_EQ(texts(joined), (V{"one", "three"}));
    joined.Append(joined);
    EXPECT_EQ(texts(joined), (V{"one", "three", "one", "three"}));

    // Copies are deep.
    CFormatedString copy(s);
    copy.SetRunText(0, QStringLiteral("changed"));
    EXPECT_EQ(s.GetRun(0).text, "one");
    copy = s;
    EXPECT_EQ(texts(copy), texts(s));
    copy.Copy(copy);
    EXPECT_EQ(texts(copy), texts(s));

    // Out-of-range runs are ignored.
    TextFormat red = baseFormat();
    red.textColor = 0xFF;
    copy.SetRunText(3, QStringLiteral("x"));
    copy.SetRunText(-1, QStringLiteral("x"));
    copy.SetRunFormat(3, red);
    copy.SetRunFormat(2, red);
    EXPECT_EQ(copy.GetText(), "onetwothree");
    EXPECT_EQ(copy.GetRun(2).format.textColor, 0xFFu);
}

TEST_F(FormatedString, TrimTouchesOnlyTheOuterEnds)
{
    CFormatedString s;
    s.AddRun(QStringLiteral(" \t a "), baseFormat());
    s.AddRun(QStringLiteral(" b "), baseFormat());
    s.AddRun(QString::fromUtf8(" c\r\n\u00a0 \n"), baseFormat());
    s.Trim();
    EXPECT_EQ(texts(s), (std::vector<QString>{"a ", " b ", QString::fromUtf8(" c\r\n\u00a0")}));

    CFormatedString one;
    one.AddRun(QStringLiteral("  x  "), baseFormat());
    one.Trim();
    EXPECT_EQ(one.GetText(), "x");
    CFormatedString none;
    none.Trim();
    EXPECT_EQ(none.GetRunCount(), 0);
}

TEST_F(FormatedString, FromTemplateKeepsTheTemplateFormat)
{
    const CFormatedString picture = parsed(QStringLiteral("<b>000.0</b> kW"));
    const CFormatedString shown = CFormatedString::FromTemplate(QStringLiteral("12,5"), picture);
    ASSERT_EQ(shown.GetRunCount(), 2);
    EXPECT_EQ(shown.GetRun(0).text, "12,5");
    EXPECT_EQ(shown.GetRun(0).format.font.lfWeight, 900);
    EXPECT_EQ(shown.GetRun(1).text, " kW");
    EXPECT_EQ(picture.GetRun(0).text, "000.0");

    const CFormatedString plain = CFormatedString::FromTemplate(QStringLiteral("a<b>b"), CFormatedString());
    EXPECT_EQ(texts(plain), (std::vector<QString>{"a", "b"}));
}

// A splitter cuts texts while they are parsed; copies and loads take runs as they are.
class Splitter : public CFormatedString {
public:
    void AddRun(const QString& text, const TextFormat& format) override
    {
        for (const QString& part : text.split(u'|'))
            CFormatedString::AddRun(part, format);
    }
    using CFormatedString::m_source;
};

TEST_F(FormatedString, AddRunIsTheParsersHook)
{
    Splitter s;
    s.Parse(QStringLiteral("a|b<b>c|d"));
    EXPECT_EQ(texts(s), (std::vector<QString>{"a", "b", "c", "d"}));
    EXPECT_EQ(s.m_source, "a|b<b>c|d");

    CFormatedString source = parsed(QStringLiteral("x|y"));
    Splitter copy;
    copy.Copy(source);
    EXPECT_EQ(texts(copy), (std::vector<QString>{"x|y"}));
    EXPECT_TRUE(copy.m_source.isEmpty());
}

QByteArray store(const CObject& o, bool asObject)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    if (asObject)
        ar.WriteObject(&o);
    else
        const_cast<CObject&>(o).Serialize(ar);
    ar.Close();
    return bytes;
}

TEST_F(FormatedString, ArchiveFormByteForByte)
{
    QFile file(QStringLiteral(NB_TEST_FIXTURES "/archive/formatted.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray golden = file.readAll();
    file.seek(0);
    CArchive ar(&file, CArchive::load);
    std::unique_ptr<CFormatedString> s(ar.ReadObjectAs<CFormatedString>());
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetRunCount(), 3);
    EXPECT_EQ(s->GetText(), QString::fromUtf8("Motor 2 Ω"));
    EXPECT_TRUE(s->GetRun(0).format == baseFormat());
    EXPECT_EQ(s->GetRun(1).format.font.lfWeight, 900);
    EXPECT_EQ(s->GetRun(1).format.textColor, 0xFFu);
    // A stored face name without a terminator loads, and stores again as it was.
    EXPECT_EQ(s->GetRun(2).format.font.FaceName(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"));
    EXPECT_EQ(s->GetRun(2).format.font.lfHeight, -12);
    EXPECT_EQ(s->GetRun(2).format.backColor, 0xFFFFu);
    EXPECT_EQ(store(*s, true), golden);

    // A parsed text stores and loads to the same runs; the source text is not stored.
    Splitter original;
    original.Parse(QStringLiteral("a<b>bold</b><color=ff00>c<font face=Courier>d"));
    const QByteArray bare = store(original, false);
    EXPECT_EQ(bare.left(2), QByteArray("\x04\x00", 2));
    EXPECT_EQ(bare.size(), 2 + 4 * (1 + 68) + 7);
    QByteArray copy = bare;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    CArchive in(&buffer, CArchive::load);
    Splitter loaded;
    loaded.Parse(QStringLiteral("old|runs"));
    loaded.m_source.clear();
    loaded.Serialize(in);
    ASSERT_EQ(loaded.GetRunCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(loaded.GetRun(i) == original.GetRun(i)) << i;
    EXPECT_TRUE(loaded.m_source.isEmpty());
}

TEST_F(FormatedString, BadArchiveFormsAreRefused)
{
    auto load = [](const QByteArray& bytes) {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        CArchive ar(&buffer, CArchive::load);
        CFormatedString s;
        s.Serialize(ar);
    };
    // A count that the file cannot hold, and a run cut off inside its format.
    try {
        load(QByteArray("\xff\xff\x00", 3));
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.Cause(), CArchiveException::endOfFile);
    }
    // Two runs: the first whole, the second's format one byte short (the count check passes).
    QByteArray cut("\x02\x00\x01x", 4);
    cut.append(QByteArray(68, '\0'));
    cut.append('\0');
    cut.append(QByteArray(67, '\0'));
    try {
        load(cut);
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.Cause(), CArchiveException::endOfFile);
    }
}

TEST_F(FormatedString, MoreRunsThanAWordCountsAreNotStored)
{
    CFormatedString s;
    for (int i = 0; i <= CFormatedString::maxStoredRuns; ++i)
        s.AddRun(QString(), baseFormat());
    try {
        store(s, false);
        FAIL() << "65536 runs stored under a WORD count";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.Cause(), CArchiveException::genericException);
    }
    s.SetRunText(0, QStringLiteral("x"));
    CFormatedString most = s.Left(CFormatedString::maxStoredRuns);
    EXPECT_EQ(store(most, false).left(2), QByteArray("\xff\xff", 2));
}

TEST(TextFormat, StoredLayout)
{
    TextFormat f;
    f.font.lfHeight = -10;
    f.font.lfWidth = 2;
    f.font.lfEscapement = 3;
    f.font.lfOrientation = 4;
    f.font.lfWeight = 700;
    f.font.lfItalic = 1;
    f.font.lfUnderline = 2;
    f.font.lfStrikeOut = 3;
    f.font.lfCharSet = 4;
    f.font.lfOutPrecision = 5;
    f.font.lfClipPrecision = 6;
    f.font.lfQuality = 7;
    f.font.lfPitchAndFamily = 8;
    f.font.SetFaceName(u"Arial");
    f.textColor = 0x00112233;
    f.backColor = 0xFFFFFFFF;
    const auto b = f.ToBytes();
    const QByteArray bytes(reinterpret_cast<const char*>(b.data()), int(b.size()));
    EXPECT_EQ(bytes.toHex(), QByteArray("f6ffffff02000000030000000400000"
                                        "0bc020000010203040506070841726961"
                                        "6c0000000000000000000000000000000"
                                        "0000000000000000000000033221100ff"
                                        "ffffff"));
    EXPECT_TRUE(TextFormat::FromBytes(b) == f);
    // The in-memory form is the stored form.
    EXPECT_EQ(std::memcmp(&f, b.data(), sizeof f), 0);
}

} // namespace

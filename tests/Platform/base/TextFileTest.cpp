#include "TextFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nb::TextFile;
using nb::TextModeFilter;

TEST(TextModeFilter, CrLfBecomesLfAcrossPieces)
{
    struct Case {
        std::vector<QByteArray> pieces;
        QByteArray expected;
    } cases[] = {
        {{"a\r\nb\r\n"}, "a\nb\n"},
        {{"a\r", "\nb"}, "a\nb"},           // CR and LF in different reads
        {{"a\r", "b"}, "a\rb"},             // a lone CR stays
        {{"a\r"}, "a\r"},                   // CR at the very end is released by finish()
        {{"a\r", "", "\n"}, "a\n"},         // an empty read in between
        {{"ab\x1A" "cd"}, "ab"},            // Ctrl-Z ends the file
        {{"ab\r", "\x1A\n"}, "ab\r"},       // held CR before Ctrl-Z
        {{"x\n\r\n\r\r\n"}, "x\n\n\r\n"},
    };
    for (const auto& c : cases) {
        TextModeFilter f;
        QByteArray out;
        for (const auto& p : c.pieces)
            out += f.feed(p);
        out += f.finish();
        EXPECT_EQ(out, c.expected) << c.expected.toStdString();
    }
}

TEST(TextFile, DecodesByEncodingMark)
{
    EXPECT_EQ(TextFile::decode("\xC4nderung\r\nZeile 2\r\n"), QString::fromUtf8("Änderung\nZeile 2\n"));
    EXPECT_EQ(TextFile::decode("\xEF\xBB\xBF\xC3\x84nderung\r\n"), QString::fromUtf8("Änderung\n"));
    EXPECT_EQ(TextFile::detect("\xEF\xBB\xBFx"), nb::TextEncoding::Utf8);
    EXPECT_EQ(TextFile::detect("\xEFx"), nb::TextEncoding::Cp1252);
}

TEST(TextFile, ReadsFileAndReportsMissingOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xFC" "ber\r\n\x1A" "junk");
    f.close();
    bool ok = false;
    EXPECT_EQ(TextFile::read(path, &ok), QString::fromUtf8("über\n"));
    EXPECT_TRUE(ok);
    TextFile::read(dir.filePath("missing.txt"), &ok);
    EXPECT_FALSE(ok);
}

TEST(TextFile, EncodesWindowsLines)
{
    EXPECT_EQ(TextFile::encodeWindows(QString::fromUtf8("ä\nb\r\nc")), QByteArray("\xE4\r\nb\r\nc"));
}

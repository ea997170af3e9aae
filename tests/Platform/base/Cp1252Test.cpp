#include "Cp1252.h"

#include <gtest/gtest.h>

using nb::Cp1252;

TEST(Cp1252, EveryByteRoundTrips)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QString text = Cp1252::decode(all);
    ASSERT_EQ(text.size(), 256);
    bool lossless = false;
    EXPECT_EQ(Cp1252::encode(text, &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(Cp1252, KnownCharacters)
{
    struct Case {
        unsigned char byte;
        char16_t unicode;
    } cases[] = {{0x80, 0x20AC}, {0x84, 0x201E}, {0x93, 0x201C}, {0x9F, 0x0178}, {0xC4, 0x00C4},
                 {0xDF, 0x00DF}, {0xFC, 0x00FC}, {0x81, 0x0081}, {0x41, 0x0041}};
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1252::toUnicode(c.byte), c.unicode) << int(c.byte);
        EXPECT_EQ(Cp1252::fromUnicode(c.unicode), c.byte) << int(c.byte);
    }
    EXPECT_EQ(Cp1252::decode("Gr\xF6\xDF" "e \x80"), QString::fromUtf8("Größe €"));
}

TEST(Cp1252, UnmappableCharactersBecomeQuestionMarks)
{
    bool lossless = true;
    // U+03A9 and a character outside the BMP (one replacement for the surrogate pair).
    const QString text = QString::fromUtf8("a\xCE\xA9 b\xF0\x9F\x98\x80" "c");
    EXPECT_EQ(Cp1252::encode(text, &lossless), QByteArray("a? b?c"));
    EXPECT_FALSE(lossless);
    EXPECT_FALSE(Cp1252::canEncode(text));
    EXPECT_TRUE(Cp1252::canEncode(QString::fromUtf8("Ölstand €")));
}

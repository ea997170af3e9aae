#include "VersionResource.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nb::VersionResource;

namespace {

QByteArray le(uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

QByteArray block(const QList<QByteArray>& strings, uint32_t signature = VersionResource::kFixedSignature)
{
    QByteArray b("NBVERSION1\0\0", 12);
    b += le(signature) + le(0x10000) + le(0x00030001) + le(0x00020004);
    for (int i = 4; i < 13; ++i)
        b += le(0);
    b += le(0x040704E4);
    for (const QByteArray& s : strings)
        b += s + '\0';
    b += '\0';
    return b;
}

} // namespace

TEST(VersionResource, ParsesBlockAndRefusesBrokenOnes)
{
    auto v = VersionResource::parse(block({"FileVersion", "3.1.2.4", "Comments", ""}));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->value("fileversion"), QString("3.1.2.4"));
    EXPECT_EQ(v->value("FileVersion", 0x040704E4), QString("3.1.2.4"));
    EXPECT_EQ(v->value("FileVersion", 0x040904B0), QString()); // other translation
    EXPECT_TRUE(v->contains("Comments"));
    EXPECT_FALSE(v->contains("InternalName"));
    EXPECT_EQ(v->fileVersionMS(), 0x00030001u);
    EXPECT_EQ(v->fixedInfo().size(), 52);
    EXPECT_EQ(v->fixedInfo().left(4), le(VersionResource::kFixedSignature));

    QByteArray truncated = block({"FileVersion", "3.1"});
    truncated.chop(3); // value without its terminator
    EXPECT_FALSE(VersionResource::parse(truncated));
    EXPECT_FALSE(VersionResource::parse(block({}, 0x12345678)));
    EXPECT_FALSE(VersionResource::parse(QByteArray("NBVERSION1")));
}

TEST(VersionResource, LoadsFromModuleFileAndRejectsOtherFiles)
{
    auto v = VersionResource::load(QStringLiteral(NB_BINARY_DIR "/fixtures/libVersionFixture3_1.so"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->value("FileVersion"), QString("3.1"));
    EXPECT_EQ(v->value("OriginalFilename"), QString("libVersionFixture3_1.so"));
    EXPECT_EQ(v->fileVersionMS(), 0x00030001u);
    EXPECT_EQ(v->translation(), 0x040704E4u);
    EXPECT_FALSE(VersionResource::load(QStringLiteral(NB_BINARY_DIR "/fixtures/libVersionFixtureNone.so")));

    QTemporaryDir dir;
    const QString fake = dir.filePath("fake.so");
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x7F" "ELF\x02\x01\x01");
    f.write(QByteArray(200, '\xFF')); // absurd offsets and counts
    f.close();
    EXPECT_FALSE(VersionResource::load(fake));
    EXPECT_FALSE(VersionResource::load(dir.filePath("missing.so")));
}

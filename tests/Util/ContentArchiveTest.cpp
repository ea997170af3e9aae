#include "ContentArchive.h"

#include <QBuffer>
#include <QTemporaryFile>

#include <gtest/gtest.h>

using namespace nb;

namespace {

// Serialization code sees a CArchive and asks it for the mask.
int32_t maskSeenBySerializeCode(CArchive& ar)
{
    return CContentArchive::ContentMaskOf(ar);
}

TEST(ContentArchive, MaskTravelsWithTheArchive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CContentArchive ar(&buffer, CArchive::store);
    EXPECT_EQ(ar.GetContentMask(), ARCHIVE_CONTENT_ALL);
    EXPECT_EQ(maskSeenBySerializeCode(ar), -1);
    ar.SetContentMask(ARCHIVE_CONTENT_STDVALUES);
    EXPECT_EQ(maskSeenBySerializeCode(ar), -386);

    CArchive plain(&buffer, CArchive::store);
    EXPECT_EQ(maskSeenBySerializeCode(plain), ARCHIVE_CONTENT_ALL);

    // The named masks leave out exactly their bits.
    EXPECT_EQ(~ARCHIVE_CONTENT_STS, 0x001);
    EXPECT_EQ(~ARCHIVE_CONTENT_DATALOG, 0x080);
    EXPECT_EQ(~ARCHIVE_CONTENT_STDVALUES, 0x001 | 0x080 | 0x100);
}

TEST(ContentArchive, LogicalPositionAndSkip)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    QByteArray content(10000, Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i % 251);
    file.write(content);
    file.seek(0);

    CContentArchive ar(&file, CArchive::load, 4096);
    QByteArray taken(4000, Qt::Uninitialized);
    ar.ReadExactly(taken.data(), taken.size());
    EXPECT_EQ(taken, content.left(4000));
    EXPECT_EQ(ar.GetPosition(), 4000);
    ar.Skip(100);
    uint8_t next = 0;
    ar >> next;
    EXPECT_EQ(next, uint8_t(content[4100]));
    EXPECT_EQ(ar.GetPosition(), 4101);

    // Taken across the buffer's end and skipped from there.
    ar.Skip(4096 - 4101 + 4096);
    uint16_t word = 0;
    ar >> word;
    EXPECT_EQ(word, uint16_t(uint8_t(content[8192]) | uint8_t(content[8193]) << 8));
    EXPECT_THROW(ar.Skip(10000), CArchiveException);
}

} // namespace

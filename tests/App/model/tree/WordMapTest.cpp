/*
 * Checks CWordMap, a map keyed by 16-bit words whose iteration order is set by the hash bucket
 * and, inside a bucket, by insertion with the newest key first. Replacing a key keeps its place,
 * removing one leaves the others in order, and the constructor can take another bucket count.
 */
#include "tree/WordMap.h"

#include <gtest/gtest.h>

using namespace nb;

TEST(WordMapTest, IteratesByBucketThenNewestFirst)
{
    // Buckets of 17: key >> 4 modulo 17. 0x00..0x0F share bucket 0, 0x10 is bucket 1,
    // 0x110 (17 << 4) wraps to bucket 0 as well.
    CWordMap<int> map;
    const struct {
        uint16_t key;
        int value;
    } inserts[] = {{0x10, 1}, {0x03, 2}, {0x110, 3}, {0x05, 4}, {0xFFFF, 5}, {0x20, 6}};
    // Bucket 0 ends up holding 0x10's neighbours 0x03, 0x110 and 0x05, newest first; the other
    // buckets follow in rising order: 1 for 0x10, 2 for 0x20 and 15 for 0xFFFF.
    for (const auto& i : inserts)
        map.SetAt(i.key, i.value);
    // 0xFFFF >> 4 = 4095, 4095 % 17 = 15.
    EXPECT_EQ(map.Keys(), (std::vector<uint16_t>{0x05, 0x110, 0x03, 0x10, 0x20, 0xFFFF}));
    EXPECT_EQ(map.GetCount(), 6);
}

// 51, 60 and 52 each shifted right by 4 give 3, so they come out in reverse insertion order rather
// than by value.
TEST(WordMapTest, IsNotSortedOrder)
{
    // Record ids 51, 60 and 52 fall into bucket 3; the newest comes first.
    CWordMap<uint16_t> map;
    map[51] = 0;
    map[60] = 1;
    map[52] = 3;
    EXPECT_EQ(map.Keys(), (std::vector<uint16_t>{52, 60, 51}));
}

TEST(WordMapTest, ReplacingKeepsThePlaceRemovingKeepsTheOthers)
{
    CWordMap<int> map;
    map.SetAt(1, 10);
    map.SetAt(2, 20);
    map.SetAt(3, 30);
    // Key 2 already exists, so only its value changes to 21, and it stays between 3 and 1.
    map.SetAt(2, 21);
    EXPECT_EQ(map.Keys(), (std::vector<uint16_t>{3, 2, 1}));
    EXPECT_EQ(*map.Find(2), 21);
    EXPECT_TRUE(map.RemoveKey(2));
    EXPECT_FALSE(map.RemoveKey(2));
    EXPECT_EQ(map.Keys(), (std::vector<uint16_t>{3, 1}));
    int v = 0;
    EXPECT_FALSE(map.Lookup(2, v));
    EXPECT_TRUE(map.Lookup(1, v));
    EXPECT_EQ(v, 10);
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.begin(), map.end());
}

TEST(WordMapTest, OtherTableSizes)
{
    // With three buckets, 0x30 gives 3 % 3 = 0 and joins 0x00; as the newer key in that bucket it
    // is listed first.
    CWordMap<int> map(3);
    for (uint16_t k : {0x00, 0x10, 0x20, 0x30})
        map[k] = k;
    // Buckets 0, 1, 2, 0.
    EXPECT_EQ(map.Keys(), (std::vector<uint16_t>{0x30, 0x00, 0x10, 0x20}));
}

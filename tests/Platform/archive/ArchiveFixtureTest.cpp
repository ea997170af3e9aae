// The golden files are made by make_fixtures.py straight from the file format; each must load
// into the expected objects and store again byte for byte.
#include "ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace nb;
using namespace nb::test;

namespace {

class ArchiveFixture : public ::testing::Test {
protected:
    void TearDown() override { CTestObject::freeAll(); }

    template <class T>
    static T* as(CObject* o)
    {
        T* t = dynamic_cast<T*>(o);
        EXPECT_NE(t, nullptr);
        return t;
    }

    // Loads the fixture, runs the checks and stores the root again.
    void roundTrip(const char* name, const std::function<void(CObject*)>& check)
    {
        const QByteArray golden = fixture(name);
        ASSERT_FALSE(golden.isEmpty()) << name;
        CObject* root = loadObject(golden);
        ASSERT_NE(root, nullptr);
        check(root);
        const QByteArray stored = storeObject(root);
        EXPECT_EQ(stored.size(), golden.size()) << name;
        EXPECT_TRUE(stored == golden) << name << ": stored bytes differ from the golden file";
    }
};

TEST_F(ArchiveFixture, NestedObjectsAndAClassUsedTwice)
{
    roundTrip("nested.bin", [](CObject* o) {
        auto* root = as<CTestNode>(o);
        EXPECT_EQ(root->name, "root");
        EXPECT_EQ(root->value, 1);
        EXPECT_EQ(root->loadedSchema, 3);
        auto* kid = as<CTestNode>(root->child);
        EXPECT_EQ(kid->name, "kid");
        EXPECT_EQ(kid->value, 2);
        EXPECT_EQ(kid->child, nullptr);
        EXPECT_TRUE(kid->children.empty());
        ASSERT_EQ(root->children.size(), 2u);
        EXPECT_EQ(as<CTestLeaf>(root->children[0])->value, 7);
        EXPECT_EQ(as<CTestLeaf>(root->children[1])->value, 8);
        EXPECT_NE(root->children[0], root->children[1]);
    });
}

TEST_F(ArchiveFixture, SharedObjectIsLoadedOnceAndReferencedAfterwards)
{
    roundTrip("shared.bin", [](CObject* o) {
        auto* root = as<CTestNode>(o);
        EXPECT_EQ(root->value, -5);
        auto* shared = as<CTestNode>(root->child);
        EXPECT_EQ(shared->name, "shared");
        EXPECT_EQ(shared->value, 0x12345678);
        EXPECT_EQ(shared->child, root); // a cycle back to the root
        EXPECT_TRUE(shared->childWasBeingLoaded);
        EXPECT_FALSE(root->childWasBeingLoaded);
        ASSERT_EQ(root->children.size(), 3u);
        EXPECT_EQ(root->children[0], shared);
        EXPECT_EQ(root->children[1], nullptr);
        EXPECT_EQ(root->children[2], shared);
    });
    EXPECT_EQ(CTestObject::liveCount(), 2u);
}

TEST_F(ArchiveFixture, StringsOfEveryLengthFormAndWideStrings)
{
    QString alphabet;
    for (int i = 0; i < 0xFFFD; ++i)
        alphabet.append(QChar(u'a' + i % 26));
    const std::vector<QString> expected = {
        QString(),
        QString::fromUtf8("Grüße, 100 °C – €"),
        QString(254, u'x'),
        QString(255, u'L'),
        alphabet,
        QString(0xFFFE, u'W'),
        QString::fromUtf8("Ω ≈ 3 €"),
        QString(300, QChar(0x042F)),
    };
    roundTrip("strings.bin", [&](CObject* o) {
        auto* strings = as<CTestStrings>(o);
        ASSERT_EQ(strings->texts.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(strings->texts[i], expected[i]) << "text " << i;
    });
}

TEST_F(ArchiveFixture, BigIndexesUseTheDwordForms)
{
    roundTrip("bigindex.bin", [](CObject* o) {
        auto* root = as<CTestNode>(o);
        ASSERT_EQ(root->children.size(), 32769u);
        const auto& c = root->children;
        std::set<CObject*> tinies(c.begin(), c.begin() + 32764);
        EXPECT_EQ(tinies.size(), 32764u);
        EXPECT_NE(dynamic_cast<CTestTiny*>(c[32763]), nullptr);
        EXPECT_EQ(as<CTestLeaf>(c[32764])->value, 1);
        EXPECT_EQ(as<CTestLeaf>(c[32765])->value, 2);
        EXPECT_EQ(c[32766], c[32763]); // index 0x7FFF
        EXPECT_EQ(c[32767], c[32764]); // index 0x8001
        EXPECT_EQ(c[32768], c[0]);     // index 4, the short form
    });
}

// Every cut of a file fails cleanly with the end-of-file cause and frees what it created.
TEST_F(ArchiveFixture, TruncatedFilesFailWithEndOfFile)
{
    struct Case {
        const char* name;
        int step;
    };
    for (const Case& c : {Case{"nested.bin", 1}, Case{"shared.bin", 1}, Case{"strings.bin", 997},
                          Case{"bigindex.bin", 4099}}) {
        const QByteArray golden = fixture(c.name);
        ASSERT_FALSE(golden.isEmpty());
        for (qsizetype cut = 0; cut < golden.size(); cut += c.step) {
            try {
                CObject* o = loadObject(golden.left(cut));
                ADD_FAILURE() << c.name << " cut at " << cut << " loaded " << o;
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.Cause(), CArchiveException::endOfFile) << c.name << " cut at " << cut;
            }
            CTestObject::freeAll();
        }
    }
}

// Damaged bytes anywhere either load or raise an archive exception, nothing is read out of
// bounds (the sanitizers watch) and nothing leaks. Both files begin with the class CTestNode and
// the root's name "root" and value: a damaged class name is refused, a damaged root name or value
// loads as it now reads and stores again unchanged.
TEST_F(ArchiveFixture, DamagedBytesLoadOrAreRefused)
{
    const auto within = [](qsizetype i, qsizetype from, qsizetype to) { return i >= from && i < to; };
    constexpr qsizetype kClassName = 6, kClassNameEnd = 15;
    constexpr qsizetype kRootName = 0x10, kRootValueEnd = 0x18;
    for (const char* name : {"nested.bin", "shared.bin"}) {
        SCOPED_TRACE(name);
        const QByteArray golden = fixture(name);
        ASSERT_EQ(golden.mid(kClassName, kClassNameEnd - kClassName), QByteArray("CTestNode"));
        ASSERT_EQ(golden.mid(kRootName, 4), QByteArray("root"));
        int variants = 0;
        int loaded = 0;
        int refused = 0;
        for (qsizetype i = 0; i < golden.size(); ++i) {
            for (int value : {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF}) {
                if (golden[i] == char(value))
                    continue; // no damage
                QByteArray damaged = golden;
                damaged[i] = char(value);
                ++variants;
                try {
                    CObject* o = loadObject(damaged);
                    ++loaded;
                    EXPECT_FALSE(within(i, kClassName, kClassNameEnd)) << "class name byte " << i << " loaded";
                    if (within(i, kRootName, kRootValueEnd)) {
                        ASSERT_NE(dynamic_cast<CTestNode*>(o), nullptr) << i;
                        EXPECT_TRUE(storeObject(o) == damaged) << "root byte " << i << " = " << value;
                    }
                } catch (const CArchiveException&) {
                    ++refused;
                    EXPECT_FALSE(within(i, kRootName, kRootValueEnd)) << "root byte " << i << " = " << value << " refused";
                }
                CTestObject::freeAll();
                EXPECT_EQ(CTestObject::liveCount(), 0u);
            }
        }
        EXPECT_EQ(loaded + refused, variants);
        // Every value at each byte of the class name, and of the root's name and value.
        EXPECT_GE(refused, 9 * 6);
        EXPECT_GE(loaded, 8 * 6 - 4);
    }
}

} // namespace

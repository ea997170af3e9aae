/*
 * Checks CArchive's byte format: fixed-width little-endian numbers, strings with escalating length
 * prefixes, counts, and the shared index that object and class references use. Most tests build
 * bytes either with storeBytes, storeObject or the Bytes builder, then read them back through a
 * CArchive in load mode over a QBuffer or file. They also check that each refusal carries the
 * cause the program relies on, that a failed load leaves no test object alive, how buffering
 * relates to the logical position, and what happens on close, on destruction and on a full device.
 * The runtime class registry that loading looks names up in is checked last.
 */
#include "ArchiveTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace nb;
using namespace nb::test;

namespace {

// After each test CTestObject::freeAll runs, so objects a test leaves behind cannot reach the live
// counts that later tests check.
class Archive : public ::testing::Test {
protected:
    void TearDown() override { CTestObject::freeAll(); }
};

// Turns hex text such as "fffeff" into its raw bytes, for comparing expected prefixes.
QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

// Each value takes exactly its type's width, lowest byte first: int16_t -2 is feff, and 1.5f has
// the IEEE bits 0x3FC00000, written as 0000c03f. The ten values total 42 bytes.
TEST_F(Archive, NumbersAreFixedWidthLittleEndian)
{
    const QByteArray bytes = storeBytes([](CArchive& ar) {
        ar << int8_t(-2) << uint8_t(0xAB) << int16_t(-2) << uint16_t(0x1234) << int32_t(-2)
           << uint32_t(0x12345678) << int64_t(-2) << uint64_t(0x0102030405060708ull) << 1.5f
           << -2.0;
    });
    EXPECT_EQ(bytes.toHex(), QByteArray("fe"
                                        "ab"
                                        "feff"
                                        "3412"
                                        "feffffff"
                                        "78563412"
                                        "feffffffffffffff"
                                        "0807060504030201"
                                        "0000c03f"
                                        "00000000000000c0"));

    // QBuffer needs a non-const array to point at, so the stored bytes are copied first.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    int8_t a;
    uint8_t b;
    int16_t c;
    uint16_t d;
    int32_t e;
    uint32_t f;
    int64_t g;
    uint64_t h;
    float i;
    double j;
    ar >> a >> b >> c >> d >> e >> f >> g >> h >> i >> j;
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(c, -2);
    EXPECT_EQ(d, 0x1234);
    EXPECT_EQ(e, -2);
    EXPECT_EQ(f, 0x12345678u);
    EXPECT_EQ(g, -2);
    EXPECT_EQ(h, 0x0102030405060708ull);
    EXPECT_EQ(i, 1.5f);
    EXPECT_EQ(j, -2.0);
    EXPECT_EQ(ar.BytesLeft(), 0);
    // Once the 42 bytes are used up, even a single further byte is refused with an exception
    // rather than read as garbage.
    EXPECT_THROW(ar >> a, CArchiveException);
}

// A length below 255 is one byte; 0xFF escapes to a 16-bit word up to 0xFFFD; word 0xFFFF escapes
// to a dword; word 0xFFFE after 0xFF marks a wide string, whose length then follows in the same
// forms.
TEST_F(Archive, StringLengthPrefixes)
{
    struct Case {
        QString text;
        const char* prefix; // hex
    };
    const QString omega(1, QChar(0x03A9));
    // Worked example: 0x12345 characters give ff, then ffff, then the dword 45230100. 0xFFFE
    // itself cannot be a word length because that word is the wide marker, so it also takes the
    // dword form.
    const Case cases[] = {
        {QString(), "00"},
        {QStringLiteral("ab"), "02"},
        {QString(254, u'a'), "fe"},
        {QString(255, u'a'), "ffff00"},
        {QString(0xFFFD, u'a'), "fffdff"},
        {QString(0xFFFE, u'a'), "fffffffeff0000"},
        {QString(0x12345, u'a'), "ffffff45230100"},
        // Outside Windows-1252: the wide marker, then the length in UTF-16 units.
        {omega, "fffeff01"},
        {QString(255, QChar(0x03A9)), "fffeffffff00"},
        {QString(0xFFFE, QChar(0x03A9)), "fffefffffffffeff0000"},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = storeBytes([&](CArchive& ar) { ar << c.text; });
        const QByteArray prefix = hex(c.prefix);
        EXPECT_TRUE(bytes.startsWith(prefix)) << c.prefix << " got " << bytes.left(8).toHex().constData();
        // After the prefix, a narrow text takes one byte per character and a wide one two bytes
        // per UTF-16 unit, so a 255-character Ω string is 6 + 510 bytes.
        const bool wide = prefix.startsWith(hex("fffeff"));
        EXPECT_EQ(bytes.size(), prefix.size() + c.text.size() * (wide ? 2 : 1)) << c.prefix;

        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        CArchive ar(&buffer, CArchive::load);
        EXPECT_EQ(ar.ReadString(), c.text) << c.prefix;
    }
    // The characters of a Windows-1252 text are its bytes.
    EXPECT_EQ(storeBytes([](CArchive& ar) { ar << QString::fromUtf8("ä€"); }).toHex(),
              QByteArray("02e480"));
    // Ω (U+03A9) has no Windows-1252 byte, so it is written as the wide marker, the length 1, then
    // the unit 0x03A9 as a903.
    EXPECT_EQ(storeBytes([&](CArchive& ar) { ar << omega; }).toHex(), QByteArray("fffeff01a903"));
}

// Counts up to 0xFFFE take one word; 0xFFFF is the escape, so 0xFFFF itself needs ffff plus the
// dword ffff0000.
TEST_F(Archive, CountForms)
{
    struct Case {
        uint64_t count;
        const char* bytes;
    };
    for (const Case& c : {Case{0, "0000"}, Case{0xFFFE, "feff"}, Case{0xFFFF, "ffffffff0000"},
                          Case{0x12345678, "ffff78563412"}}) {
        QByteArray bytes = storeBytes([&](CArchive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(bytes.toHex(), QByteArray(c.bytes));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        CArchive ar(&buffer, CArchive::load);
        EXPECT_EQ(ar.ReadCount(0), c.count);
    }
}

// Hand-made contents that must be refused, with the cause the program's message depends on.
TEST_F(Archive, BadContentsAreRefusedWithTheirCause)
{
    using C = CArchiveException;
    // A complete CTestNode header at schema 3: the new-class record, name "n" and the dword value
    // 0. The cases below append the child reference and the children count. Indexes start at 1:
    // class record 1, node 2.
    auto node = [](Bytes b) { return b.newClass("CTestNode", 3).str("n").dw(0); };
    struct Case {
        const char* what;
        QByteArray bytes;
        int cause;
        const CRuntimeClass* expected = nullptr;
    };
    // A new-class record is the word 0xFFFF, the schema word, the name length word and the name,
    // so names of 0 or 65 bytes are refused. References are a plain index for objects, 0x8000 plus
    // index for classes, and 0x7FFF followed by a dword for big indexes. With node(), index 1 is
    // the class and 2 the node, which is why w(1) and w(0x8002) point at the wrong kind.
    const Case cases[] = {
        {"empty file", QByteArray(), C::endOfFile},
        {"unknown class", Bytes().newClass("CNoSuchClass", 0), C::badClass},
        {"class that cannot be created", Bytes().newClass("CTestAbstract", 0xFFFF), C::badClass},
        {"runtime class not stored", Bytes().newClass("CTestObject", 0), C::badClass},
        {"empty class name", Bytes().w(0xFFFF).w(0).w(0), C::badClass},
        {"class name too long", Bytes().w(0xFFFF).w(0).w(65).raw(QByteArray(65, 'C')), C::badClass},
        {"class name beyond the end", Bytes().w(0xFFFF).w(0).w(20).raw("CTest"), C::endOfFile},
        {"other class than expected", Bytes().newClass("CTestLeaf", 1).w(7), C::badClass,
         NB_RUNTIME_CLASS(CTestNode)},
        {"other schema, not versionable", Bytes().newClass("CTestLeaf", 2).w(7), C::badSchema},
        {"object reference to nothing", Bytes().w(5), C::badIndex},
        {"class reference to nothing", Bytes().w(0x8001), C::badIndex},
        {"big reference to nothing", Bytes().w(0x7FFF).dw(0x12345), C::badIndex},
        {"big class reference to nothing", Bytes().w(0x7FFF).dw(0xFFFFFFFF), C::badIndex},
        {"object reference to a class", node(Bytes()).w(1).w(0), C::badIndex},
        {"class reference to an object", node(Bytes()).w(0x8002), C::badIndex},
        {"object reference to itself while loading", node(Bytes()).w(2).w(0), C::none},
        {"count beyond the end", node(Bytes()).w(0).w(0xFFFF).dw(0x10000000), C::endOfFile},
        {"string beyond the end", Bytes().newClass("CTestNode", 3).b(0xFF).w(0xFFFF).dw(0x7FFFFFFF),
         C::endOfFile},
        {"wide string beyond the end",
         Bytes().newClass("CTestNode", 3).b(0xFF).w(0xFFFE).b(0xFF).w(0x0100).w(0x41),
         C::endOfFile},
        {"64-bit string length", Bytes().newClass("CTestNode", 3).b(0xFF).w(0xFFFF).dw(0xFFFFFFFF)
                                     .dw(0xFFFFFFFF).dw(0x7FFFFFFF),
         C::endOfFile},
    };
    for (const Case& c : cases) {
        if (c.cause == C::none) {
            // A node whose child is the node itself: legal, the reference is resolved.
            auto* n = dynamic_cast<CTestNode*>(loadObject(c.bytes, c.expected));
            ASSERT_NE(n, nullptr) << c.what;
            EXPECT_EQ(n->child, n) << c.what;
        } else {
            try {
                loadObject(c.bytes, c.expected);
                ADD_FAILURE() << c.what << ": loaded";
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.Cause(), c.cause) << c.what;
                // Every cause in this table counts as damaged contents to IsBadFormat, end of file
                // included.
                EXPECT_TRUE(e.IsBadFormat()) << c.what;
            }
        }
        CTestObject::freeAll();
        EXPECT_EQ(CTestObject::liveCount(), 0u) << c.what;
    }
}

// The leaf takes index 2 (its class takes 1), so w(2) is a back-reference to it. The expected
// class is checked on such references too, not only when a new object is created.
TEST_F(Archive, BackReferenceOfTheWrongClassIsRefused)
{
    QByteArray bytes = Bytes().newClass("CTestLeaf", 1).w(7).w(2);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    CTestLeaf* leaf = ar.ReadObjectAs<CTestLeaf>();
    ASSERT_NE(leaf, nullptr);
    try {
        ar.ReadObjectAs<CTestNode>();
        FAIL() << "a leaf was taken for a node";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.Cause(), CArchiveException::badClass);
    }
}

// A versionable class loads an object whose stored schema differs from the current one, and the
// object can read that schema back (loadedSchema).
TEST_F(Archive, VersionableClassReadsAnOlderSchema)
{
    // Schema 2 of the node has no value field.
    auto* n = dynamic_cast<CTestNode*>(
        loadObject(Bytes().newClass("CTestNode", 2).str("old").w(0).w(0)));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->loadedSchema, 2);
    EXPECT_EQ(n->name, "old");
    EXPECT_EQ(n->value, 0);

    // Each object loads with the schema of its own class record: a second record of the same
    // class may state another schema; a class reference repeats the schema of its record.
    QByteArray bytes = Bytes()
                           .newClass("CTestNode", 2)
                           .str("outer")
                           .newClass("CTestNode", 3)
                           .str("inner")
                           .dw(9)
                           .w(0x8001) // class 1, schema 2
                           .str("third")
                           .w(0)
                           .w(0)
                           .w(0)
                           .w(0);
    // Index trace: class 1 (schema 2), outer 2, class 3 (schema 3), inner 4, third 5 through class
    // reference 1. The four trailing zeros are third's child and children count, then inner's and
    // outer's children counts.
    auto* outer = dynamic_cast<CTestNode*>(loadObject(bytes));
    ASSERT_NE(outer, nullptr);
    auto* inner = dynamic_cast<CTestNode*>(outer->child);
    ASSERT_NE(inner, nullptr);
    auto* third = dynamic_cast<CTestNode*>(inner->child);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(outer->loadedSchema, 2);
    EXPECT_EQ(inner->loadedSchema, 3);
    EXPECT_EQ(inner->value, 9);
    EXPECT_EQ(third->loadedSchema, 2);
    EXPECT_EQ(third->name, "third");
}

// The failing object would take index 2 after class 1. Once it has thrown, it is deleted and index
// 2 no longer resolves, so the w(2) that follows fails with badIndex rather than yielding a
// dangling pointer.
TEST_F(Archive, FailedObjectIsDeletedAndNotReferencedAgain)
{
    QByteArray bytes = Bytes().newClass("CTestFailing", 0).b(1).w(2);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    EXPECT_THROW(ar.ReadObject(nullptr), CArchiveException);
    EXPECT_EQ(CTestObject::liveCount(), 0u);
    try {
        ar.ReadObject(nullptr);
        FAIL() << "a reference to the failed object was resolved";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.Cause(), CArchiveException::badIndex);
    }
}

TEST_F(Archive, AFailedLoadLeavesNoObjectBehind)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        // A node whose child and first list entry load, then a failing entry: nobody owns the
        // two that loaded.
        {"objects that nobody owns",
         Bytes().newClass("CTestNode", 3).str("a").dw(0).newClass("CTestLeaf", 1).w(5).w(2)
             .w(0x8003).w(6).newClass("CTestFailing", 0).b(1)},
        // The node's child is an owner that takes the node over while the node still loads;
        // the node then fails: the owner goes, and the node with it, once.
        {"an owner adopting the failing object",
         Bytes().newClass("CTestNode", 3).str("x").dw(0).newClass("CTestOwner", 0).w(1).w(2)
             .w(1).newClass("CTestFailing", 0).b(1)},
        // An owner that loads, with a failure further on: what it owns goes with it.
        {"owned objects go with their owner",
         Bytes().newClass("CTestOwner", 0).w(2).newClass("CTestLeaf", 1).w(1).newClass("CTestFailing", 0).b(1)},
    };
    // In the first case the two leaves, objects 4 and 5, are referenced only by the unfinished
    // node; the archive must release them itself.
    for (const Case& c : cases) {
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        CArchive ar(&buffer, CArchive::load);
        EXPECT_THROW(ar.ReadObject(nullptr), CArchiveException) << c.what;
        // The live count is zero before freeAll runs here, so the archive released these objects
        // itself when the load threw.
        EXPECT_EQ(CTestObject::liveCount(), 0u) << c.what;
        CTestObject::freeAll();
    }
}

TEST_F(Archive, ASuccessfulLoadKeepsEveryObject)
{
    // Whatever a load made stays for its owners and the caller when nothing failed.
    QByteArray bytes = Bytes().newClass("CTestNode", 3).str("a").dw(0).newClass("CTestLeaf", 1).w(5).w(1)
                           .newClass("CTestTiny", 0);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    // The node, its leaf child and the tiny entry in its list make the three live objects.
    auto* node = dynamic_cast<CTestNode*>(ar.ReadObject(nullptr));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(CTestObject::liveCount(), 3u);
    ASSERT_EQ(node->children.size(), 1u);
    EXPECT_NE(node->children[0], nullptr);
}

// Storing numbers objects and classes in the order it first meets them: node class 1, root 2, leaf
// class 3, a 4, b 5. Later meetings, including the root inside its own list, become short
// references.
TEST_F(Archive, StoringWritesClassRecordsOnceAndReferencesAfterwards)
{
    CTestNode root;
    root.name = QStringLiteral("r");
    CTestLeaf a, b;
    a.value = 1;
    b.value = 2;
    root.child = &a;
    root.children = {&b, &a, nullptr, &root};
    const QByteArray bytes = storeObject(&root);
    const QByteArray expected = Bytes()
                                    .newClass("CTestNode", 3)
                                    .str("r")
                                    .dw(0)
                                    .newClass("CTestLeaf", 1)
                                    .w(1)   // a: class 3, object 4
                                    .w(4)   // children: 4 items
                                    .w(0x8003)
                                    .w(2)   // b: object 5
                                    .w(4)   // a again
                                    .w(0)   // null
                                    .w(2);  // the root itself
    EXPECT_EQ(bytes.toHex(), expected.toHex());
}

// What a file holds is told by the class of its first object, as the archive stores it.
TEST_F(Archive, TheFirstNewClassOfAFileIsNamed)
{
    CTestNode root;
    // NewClassNameAt reads the name of the new-class record at the start of the bytes; for the
    // cases below it returns an empty name instead of throwing.
    EXPECT_EQ(CArchive::NewClassNameAt(storeObject(&root)), QByteArray("CTestNode"));
    const struct {
        const char* name;
        QByteArray bytes;
    } refused[] = {
        {"empty", QByteArray()},
        {"shorter than its name", QByteArray(Bytes().newClass("CTestNode", 3)).left(10)},
        {"a reference, not a new class", QByteArray(Bytes().w(0x8001))},
        {"a name of no length", QByteArray(Bytes().w(0xFFFF).w(1).w(0))},
        {"a name longer than a class name can be", QByteArray(Bytes().w(0xFFFF).w(1).w(65)) + QByteArray(65, 'C')},
    };
    // The "shorter" case keeps 10 of the record's 15 bytes: 6 of header and only 4 of the 9-byte
    // name.
    for (const auto& c : refused)
        EXPECT_TRUE(CArchive::NewClassNameAt(c.bytes).isEmpty()) << c.name;
}

TEST_F(Archive, ObjectsThatCannotBeStoredAreRefused)
{
    // CTestAbstract cannot be created, so storing it is refused as well, since it could never be
    // loaded again.
    CTestAbstract notSerial;
    try {
        storeObject(&notSerial);
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.Cause(), CArchiveException::badClass);
    }
}

// The buffer is opened read-write so that both constructors accept it; the archive's own direction
// is what refuses the wrong operation.
TEST_F(Archive, WrongDirectionIsRefused)
{
    QByteArray bytes("\x01\x02", 2);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    {
        CArchive ar(&buffer, CArchive::load);
        try {
            ar << uint8_t(1);
            FAIL();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.Cause(), CArchiveException::readOnly);
        }
        EXPECT_THROW(ar.WriteObject(nullptr), CArchiveException);
    }
    {
        CArchive ar(&buffer, CArchive::store);
        uint8_t b;
        try {
            ar >> b;
            FAIL();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.Cause(), CArchiveException::writeOnly);
        }
        EXPECT_THROW(ar.Skip(1), CArchiveException);
        // After Close the archive accepts no more writes.
        ar.Close();
        EXPECT_THROW(ar << uint8_t(1), CArchiveException);
    }
}

// The logical position and Skip as the recording reader uses them.
TEST_F(Archive, PositionAndSkipFollowTheLogicalPosition)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    QByteArray content(10000, Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i)
        content[i] = char((i * 7 + i / 256) & 0xFF);
    file.write(content);
    file.seek(0);

    CArchive ar(&file, CArchive::load);
    uint8_t first = 0;
    ar >> first;
    EXPECT_EQ(ar.GetPosition(), 1);
    // The first one-byte read pulls a whole 4096-byte buffer from the file, yet GetPosition and
    // BytesLeft count only what the caller consumed.
    EXPECT_EQ(file.pos(), 4096); // read ahead by one buffer
    QByteArray taken(3999, Qt::Uninitialized);
    ar.ReadExactly(taken.data(), taken.size());
    EXPECT_EQ(ar.GetPosition(), 4000);
    EXPECT_EQ(ar.BytesLeft(), 6000);

    ar.Skip(100);
    EXPECT_EQ(ar.GetPosition(), 4100);
    uint8_t next = 0;
    ar >> next;
    EXPECT_EQ(next, uint8_t(content[4100]));

    // Skipping beyond the end fails and leaves the position alone.
    try {
        // After the byte at 4100, position 4101 leaves 5899 bytes, so 5900 is one too many; the
        // exception names the file.
        ar.Skip(5900);
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.Cause(), CArchiveException::endOfFile);
        EXPECT_EQ(e.FileName(), file.fileName());
    }
    EXPECT_EQ(ar.GetPosition(), 4101);
    ar.Skip(5899);
    EXPECT_EQ(ar.BytesLeft(), 0);
    uint8_t none = 0;
    EXPECT_EQ(ar.Read(&none, 1), 0);

    // Closing a loading archive puts the file where loading stopped, so that the next archive
    // on the same file goes on from there.
    CArchive again(&file, CArchive::load);
    again.Skip(0);
    file.seek(0);
    // Close moves the file back from the buffered read-ahead to the logical position, here 50
    // skipped plus 1 read.
    CArchive third(&file, CArchive::load);
    third.Skip(50);
    uint8_t x;
    third >> x;
    third.Close();
    EXPECT_EQ(file.pos(), 51);
}

TEST_F(Archive, RecordsReadOneArchiveAfterAnother)
{
    // Records written by separate archives, read back by separate archives on one file.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // Each leaf record is the 15-byte class record plus a 2-byte value. Each store archive has its
    // own index table, so each record carries its class again.
    for (int i = 0; i < 3; ++i) {
        CTestLeaf leaf;
        leaf.value = int16_t(10 + i);
        CArchive ar(&file, CArchive::store);
        ar.WriteObject(&leaf);
        ar.Close();
    }
    file.seek(0);
    // Each load archive starts at the file's current position, and Close leaves the file just past
    // its record for the next one. atEnd shows the three reads used exactly the stored bytes.
    for (int i = 0; i < 3; ++i) {
        CArchive ar(&file, CArchive::load);
        auto* leaf = ar.ReadObjectAs<CTestLeaf>();
        ar.Close();
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->value, 10 + i);
    }
    EXPECT_TRUE(file.atEnd());
}

TEST_F(Archive, StoringPositionCountsBufferedBytes)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar << uint32_t(1) << uint16_t(2);
    EXPECT_EQ(ar.GetPosition(), 6);
    // The six bytes are still in the archive's buffer, yet they already count toward the position.
    EXPECT_TRUE(bytes.isEmpty());
    // Blocks larger than the buffer and writes across its end keep their order.
    QByteArray block(9000, 'b');
    ar.Write(block.constData(), block.size());
    for (int i = 0; i < 3000; ++i)
        ar << uint16_t(i);
    // 6 bytes, plus the 9000-byte block larger than the buffer, plus 3000 two-byte words, give
    // 15006.
    EXPECT_EQ(ar.GetPosition(), 6 + 9000 + 6000);
    ar.Close();
    ASSERT_EQ(bytes.size(), 15006);
    EXPECT_EQ(bytes.mid(6, 9000), block);
    // The last word, 2999 = 0x0BB7, lands as b7 0b at the very end, so the order survived the
    // block and the buffer's end.
    EXPECT_EQ(uint8_t(bytes[15004]), 2999 & 0xFF);
    EXPECT_EQ(uint8_t(bytes[15005]), 2999 >> 8);
}

TEST_F(Archive, DestructorFlushesUnlessToldNotTo)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        CArchive ar(&buffer, CArchive::store);
        ar << uint16_t(0x4142);
    }
    // 0x4142 is stored as 42 41, the text "BA", written by the destructor because nothing closed
    // the archive.
    EXPECT_EQ(bytes, QByteArray("BA"));
    {
        CArchive ar(&buffer, CArchive::store | CArchive::bNoFlushOnDelete);
        // With bNoFlushOnDelete the destructor discards the buffer, so the bytes stay "BA".
        ar << uint16_t(0x4142);
    }
    EXPECT_EQ(bytes, QByteArray("BA"));
    // Nor while an exception leaves the scope that wrote half a file.
    try {
        CArchive ar(&buffer, CArchive::store);
        ar << uint16_t(0x4142);
        // The archive is destroyed during unwinding, and the buffered bytes are dropped rather
        // than appended.
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(bytes, QByteArray("BA"));
}

TEST_F(Archive, CloseReportsAFullDisk)
{
    // Writes to /dev/full fail with no space left, which Close must surface as diskFull rather
    // than drop with the buffer. Where that device is missing, the test is skipped.
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly))
        GTEST_SKIP() << "no /dev/full";
    CArchive ar(&full, CArchive::store);
    ar << QStringLiteral("data that cannot be written");
    try {
        ar.Close();
        FAIL() << "a failed write was reported as success";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.Cause(), CFileException::diskFull);
        EXPECT_EQ(e.FileName(), QStringLiteral("/dev/full"));
    }
    // Even a failed Close detaches the file, so the second Close does nothing.
    EXPECT_EQ(ar.GetFile(), nullptr);
    ar.Close(); // closed already: nothing more happens
}

TEST_F(Archive, LoadingNeedsAReadableFileWithASize)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Each constructor throws: a device that is not open, a null file, and a read-only device for
    // storing.
    EXPECT_THROW(CArchive(&buffer, CArchive::load), CArchiveException); // not open
    EXPECT_THROW(CArchive(nullptr, CArchive::store), CArchiveException);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_THROW(CArchive(&buffer, CArchive::store), CArchiveException);
}

TEST_F(Archive, ExceptionsNameTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.std"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes().newClass("CUnknown", 0));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    CArchive ar(&file, CArchive::load);
    // The path comes from the QFile, and the exception carries it both as FileName and inside
    // Description.
    EXPECT_EQ(ar.GetFilePath(), path);
    try {
        ar.ReadObject(nullptr);
        FAIL();
    } catch (const CException& e) {
        auto* archiveError = dynamic_cast<const CArchiveException*>(&e);
        ASSERT_NE(archiveError, nullptr);
        EXPECT_EQ(archiveError->FileName(), path);
        EXPECT_TRUE(archiveError->Description().contains(path));
        QString message;
        // GetErrorMessage gives no text for this exception, so the program words its prompt from
        // Cause.
        EXPECT_FALSE(e.GetErrorMessage(message)); // the program picks its prompt by the cause
    }
}

TEST(RuntimeClass, RegistryAndDerivation)
{
    EXPECT_EQ(CRuntimeClass::FromName("CTestNode"), NB_RUNTIME_CLASS(CTestNode));
    // Lookup is case-sensitive, so "ctestnode" finds nothing.
    EXPECT_EQ(CRuntimeClass::FromName("ctestnode"), nullptr); // names are exact
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);

    EXPECT_TRUE(NB_RUNTIME_CLASS(CTestNode)->IsDerivedFrom(NB_RUNTIME_CLASS(CTestObject)));
    EXPECT_TRUE(NB_RUNTIME_CLASS(CTestNode)->IsDerivedFrom(CObject::StaticRuntimeClass()));
    EXPECT_FALSE(NB_RUNTIME_CLASS(CTestNode)->IsDerivedFrom(NB_RUNTIME_CLASS(CTestLeaf)));
    EXPECT_TRUE(NB_RUNTIME_CLASS(CTestNode)->IsVersionable());
    EXPECT_EQ(NB_RUNTIME_CLASS(CTestNode)->FileSchema(), 3);
    EXPECT_FALSE(NB_RUNTIME_CLASS(CTestAbstract)->CanCreate());

    // Registering again is harmless; another class under a taken name is refused.
    EXPECT_TRUE(CRuntimeClass::Register(NB_RUNTIME_CLASS(CTestNode)));
    // A distinct class object under a registered name is rejected, and the name keeps mapping to
    // the first registration.
    static const CRuntimeClass impostor{"CTestNode", 0, nullptr, nullptr};
    EXPECT_FALSE(CRuntimeClass::Register(&impostor));
    EXPECT_EQ(CRuntimeClass::FromName("CTestNode"), NB_RUNTIME_CLASS(CTestNode));

    CTestLeaf leaf;
    EXPECT_TRUE(leaf.IsKindOf(NB_RUNTIME_CLASS(CTestObject)));
    EXPECT_FALSE(leaf.IsKindOf(NB_RUNTIME_CLASS(CTestNode)));
    EXPECT_STREQ(leaf.GetRuntimeClass()->ClassName(), "CTestLeaf");
}

} // namespace

/*
 * Tests CRegistryKey and the free registry helpers against the layered store that
 * RegistryTestFolder provides. Each test builds a key under kProduct and drives it through the
 * Get/Set and Query/Set calls. It then checks the result both through the key itself and through
 * RegistryStore::keyExists or the layer files. Areas covered are key creation, deletion through
 * null arguments, typed reads, string and word maps, archived objects, system-layer lookup,
 * enumeration and the error box, which is caught by a RecordingMessageService.
 */
#include "RegistryKey.h"

#include "MessageService.h"
#include "RegistryError.h"
#include "RegistryTestFolder.h"
#include "RecordingMessageService.h"

#include <gtest/gtest.h>

using namespace nb;
using nb::test::RegistryTestFolder;

namespace {

// Every test works below this path; the backslashes separate key levels, as in every subkey
// argument below.
const QString kProduct = QStringLiteral("Software\\Firm\\Suite");

// Each test gets its own m_folder, built before the body and destroyed after it; the tests reach
// the layers themselves only through RegistryTestFolder's static seed and file calls.
class RegistryKeyTest : public ::testing::Test {
protected:
    RegistryTestFolder m_folder;
};

} // namespace

TEST_F(RegistryKeyTest, OpensOrCreatesItsKey)
{
    // The key must not exist yet, so the true result on the next lines comes from the constructor
    // creating it.
    EXPECT_FALSE(RegistryStore::keyExists(HKEY_LOCAL_MACHINE, kProduct));
    CRegistryKey key(kProduct, HKEY_LOCAL_MACHINE, KEY_READ);
    EXPECT_TRUE(key.IsOpen());
    EXPECT_TRUE(RegistryStore::keyExists(HKEY_LOCAL_MACHINE, kProduct));
    // Made with read rights asked for, it can still be read and written.
    EXPECT_TRUE(key.SetDWord("", "LogLevel", 3));
    EXPECT_EQ(key.GetDWord("", "LogLevel", 0), 3u);
    key.Close();
    EXPECT_FALSE(key.IsOpen());
    // After Close, reads answer the caller's default (9 here), not the 3 stored before.
    EXPECT_EQ(key.GetDWord("", "LogLevel", 9), 9u);
    EXPECT_FALSE(key.SetDWord("", "LogLevel", 4));
}

TEST_F(RegistryKeyTest, AKeyThatCannotBeMadeFailsEverything)
{
    // The newline makes the name one that cannot be created, so the key never opens.
    CRegistryKey key("Software\\Bad\nName");
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(key.GetString("", "x", "def"), QString("def"));
    EXPECT_EQ(key.GetString("Sub", "x", "def"), QString("def"));
    EXPECT_FALSE(key.SetString("", "x", "y"));
    std::map<QString, QString> map;
    EXPECT_EQ(key.GetStringMap("", map), 0);
    EXPECT_FALSE(key.SetStringMap("Environment", {{"DL_PATH", "/dl"}}));
    EXPECT_FALSE(key.SetWordMap("Ids", {}));
    EXPECT_FALSE(key.SetValue("x", 1u));
    // The failed calls leave ERROR_INVALID_HANDLE as the last result.
    EXPECT_EQ(key.LastResult(), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryKeyTest, ReadingOnAMissingSubkeyCreatesItAndAnswersTheDefault)
{
    CRegistryKey key(kProduct);
    EXPECT_EQ(key.GetString("DL\\Value3", "Color", "none"), QString("none"));
    EXPECT_EQ(key.GetDWord("DL\\Value3", "Thickness", 1), 1u);
    // The two reads above created the whole path DL\Value3 as a side effect.
    EXPECT_TRUE(RegistryStore::keyExists(HKEY_LOCAL_MACHINE, kProduct + "\\DL\\Value3"));
}

TEST_F(RegistryKeyTest, NullNamesDeleteTheSubkeyNullDataTheValue)
{
    CRegistryKey key(kProduct);
    // Two raw bytes, used as binary data that each case writes and then tries to read back.
    const QByteArray bytes("\x01\x02", 2);
    struct Case {
        const char* what;
        bool deletesKey;
        std::function<bool()> call;
    } cases[] = {
        {"SetString null text", false, [&] { return key.SetString("Sub", "a", QString()); }},
        {"SetBinary null data", false, [&] { return key.SetBinary("Sub", "a", nullptr); }},
        {"SetString null name", true, [&] { return key.SetString("Sub", QString(), "x"); }},
        {"SetBinary null name", true, [&] { return key.SetBinary("Sub", QString(), &bytes); }},
    };
    // Each case first rebuilds Sub with values a and b and a child key Deeper, so it starts from
    // the same state whatever the case before it deleted.
    for (const Case& c : cases) {
        ASSERT_TRUE(key.SetString("Sub", "a", "1"));
        ASSERT_TRUE(key.SetBinary("Sub", "b", &bytes));
        ASSERT_TRUE(key.SetString("Sub\\Deeper", "c", "3"));
        EXPECT_TRUE(c.call()) << c.what;
        // A null value name removes Sub together with its child Deeper; null text or null data
        // removes only value a.
        EXPECT_EQ(RegistryStore::keyExists(HKEY_LOCAL_MACHINE, kProduct + "\\Sub"), !c.deletesKey) << c.what;
        EXPECT_EQ(RegistryStore::keyExists(HKEY_LOCAL_MACHINE, kProduct + "\\Sub\\Deeper"), !c.deletesKey) << c.what;
        EXPECT_EQ(key.GetString("Sub", "a", "gone"), QString("gone")) << c.what;
        QByteArray b;
        // Value b survives when only a was deleted, and is gone with the subkey otherwise.
        EXPECT_EQ(key.GetBinary("Sub", "b", b), !c.deletesKey) << c.what;
        // Deletes Sub between cases, by the same null-name rule the cases test.
        key.SetString("Sub", QString(), QString());
    }
    // The empty string is a value like any other.
    EXPECT_TRUE(key.SetString("", "Empty", ""));
    // Unlike a null QString, "" is stored and read back as "", not as the default.
    EXPECT_EQ(key.GetString("", "Empty", "def"), QString(""));
}

TEST_F(RegistryKeyTest, TypedReadsAnswerTheDefaultForOtherTypes)
{
    const QString k = kProduct;
    // All values are seeded into the user layer with explicit registry types, so the reads below
    // see a type the Set calls would not write by themselves.
    RegistryTestFolder::seed(RegLayer::User, k, RegValue::fromDWord("Dword", 0x1234));
    RegistryTestFolder::seed(RegLayer::User, k, RegValue::fromString("Short", "ab"));
    RegistryTestFolder::seed(RegLayer::User, k, RegValue::fromString("Long", "a longer text"));
    RegistryTestFolder::seed(RegLayer::User, k, RegValue::fromString("Expand", "%APP%", REG_EXPAND_SZ));
    RegistryTestFolder::seed(RegLayer::User, k, RegValue::fromBinary("Bin2", QByteArray("\x34\x12", 2)));
    RegistryTestFolder::seed(RegLayer::User, k, RegValue::fromBinary("Bin5", QByteArray("abcde", 5)));
    RegistryTestFolder::seed(RegLayer::User, k, RegValue::fromBinary("BinText", QByteArray("Gr\xF6\xDF" "e\0x", 7)));
    RegistryTestFolder::seed(RegLayer::User, k, RegValue::fromBinary("Qword", QByteArray(8, '\1'), REG_QWORD));
    CRegistryKey key(k);
    struct Case {
        const char* name;
        quint32 dword;
        const char* text;
    } cases[] = {
        {"Dword", 0x1234, "<default>"},
        {"Short", 77, "ab"}, // a string never reads as a number, however short
        {"Long", 77, "a longer text"},
        {"Expand", 77, "%APP%"},
        {"Bin2", 0x1234, "4\x12"},
        {"Bin5", 77, "abcde"},
        {"BinText", 77, "Größe"},
        {"Qword", 77, "<default>"},
        {"Missing", 77, "<default>"},
    };
    // A number is read only from a DWORD or from a binary value small enough to fit one: the two
    // bytes of Bin2 give 0x1234, while the five bytes of Bin5 give the default 77. Text is read
    // from strings and binary data but not from DWORD or QWORD. BinText stops at its zero byte.
    for (const Case& c : cases) {
        EXPECT_EQ(key.GetDWord("", c.name, 77), c.dword) << c.name;
        EXPECT_EQ(key.GetString("", c.name, "<default>"), QString::fromUtf8(c.text)) << c.name;
    }
    QByteArray data;
    EXPECT_TRUE(key.GetBinary("", "Bin5", data));
    EXPECT_EQ(data, QByteArray("abcde"));
    // A string read as binary yields its bytes with the terminating zero: "ab" gives three bytes.
    EXPECT_TRUE(key.GetBinary("", "Short", data));
    EXPECT_EQ(data, QByteArray("ab\0", 3));
    EXPECT_FALSE(key.GetBinary("", "Missing", data));
    // A failed binary read empties the buffer rather than keeping the earlier "ab\0".
    EXPECT_TRUE(data.isEmpty());
}

TEST_F(RegistryKeyTest, StringMapsReplaceTheSubkeyAndSkipWhatDoesNotFit)
{
    CRegistryKey key(kProduct);
    // The second SetStringMap on the same subkey drops OLD and also the child key Below.
    key.SetStringMap("Environment", {{"DL_PATH", "/dl"}, {"STD_PATH", "/std"}, {"OLD", "/old"}});
    key.SetString("Environment\\Below", "x", "y");
    key.SetStringMap("Environment", {{"DL_PATH", "/dl2"}, {"LNG_PATH", "/lng"}});
    std::map<QString, QString> map{{"kept", "from before"}};
    // GetStringMap adds to the map rather than clearing it, and the 3 it returns includes the
    // entry "kept" that was there before.
    EXPECT_EQ(key.GetStringMap("Environment", map), 3);
    EXPECT_EQ(map, (std::map<QString, QString>{{"DL_PATH", "/dl2"}, {"LNG_PATH", "/lng"}, {"kept", "from before"}}));
    EXPECT_FALSE(RegistryStore::keyExists(HKEY_LOCAL_MACHINE, kProduct + "\\Environment\\Below"));

    // Names and data are taken up to 259 bytes (260 with the terminating zero), strings only.
    key.SetString("Limits", QString(259, 'n'), "name fits");
    key.SetString("Limits", QString(260, 'm'), "name too long");
    key.SetString("Limits", "DataFits", QString(259, 'd'));
    key.SetString("Limits", "DataTooLong", QString(260, 'd'));
    // 258 characters plus "ä" make 259 bytes when "ä" is one byte, so this data still fits.
    key.SetString("Limits", "Umlaut", QString(258, 'd') + QString::fromUtf8("ä")); // one byte in Windows-1252
    key.SetDWord("Limits", "Number", 1);
    std::map<QString, QString> limits;
    key.GetStringMap("Limits", limits);
    QStringList names;
    for (const auto& [name, value] : limits)
        names << (name.size() > 20 ? QStringLiteral("<%1>").arg(name.size()) : name);
    // The map is ordered by QString comparison, so the 259-character name of lowercase 'n' sorts
    // after "Umlaut". The 260-byte name and data are skipped, and so is the DWORD.
    EXPECT_EQ(names, (QStringList{"DataFits", "Umlaut", "<259>"}));
}

TEST_F(RegistryKeyTest, WordMapsByNumber)
{
    CRegistryKey key(kProduct);
    // 0x12345 does not fit 16 bits, and the read-back 0x2345 keeps only the low 16.
    key.SetDWord("Ids", "12", 0x12345);
    key.SetDWord("Ids", "x7", 5);
    key.SetString("Ids", "99", "text");
    std::map<quint16, quint16> map;
    // "x7" comes back under number 0 and the string value "99" is skipped, so two entries are
    // read.
    EXPECT_EQ(key.GetWordMap("Ids", map), 2);
    EXPECT_EQ(map, (std::map<quint16, quint16>{{0, 5}, {12, 0x2345}}));
    key.SetWordMap("Ids", {{1, 10}, {65535, 20}});
    map.clear();
    key.GetWordMap("Ids", map);
    EXPECT_EQ(map, (std::map<quint16, quint16>{{1, 10}, {65535, 20}}));
    // SetWordMap writes each number as a DWORD named by its decimal text, here "65535".
    EXPECT_EQ(key.GetDWord("Ids", "65535", 0), 20u);
}

TEST_F(RegistryKeyTest, PlainValuesRecordResultTypeAndSize)
{
    CRegistryKey key(kProduct);
    EXPECT_TRUE(key.SetValue("Count", 26u));
    EXPECT_EQ(key.LastType(), REG_DWORD);
    EXPECT_EQ(key.LastSize(), 4u);
    EXPECT_TRUE(key.SetValue("Name", QString::fromUtf8("Größe")));
    EXPECT_EQ(key.LastType(), REG_SZ);
    // "Größe" is five characters plus the terminator, six bytes, so each character took one byte.
    EXPECT_EQ(key.LastSize(), 6u);

    quint32 n = 0;
    // The lowercase "count" finds "Count".
    EXPECT_TRUE(key.QueryValue("count", n));
    EXPECT_EQ(n, 26u);
    n = 5;
    // A failed typed query leaves n at 5.
    EXPECT_FALSE(key.QueryValue("Name", n));
    EXPECT_EQ(key.LastResult(), ERROR_INVALID_DATA);
    EXPECT_EQ(n, 5u);

    QString text;
    key.SetValue("Fits", QString(199, 'a'));
    key.SetValue("TooLong", QString(200, 'a'));
    EXPECT_TRUE(key.QueryValue("Fits", text));
    // 199 characters plus the terminator give a size of 200. At 200 characters the read fails with
    // ERROR_MORE_DATA and text keeps the 199 characters read before.
    EXPECT_EQ(key.LastSize(), 200u);
    EXPECT_FALSE(key.QueryValue("TooLong", text));
    EXPECT_EQ(key.LastResult(), ERROR_MORE_DATA);
    EXPECT_EQ(text, QString(199, 'a'));
    EXPECT_FALSE(key.QueryValue("Missing", text));
    EXPECT_EQ(key.LastResult(), ERROR_FILE_NOT_FOUND);

    EXPECT_TRUE(key.DeleteValue("Fits"));
    EXPECT_FALSE(key.DeleteValue("Fits"));
    EXPECT_EQ(key.LastResult(), ERROR_FILE_NOT_FOUND);
    key.SetString("Sub\\Deeper", "x", "y");
    // DeleteSubkey also removes the child key Deeper that was written below Sub.
    EXPECT_TRUE(key.DeleteSubkey("Sub"));
    EXPECT_FALSE(RegistryStore::keyExists(HKEY_LOCAL_MACHINE, kProduct + "\\Sub"));
}

TEST_F(RegistryKeyTest, ObjectsAreKeptInTheirArchiveForm)
{
    CRegistryKey key(kProduct);
    QByteArray raw;

    // String lists are stored as one REG_BINARY value in archive form, and the next lines pin down
    // its exact bytes.
    ASSERT_TRUE(key.SetStringList("Recent", {"ab", QString::fromUtf8("Ä")}));
    key.GetBinary("", "Recent", raw);
    EXPECT_EQ(raw, QByteArray("\x02\x00" "\x02" "ab" "\x01\xC4", 7));
    EXPECT_EQ(key.LastType(), REG_BINARY);
    QStringList list{"old"};
    // A successful query replaces the list's contents, so "old" is gone.
    ASSERT_TRUE(key.QueryStringList("Recent", list));
    EXPECT_EQ(list, (QStringList{"ab", QString::fromUtf8("Ä")}));

    // 0x10203 is stored in four little-endian bytes after the count.
    ASSERT_TRUE(key.SetDWordArray("Widths", {10, 0x10203}));
    key.GetBinary("", "Widths", raw);
    EXPECT_EQ(raw, QByteArray("\x02\x00" "\x0A\x00\x00\x00" "\x03\x02\x01\x00", 10));

    // A read array keeps its size: padded with zeros, or cut.
    struct Case {
        size_t before;
        std::vector<quint32> after;
    } cases[] = {{0, {}}, {1, {10}}, {2, {10, 0x10203}}, {4, {10, 0x10203, 0, 0}}};
    for (const Case& c : cases) {
        // Each vector starts with c.before entries of 99. All of them are overwritten: with stored
        // values where there are some, and with zeros beyond the two stored.
        std::vector<quint32> a(c.before, 99);
        ASSERT_TRUE(key.QueryDWordArray("Widths", a));
        EXPECT_EQ(a, c.after) << c.before;
    }
    key.SetStringArray("Names", {"a", "b", "c"});
    QStringList names(2);
    key.QueryStringArray("Names", names);
    EXPECT_EQ(names, (QStringList{"a", "b"}));
    key.SetByteArray("Bytes", QByteArray("xyz"));
    QByteArray bytes(5, '?');
    key.QueryByteArray("Bytes", bytes);
    EXPECT_EQ(bytes, QByteArray("xyz\0\0", 5));
    key.SetWordArray("Words", {1, 0xFFFF});
    std::vector<quint16> words(2);
    key.QueryWordArray("Words", words);
    EXPECT_EQ(words, (std::vector<quint16>{1, 0xFFFF}));

    // Rectangles and points as five 32-bit entries.
    ASSERT_TRUE(key.SetRect("Window", QRect(QPoint(10, 20), QPoint(109, 219))));
    std::vector<quint32> five(5);
    key.QueryDWordArray("Window", five);
    // QPoint(109,219) as the bottom-right corner is written as 110 and 220, one past it. The
    // fields come in the order top, bottom, left, right, followed by a zero.
    EXPECT_EQ(five, (std::vector<quint32>{20, 220, 10, 110, 0}));
    QRect r;
    ASSERT_TRUE(key.QueryRect("Window", r));
    // Reading back turns the one-past edges into width 100 and height 200.
    EXPECT_EQ(r, QRect(10, 20, 100, 200));
    key.SetPoint("Pos", QPoint(-3, 7));
    key.QueryDWordArray("Pos", five);
    // -3 is kept as its 32-bit two's complement 0xFFFFFFFD, and the entries after x and y read as
    // zero.
    EXPECT_EQ(five, (std::vector<quint32>{0xFFFFFFFD, 7, 0, 0, 0}));
    QPoint p;
    ASSERT_TRUE(key.QueryPoint("Pos", p));
    EXPECT_EQ(p, QPoint(-3, 7));
}

TEST_F(RegistryKeyTest, BadOrOversizedObjectsLeaveTheObjectAlone)
{
    CRegistryKey key(kProduct);
    const QByteArray truncated("\x05\x00\x02" "ab", 5); // five strings announced, one there
    key.SetBinary("", "Broken", &truncated);
    QStringList list{"kept"};
    // The announced count exceeds the data, so the query fails and the list keeps "kept".
    EXPECT_FALSE(key.QueryStringList("Broken", list));
    EXPECT_EQ(list, QStringList{"kept"});
    std::vector<quint32> a{1, 2};
    EXPECT_FALSE(key.QueryDWordArray("Broken", a));
    EXPECT_EQ(a, (std::vector<quint32>{1, 2}));

    // 1100 entries of four bytes each, plus the two-byte count, make 4402 bytes.
    std::vector<quint32> big(1100, 7); // 4402 bytes
    ASSERT_TRUE(key.SetDWordArray("Big", big));
    std::vector<quint32> back(3);
    EXPECT_FALSE(key.QueryDWordArray("Big", back));
    EXPECT_EQ(key.LastResult(), ERROR_MORE_DATA);
    // back started as three zeros, so this shows that it was left unchanged.
    EXPECT_EQ(back, std::vector<quint32>(3, 0));
}

TEST_F(RegistryKeyTest, SystemOnlyValuesThroughTheKey)
{
    RegistryTestFolder::seed(RegLayer::System, kProduct + "\\Drivers", RegValue::fromString("Demo", "/opt/libPescary.so"));
    // The same name is seeded in both layers, and the HKEY_LOCAL_MACHINE read below answers the
    // system layer's "Service", not the user's "Me".
    RegistryTestFolder::seed(RegLayer::System, kProduct, RegValue::fromString("AutoLogin", "Service"));
    RegistryTestFolder::seed(RegLayer::User, kProduct, RegValue::fromString("AutoLogin", "Me"));
    CRegistryKey key(kProduct, HKEY_LOCAL_MACHINE, KEY_READ | KEY_WRITE);
    EXPECT_EQ(key.GetString("", "AutoLogin", ""), QString("Service"));
    EXPECT_EQ(key.GetString("Drivers", "Demo", ""), QString("/opt/libPescary.so"));
    // A driver's registration writes where the program reads it.
    CRegistryKey drivers(kProduct + "\\Drivers", HKEY_LOCAL_MACHINE, KEY_WRITE);
    EXPECT_TRUE(drivers.SetString("", "HB7 - RS232", "/opt/libSaphet.so"));
    // The write through HKEY_LOCAL_MACHINE lands in the system layer's file, in quoted name=data
    // form.
    EXPECT_TRUE(RegistryTestFolder::file(RegLayer::System).contains("\"HB7 - RS232\"=\"/opt/libSaphet.so\""));
    EXPECT_EQ(key.GetString("Drivers", "HB7 - RS232", ""), QString("/opt/libSaphet.so"));
    // Null text deletes the registration, and the seeded Demo entry beside it stays.
    EXPECT_TRUE(drivers.SetString("", "HB7 - RS232", QString()));
    EXPECT_EQ(key.GetString("Drivers", "HB7 - RS232", "gone"), QString("gone"));
    EXPECT_EQ(key.GetString("Drivers", "Demo", ""), QString("/opt/libPescary.so"));
}

TEST_F(RegistryKeyTest, EnumeratesByPrefixAndReportsWhatItCannotTake)
{
    CRegistryKey key(kProduct);
    // Each name becomes both a subkey of DL and a DWORD value in DL, so both enumerations below
    // have the same names to find.
    for (const char* name : {"Value1", "value2", "Other"}) {
        key.SetDWord(QString("DL\\") + name, "Color", 1);
        key.SetDWord("DL", name, 1);
    }
    RecordingMessageService rec;
    ScopedMessageService scope(&rec);
    QStringList names{"stale"};
    // The prefix "VALUE" matches regardless of case, so "Other" is left out. The list is replaced,
    // which drops "stale".
    EXPECT_TRUE(EnumRegistrySubkeys(HKEY_LOCAL_MACHINE, kProduct + "\\DL", names, "VALUE"));
    EXPECT_EQ(names, (QStringList{"Value1", "value2"}));
    EXPECT_TRUE(EnumRegistryValues(HKEY_LOCAL_MACHINE, kProduct + "\\DL", names, ""));
    EXPECT_EQ(names, (QStringList{"Value1", "value2", "Other"}));
    // A missing key makes the enumeration return false with an empty list and shows no error box.
    EXPECT_FALSE(EnumRegistryValues(HKEY_LOCAL_MACHINE, kProduct + "\\Missing", names));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(rec.boxes().empty());

    // A name of 200 bytes or more does not fit the enumeration's buffer.
    key.SetDWord("Long", QString(199, 'a'), 1);
    EXPECT_TRUE(EnumRegistryValues(HKEY_LOCAL_MACHINE, kProduct + "\\Long", names));
    key.SetDWord("Long", QString(200, 'b'), 1);
    // The 200-character name fails the enumeration and shows exactly one box. Its text starts with
    // the error number, 234, and the failing call, and its caption is the text for
    // ERROR_MORE_DATA.
    EXPECT_FALSE(EnumRegistryValues(HKEY_LOCAL_MACHINE, kProduct + "\\Long", names));
    ASSERT_EQ(rec.boxes().size(), 1u);
    EXPECT_TRUE(rec.boxes()[0].text.startsWith("234 RegEnumValue\nCONFIG ")) << rec.boxes()[0].text.toStdString();
    EXPECT_EQ(rec.boxes()[0].caption, RegistryError::text(ERROR_MORE_DATA));
}

TEST_F(RegistryKeyTest, RegistryErrorBox)
{
    RecordingMessageService rec;
    ScopedMessageService scope(&rec);
    // The box text is the error number, the function, a newline, the context and the trailing
    // number. The caption is the error's text, and the box has one OK button with the information
    // icon.
    ShowRegistryError(ERROR_ACCESS_DENIED, "RegEnumKeyEx", "CONFIG", 123);
    ASSERT_EQ(rec.boxes().size(), 1u);
    EXPECT_EQ(rec.boxes()[0].text, QString("5 RegEnumKeyEx\nCONFIG 123"));
    EXPECT_EQ(rec.boxes()[0].caption, RegistryError::text(ERROR_ACCESS_DENIED));
    EXPECT_EQ(rec.boxes()[0].type, unsigned(MB_OK | MB_ICONINFORMATION));
}

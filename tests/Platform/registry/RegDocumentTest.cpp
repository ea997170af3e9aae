#include "RegDocument.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace nb;

namespace {

QByteArray readFixture(const char* name)
{
    QFile f(QStringLiteral(NB_TEST_FIXTURES "/registry/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

const QStringList kSuite{"SOFTWARE", "Firm", "Suite"};

RegValue valueOf(const RegDocument& doc, const QStringList& path, const QString& name)
{
    const RegNode* n = doc.key(path);
    if (!n)
        return {};
    const RegItem* it = n->item(name);
    return it && it->kind == RegItem::Kind::Value ? it->value : RegValue{};
}

QString text(const QByteArray& utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(RegDocument, ReadsEveryValueTypeOfAnExport)
{
    const RegDocument doc = RegDocument::parse(readFixture("export.reg"), RegHive::LocalMachine);
    EXPECT_EQ(doc.encoding(), RegDocument::Encoding::Utf16LE);

    EXPECT_EQ(valueOf(doc, kSuite, "").text(), QString("Standardwert"));
    EXPECT_EQ(valueOf(doc, kSuite, "cfgfile").text(), QString("C:\\Anlagen\\Demo \"neu\".cfg"));
    EXPECT_EQ(valueOf(doc, kSuite, "LogLevel").dword(), 26u);
    EXPECT_EQ(valueOf(doc, kSuite, "Einheit").text(), QString::fromUtf8("Größe °C – 5 €"));
    const RegValue window = valueOf(doc, kSuite, "Window");
    EXPECT_EQ(window.type, REG_BINARY);
    ASSERT_EQ(window.data.size(), 44);
    EXPECT_EQ(quint8(window.data[0]), 0x2c);
    EXPECT_EQ(quint8(window.data[22]), 0xff);
    EXPECT_EQ(quint8(window.data[43]), 0x00);
    EXPECT_EQ(quint8(window.data[40]), 0x9a);
    EXPECT_EQ(valueOf(doc, kSuite, "Empty").type, REG_SZ);
    EXPECT_EQ(valueOf(doc, kSuite, "Empty").text(), QString());
    EXPECT_EQ(valueOf(doc, kSuite, "NoData").type, REG_BINARY);
    EXPECT_TRUE(valueOf(doc, kSuite, "NoData").data.isEmpty());
    EXPECT_EQ(valueOf(doc, kSuite, "Path").type, REG_EXPAND_SZ);
    EXPECT_EQ(valueOf(doc, kSuite, "Path").text(), QString("%SYSTEMROOT%"));
    EXPECT_EQ(valueOf(doc, kSuite, "List").type, REG_MULTI_SZ);
    EXPECT_EQ(valueOf(doc, kSuite, "List").data, QByteArray("a\0\0\0b\0\0\0\0\0", 10));
    EXPECT_EQ(valueOf(doc, kSuite, "Big").type, REG_QWORD);
    EXPECT_EQ(valueOf(doc, kSuite, "Big").data.size(), 8);
    EXPECT_EQ(valueOf(doc, kSuite + QStringList{"drivers"}, "Demo").text(), QString("/opt/norvi/libPescary.so"));
    EXPECT_EQ(valueOf(doc, kSuite + QStringList{"Environment"}, "DL_PATH").text(), QString("E:\\Data\\\\"));
    // Keys named in a header exist, and so does every key above them.
    EXPECT_TRUE(doc.key({"software"}));
    EXPECT_FALSE(doc.key({"SOFTWARE", "Other"}));
}

TEST(RegDocument, WritesAnExportBackUnchanged)
{
    const QByteArray bytes = readFixture("export.reg");
    EXPECT_EQ(RegDocument::parse(bytes, RegHive::LocalMachine).serialize(), bytes);
}

TEST(RegDocument, WritesValuesAsTheRegistryEditorDoes)
{
    // Every value written afresh gives the hand-made export again, byte for byte: quoting and
    // escapes, dword digits, hex line breaks, the type numbers of hex(n).
    const QByteArray bytes = readFixture("export.reg");
    RegDocument doc = RegDocument::parse(bytes, RegHive::LocalMachine);
    const QStringList keys[] = {kSuite, kSuite + QStringList{"Drivers"}, kSuite + QStringList{"Environment"}};
    for (const QStringList& k : keys) {
        std::vector<RegValue> values;
        for (const RegItem& it : doc.key(k)->items)
            if (it.kind == RegItem::Kind::Value)
                values.push_back(it.value);
        for (const RegValue& v : values)
            doc.setValue(k, v);
    }
    EXPECT_EQ(doc.serialize(), bytes);
}

TEST(RegDocument, AChangeKeepsEveryOtherLine)
{
    const QByteArray before = "Windows Registry Editor Version 5.00\n"
                              "\n"
                              "; written by hand\n"
                              "[HKEY_LOCAL_MACHINE\\Software\\Firm\\Suite]\n"
                              "\"A\"=\"1\"\n"
                              "  \"B\" = dword:00000002   \n"
                              "this line means nothing\n"
                              "\"Gone\"=\"x\"\n"
                              "\n"
                              "[HKEY_CURRENT_USER\\Software\\Firm]\n"
                              "\"Other\"=\"hive\"\n"
                              "\n"
                              "[HKEY_LOCAL_MACHINE\\Software\\Firm\\Suite\\Zeta]\n"
                              "\n";
    RegDocument doc = RegDocument::parse(before, RegHive::LocalMachine);
    const QStringList suite{"Software", "Firm", "Suite"};
    EXPECT_EQ(valueOf(doc, suite, "B").dword(), 2u);
    EXPECT_FALSE(doc.key({"Software", "Firm", "Other"})); // the other hive's section is not ours
    doc.setValue(suite, RegValue::fromString("a", "neu"));
    doc.setValue(suite, RegValue::fromDWord("New", 7));
    EXPECT_TRUE(doc.removeValue(suite, "GONE", false));
    doc.createKey(suite + QStringList{"Alpha"});
    doc.setValue(suite + QStringList{"Alpha"}, RegValue::fromString("", "default"));
    EXPECT_EQ(text(doc.serialize()), text("Windows Registry Editor Version 5.00\n"
                                          "\n"
                                          "; written by hand\n"
                                          "[HKEY_LOCAL_MACHINE\\Software\\Firm\\Suite]\n"
                                          "\"A\"=\"neu\"\n"
                                          "  \"B\" = dword:00000002   \n"
                                          "this line means nothing\n"
                                          "\"New\"=dword:00000007\n"
                                          "\n"
                                          "[HKEY_LOCAL_MACHINE\\Software\\Firm\\Suite\\Alpha]\n"
                                          "@=\"default\"\n"
                                          "\n"
                                          "[HKEY_LOCAL_MACHINE\\Software\\Firm\\Suite\\Zeta]\n"
                                          "\n"
                                          "[HKEY_CURRENT_USER\\Software\\Firm]\n"
                                          "\"Other\"=\"hive\"\n"
                                          "\n"));
}

TEST(RegDocument, NewFileLooksLikeAnExport)
{
    RegDocument doc(RegHive::CurrentUser);
    doc.setValue({"Software", "Firm", "Main", "Settings"}, RegValue::fromString("Grid_Alarm", "3;10;20;30;"));
    EXPECT_EQ(text(doc.serialize()), text("Windows Registry Editor Version 5.00\n"
                                          "\n"
                                          "[HKEY_CURRENT_USER\\Software]\n"
                                          "\n"
                                          "[HKEY_CURRENT_USER\\Software\\Firm]\n"
                                          "\n"
                                          "[HKEY_CURRENT_USER\\Software\\Firm\\Main]\n"
                                          "\n"
                                          "[HKEY_CURRENT_USER\\Software\\Firm\\Main\\Settings]\n"
                                          "\"Grid_Alarm\"=\"3;10;20;30;\"\n"
                                          "\n"));
}

TEST(RegDocument, UnreadableLinesAreKeptAndIgnored)
{
    const QByteArray bytes = "Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_LOCAL_MACHINE\\Software]\r\n"
                             "\"BadDword\"=dword:1234567890\r\n"
                             "\"BadHex\"=hex:zz,01\r\n"
                             "\"Open\"=\"no end\r\n"
                             "\"Type\"=hex(q):00\r\n"
                             "\"Good\"=dword:1\r\n"
                             "[NotAHive\\x]\r\n"
                             "\r\n";
    const RegDocument doc = RegDocument::parse(bytes, RegHive::LocalMachine);
    const RegNode* n = doc.key({"Software"});
    ASSERT_TRUE(n);
    for (const char* bad : {"BadDword", "BadHex", "Open", "Type"})
        EXPECT_EQ(n->item(QString::fromLatin1(bad)), nullptr) << bad;
    EXPECT_EQ(valueOf(doc, {"Software"}, "Good").dword(), 1u);
    EXPECT_EQ(doc.serialize(), bytes);
}

TEST(RegDocument, Regedit4FilesAreWindows1252)
{
    // "Größe" in Windows-1252, an expandable string as single bytes.
    const QByteArray bytes = "REGEDIT4\r\n\r\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Firm]\r\n"
                             "\"Name\"=\"Gr\xF6\xDF" "e\"\r\n"
                             "\"Path\"=hex(2):25,41,25,00\r\n"
                             "\r\n";
    RegDocument doc = RegDocument::parse(bytes, RegHive::LocalMachine);
    EXPECT_TRUE(doc.isRegedit4());
    EXPECT_EQ(doc.encoding(), RegDocument::Encoding::Ansi);
    EXPECT_EQ(valueOf(doc, {"Software", "Firm"}, "Name").text(), QString::fromUtf8("Größe"));
    EXPECT_EQ(valueOf(doc, {"Software", "Firm"}, "Path").text(), QString("%A%"));
    EXPECT_EQ(doc.serialize(), bytes);

    doc.setValue({"Software", "Firm"}, RegValue::fromString("Lib", QString::fromUtf8("ä.dll"), REG_EXPAND_SZ));
    EXPECT_TRUE(doc.serialize().contains("\"Lib\"=hex(2):e4,2e,64,6c,6c,00\r\n"));
    // A text the code page cannot hold turns the file into UTF-8 instead of losing it.
    doc.setValue({"Software", "Firm"}, RegValue::fromString("Greek", QString::fromUtf8("Ω")));
    const RegDocument again = RegDocument::parse(doc.serialize(), RegHive::LocalMachine);
    EXPECT_EQ(valueOf(again, {"Software", "Firm"}, "Greek").text(), QString::fromUtf8("Ω"));
    EXPECT_EQ(valueOf(again, {"Software", "Firm"}, "Name").text(), QString::fromUtf8("Größe"));
}

TEST(RegDocument, DeletionsAreRecordedAndReadBack)
{
    RegDocument doc(RegHive::LocalMachine);
    const QStringList env{"Software", "Firm", "Suite", "Environment"};
    doc.removeKey(env, true);
    doc.setValue(env, RegValue::fromString("DL_PATH", "/data"));
    doc.removeValue({"Software", "Firm", "Suite"}, "CfgFile", true);
    const QString written = text(doc.serialize());
    EXPECT_TRUE(written.contains("[-HKEY_LOCAL_MACHINE\\Software\\Firm\\Suite\\Environment]\n\n"
                                 "[HKEY_LOCAL_MACHINE\\Software\\Firm\\Suite\\Environment]\n"
                                 "\"DL_PATH\"=\"/data\"\n"))
        << written.toStdString();
    EXPECT_TRUE(written.contains("\"CfgFile\"=-\n")) << written.toStdString();

    const RegDocument back = RegDocument::parse(doc.serialize(), RegHive::LocalMachine);
    EXPECT_TRUE(back.hides(env));
    EXPECT_TRUE(back.key(env));
    EXPECT_EQ(valueOf(back, env, "DL_PATH").text(), QString("/data"));
    const RegItem* gone = back.key({"Software", "Firm", "Suite"})->item(u"cfgfile");
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->kind, RegItem::Kind::Deleted);
    EXPECT_EQ(back.serialize(), doc.serialize());

    // A deletion later in a file removes what came before it.
    const RegDocument later = RegDocument::parse("[HKEY_LOCAL_MACHINE\\A\\B]\n\"x\"=\"1\"\n[-HKEY_LOCAL_MACHINE\\A]\n",
                                                 RegHive::LocalMachine);
    EXPECT_FALSE(later.key({"A"}));
    EXPECT_FALSE(later.key({"A", "B"}));
}

TEST(RegDocument, TextsThatDoNotFitBetweenQuotesAreWrittenAsHex)
{
    RegDocument doc(RegHive::LocalMachine);
    doc.setValue({"K"}, RegValue::fromString("Multi", "line 1\r\nline 2"));
    const QString written = text(doc.serialize());
    EXPECT_TRUE(written.contains("\"Multi\"=hex(1):6c,00,69,00")) << written.toStdString();
    const RegDocument back = RegDocument::parse(doc.serialize(), RegHive::LocalMachine);
    EXPECT_EQ(valueOf(back, {"K"}, "Multi"), RegValue::fromString("Multi", "line 1\r\nline 2"));
}

/*
 * Tests CNBException argument slots and message building, and ErrorFile lookup of texts by error
 * code. SetStringTable picks a string from the language table, which a test can replace with a
 * TableResourceProvider through ScopedLanguageProvider. The chosen string's %1 to %4 are filled
 * from the four argument slots, and the result is cut to fixed lengths. Codes without a string
 * base read main.err beside the program; a code found nowhere gives the unknown-error text.
 * ErrorFile tests cover how one line is parsed and which folder's file is chosen and kept.
 */
#include "ErrorFile.h"
#include "ErrorReports.h"
#include "NBException.h"
#include "ResourceSource.h"
#include "TableResourceProvider.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace nb;

namespace {

QString message(const CException& e)
{
    QString m;
    // Fails the test when GetErrorMessage reports no message, but still returns whatever text it
    // produced.
    EXPECT_TRUE(e.GetErrorMessage(m));
    return m;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Installs its provider for as long as it lives, so strings set through p->table() serve the
// messages of that test.
struct LanguageTable {
    std::shared_ptr<TableResourceProvider> p = std::make_shared<TableResourceProvider>();
    ScopedLanguageProvider inForce{p};
};

} // namespace

TEST(NBExceptionTest, ArgumentPlaces)
{
    // Slots are 1-based: std::nullopt leaves a slot empty and unfilled, while an empty QString
    // still counts as filled.
    struct Case {
        CNBException e;
        std::array<const char*, 4> args;
        std::array<bool, 4> filled;
    } cases[] = {
        {CNBException(-1), {"", "", "", ""}, {false, false, false, false}},
        {CNBException(-1, std::nullopt, QStringLiteral("b")), {"", "b", "", ""}, {false, true, false, false}},
        {CNBException(-1, QStringLiteral("a"), std::nullopt, QString()), {"a", "", "", ""}, {true, false, true, false}},
        // A zero is an argument like any other: later numbers keep their places.
        {CNBException(-1, 5, 0, 7), {"5", "0", "7", ""}, {true, true, true, false}},
        {CNBException(-1, 0), {"0", "", "", ""}, {true, false, false, false}},
        {CNBException(-1, -3, 4, 0, 2147483647), {"-3", "4", "0", "2147483647"}, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(c.e.GetArgument(i + 1), QString::fromUtf8(c.args[i])) << i;
            EXPECT_EQ(c.e.IsArgumentFilled(i + 1), c.filled[i]) << i;
        }
    }
    // AddArgument and AddNumber fill the first unfilled slots in order: "one" goes to slot 1, 3 to
    // slot 3 and "four" to slot 4, and with all four full "dropped" is discarded.
    CNBException e(-1, std::nullopt, QStringLiteral("two"));
    e.AddArgument(QStringLiteral("one"));
    e.AddNumber(3);
    e.AddArgument(QStringLiteral("four"));
    e.AddArgument(QStringLiteral("dropped"));
    EXPECT_EQ(e.GetArgument(1), QStringLiteral("one"));
    EXPECT_EQ(e.GetArgument(2), QStringLiteral("two"));
    EXPECT_EQ(e.GetArgument(3), QStringLiteral("3"));
    EXPECT_EQ(e.GetArgument(4), QStringLiteral("four"));
}

TEST(NBExceptionTest, MessageFromTheStringTable)
{
    // Main's own table: string 3012 for code -112 with base 3000 and offset -100.
    CNBException e(-112, QStringLiteral("abc"));
    e.SetStringTable(3000, -100);
    // Unfilled slots 2 and 3 become empty text, leaving "Datei:  - Zeile: " with nothing between.
    EXPECT_EQ(message(e), QStringLiteral("[-112]: Es wird ein HEX-Zahl erwartet 'abc' (Datei:  - Zeile: )"));
    e.AddArgument(QStringLiteral("x.cfg"));
    e.AddNumber(17);
    EXPECT_EQ(message(e), QStringLiteral("[-112]: Es wird ein HEX-Zahl erwartet 'abc' (Datei: x.cfg - Zeile: 17)"));

    // Offset sign does not matter; a missing string gives no text.
    CNBException missing(-99);
    missing.SetStringTable(3000, 100);
    EXPECT_EQ(message(missing), QStringLiteral("[-99]: Unkown Error"));
}

TEST(NBExceptionTest, ArgumentsLineBreaksAndCuts)
{
    LanguageTable lang;
    auto& t = lang.p->table();
    t.setString(1, QStringLiteral("%1|%2|%3|%4|%5|%%|%s|%d|\\n|\\t|%"));
    t.setString(2, QString(300, u'x'));
    t.setString(3, QStringLiteral("%1%1"));
    t.setString(4, QStringLiteral("%1"));

    CNBException e(-1, QStringLiteral("a"), QStringLiteral("%2"), std::nullopt, QStringLiteral("d"));
    e.SetStringTable(0, 0);
    // Only the last SetStringTable counts.
    e.SetStringTable(1, 1); // id 1 + 1 - 1
    // Argument texts are not scanned again, and nothing is a format directive.
    EXPECT_EQ(message(e), QStringLiteral("[-1]: a|%2||d|%5|%%|%s|%d|\n|\\t|%"));

    CNBException longText(-2);
    longText.SetStringTable(2, 2);
    // A 300-character table text is cut to 255 characters.
    EXPECT_EQ(message(longText), QStringLiteral("[-2]: ") + QString(255, u'x'));

    CNBException longArgs(-3, QString(200, u'y'));
    longArgs.SetStringTable(3, 3);
    // "%1%1" with 200 'y' yields 400 characters, cut here to 259 after the code prefix.
    EXPECT_EQ(message(longArgs), QStringLiteral("[-3]: ") + QString(259, u'y'));
    EXPECT_EQ(longArgs.GetMessageText().size(), 6 + 259);
    // A limit of 11 yields the 10-character prefix shown.
    EXPECT_EQ(longArgs.GetErrorMessageText(11), QStringLiteral("[-3]: yyyy"));

    // A text found but empty after its arguments is still the text.
    CNBException empty(-4);
    empty.SetStringTable(4, 4);
    EXPECT_EQ(message(empty), QStringLiteral("[-4]: "));

    // Extreme codes and bases give no id and no crash.
    CNBException extreme(std::numeric_limits<int>::min());
    extreme.SetStringTable(std::numeric_limits<int>::max(), std::numeric_limits<int>::min());
    EXPECT_TRUE(message(extreme).endsWith(QStringLiteral("Unkown Error")));
}

TEST(ErrorFileTest, LineRules)
{
    struct Case {
        const char* line;
        int code;
        // std::nullopt means the line does not give this code; an empty text means it does but has
        // no text after the number.
        std::optional<QString> text;
    } cases[] = {
        {"-113, Bad digit", -113, QStringLiteral("Bad digit")},
        {"-113,Bad digit\r\n", -113, QStringLiteral("Bad digit")},
        {"-113 Bad digit", -113, QStringLiteral("Bad digit")},
        {"  -113, Bad", -113, QStringLiteral("-113, Bad")}, // the number may follow blanks, the text start not
        {"-1130, other", -113, std::nullopt},
        {"; -113, comment", -113, std::nullopt},
        {"# -113, comment", -113, std::nullopt},
        {"-113", -113, QString()},
        {"-113-5, x", -113, QStringLiteral("x")},
        {"text", 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorFile::textOfLine(QString::fromUtf8(c.line), c.code), c.text) << c.line;
}

TEST(ErrorFileTest, BesideTheProgramWinsOverTheParentAndThePathIsKept)
{
    QTemporaryDir tmp;
    const QString bin = tmp.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString program = bin + QStringLiteral("/Main");

    writeFile(tmp.path() + QStringLiteral("/main.err"), "-5, oben\r\n");
    // The first matching line wins, so "zweite" is never read; the byte \xFC is read as ü, per the
    // expected text.
    writeFile(bin + QStringLiteral("/main.err"), "; Kopf\r\n-4, nicht\r\n-5, neben dem Programm \xFC\r\n-5, zweite\r\n");
    ErrorFile beside(program);
    EXPECT_EQ(beside.text(-5), QStringLiteral("neben dem Programm ü"));
    EXPECT_TRUE(beside.text(-6).isEmpty());

    ErrorFile other(program);
    // other.err exists in neither folder, so the path settles on the parent folder's name.
    other.setFileName(QStringLiteral("other.err"));
    EXPECT_EQ(other.text(-5), QString());
    EXPECT_EQ(other.path(), tmp.path() + QStringLiteral("/other.err"));
    // Settled: a file appearing beside the program later is not looked for, nor a new name.
    writeFile(bin + QStringLiteral("/other.err"), "-5, spaet\r\n");
    // Once settled, neither a new file beside the program nor a new name changes where it reads.
    other.setFileName(QStringLiteral("main.err"));
    EXPECT_EQ(other.text(-5), QString());
    writeFile(tmp.path() + QStringLiteral("/other.err"), "-5, im Elternordner\r\n");
    // The settled path is still read on each lookup, so a file written there later is found.
    EXPECT_EQ(other.text(-5), QStringLiteral("im Elternordner"));

    ErrorFile parent(program);
    // The search runs at the first text() call, not in the constructor, so removing the program's
    // own file first leaves the parent's.
    ASSERT_TRUE(QFile::remove(bin + QStringLiteral("/main.err")));
    EXPECT_EQ(parent.text(-5), QStringLiteral("oben"));
}

TEST(ErrorFileTest, TheDeliverablesFileBesideTheProgram)
{
    // The build puts main.err beside the programs; codes without a string base read it.
    CNBException e(-113, QStringLiteral("G"));
    // This code has no string base, so its text comes from main.err, with 'G' in the first
    // argument's place.
    EXPECT_EQ(message(e), QStringLiteral("[-113]: In einer HEX-Zahl wurde ein falsches Zeichen gefunden 'G'"));
    EXPECT_EQ(message(CNBException(-105)), QStringLiteral("[-105]: Falsche Anzahl von Parametern"));
    EXPECT_EQ(message(CNBException(-1)), QStringLiteral("[-1]: Unkown Error"));
    EXPECT_TRUE(ErrorFile::module().pathSettled());
}

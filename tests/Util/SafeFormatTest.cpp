#include "SafeFormat.h"
#include "ResourceSource.h"
#include "TableResourceProvider.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace nb;

TEST(SafeFormatTest, DirectivesTakeTheArgumentsInOrder)
{
    struct Case {
        const char* text;
        QStringList args;
        const char* out;
    } cases[] = {
        {"Beim Schreiben des Wertes '%s' ist ein Fehler aufgetreten (%d).", {"P1", "-7"},
         "Beim Schreiben des Wertes 'P1' ist ein Fehler aufgetreten (-7)."},
        {"Fehler Nr. %ld !", {"232"}, "Fehler Nr. 232 !"},
        {"%-5.2f|%08lX|%c", {"1,5", "ff", "x"}, "1,5|ff|x"},
        {"100%% %s", {"%s%d"}, "100% %s%d"},
        {"%s and %s", {"one"}, "one and %s"},
        {"%n %1 %", {"a"}, "%n %1 %"},
        {"Ende %", {}, "Ende %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTextArgs(QString::fromUtf8(c.text), c.args), QString::fromUtf8(c.out)) << c.text;
}

TEST(SafeFormatTest, InsertsTakeTheArgumentOfTheirNumber)
{
    struct Case {
        const char* text;
        QStringList args;
        const char* out;
    } cases[] = {
        {"von %1 bis %2, %1 %s %d %3", {"%2", "b"}, "von %2 bis b, %2 %s %d %3"},
        {"Fehler %2 in %1", {"x.cfg", "-105"}, "Fehler -105 in x.cfg"},
        {"100%% %0 %a %", {"x"}, "100%% %0 %a %"},
        {"%10", {"A"}, "A0"},
        {"ohne", {}, "ohne"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatInsertArgs(QString::fromUtf8(c.text), c.args), QString::fromUtf8(c.out)) << c.text;
}

TEST(SafeFormatTest, AStringTableTextTakesItsArgumentsInOnePass)
{
    auto strings = std::make_shared<TableResourceProvider>();
    strings->table().setString(1, QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2"));
    strings->table().setString(2, QStringLiteral("Datei nicht gefunden %1 (%1)"));
    strings->table().setString(3, QStringLiteral("100%% von %1, %s %d"));
    ScopedLanguageProvider language{strings};
    struct Case {
        unsigned id;
        QStringList args;
        const char* out;
    } cases[] = {
        // A path or reason that itself holds an insert is never filled again.
        {1, {"/tmp/a%2b.cfg", "%1 voll"}, "Die Datei /tmp/a%2b.cfg kann nicht geschrieben werden: %1 voll"},
        {1, {"x.cfg"}, "Die Datei x.cfg kann nicht geschrieben werden: %2"},
        {1, {}, "Die Datei %1 kann nicht geschrieben werden: %2"},
        {2, {"plant.cfg", "unused"}, "Datei nicht gefunden plant.cfg (plant.cfg)"},
        {3, {"%%"}, "100%% von %%, %s %d"},
        {4, {"a"}, ""}, // missing from the table, as LoadString answers
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatResString(c.id, c.args), QString::fromUtf8(c.out)) << c.id << " " << c.out;
}

TEST(SafeFormatTest, DirectivesAreParsedForTheCallerToFill)
{
    struct Seen {
        QString written;
        bool left, plus, blank, alternate, zero;
        int width, precision, bits;
        char conversion;
    };
    std::vector<Seen> seen;
    const QString out = FormatDirectives(QStringLiteral("a%-+ #08.3hhx|%I64d|%lld|%hu|%5s|%*d|%q|%"),
                                         [&](const FormatDirective& d) -> std::optional<QString> {
                                             seen.push_back({d.written, d.left, d.plus, d.blank, d.alternate, d.zero,
                                                             d.width, d.precision, d.bits,
                                                             char(d.conversion.unicode())});
                                             if (d.conversion == u's')
                                                 return std::nullopt; // left as written
                                             return QStringLiteral("<") + QString::number(seen.size()) + u'>';
                                         });
    EXPECT_EQ(out, QStringLiteral("a<1>|<2>|<3>|<4>|%5s|%*d|%q|%"));
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].written, QStringLiteral("%-+ #08.3hhx"));
    EXPECT_TRUE(seen[0].left && seen[0].plus && seen[0].blank && seen[0].alternate && seen[0].zero);
    EXPECT_EQ(seen[0].width, 8);
    EXPECT_EQ(seen[0].precision, 3);
    EXPECT_EQ(seen[0].bits, 8);
    EXPECT_EQ(seen[0].conversion, 'x');
    EXPECT_EQ(seen[1].bits, 64);
    EXPECT_EQ(seen[2].bits, 64);
    EXPECT_EQ(seen[3].bits, 16);
    EXPECT_EQ(seen[3].precision, -1);
    EXPECT_EQ(seen[4].width, 5);
}

TEST(SafeFormatTest, AHugeWidthIsCutAndNeverAllocatesMuch)
{
    FormatDirective parsed;
    FormatDirectives(QStringLiteral("%99999999999999999999d"), [&](const FormatDirective& d) -> std::optional<QString> {
        parsed = d;
        return QString();
    });
    EXPECT_EQ(parsed.width, 512);
}

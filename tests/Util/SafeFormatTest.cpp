#include "SafeFormat.h"

#include <gtest/gtest.h>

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

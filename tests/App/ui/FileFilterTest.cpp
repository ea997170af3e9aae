#include "FileFilter.h"

#include <gtest/gtest.h>

using namespace nb;

namespace {

struct FilterCase {
    const char* table;
    const char* qt;
};

class QtFileFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(QtFileFilterTest, ConvertsTheTablesForm)
{
    EXPECT_EQ(QtFileFilter(QString::fromUtf8(GetParam().table)), QString::fromUtf8(GetParam().qt));
}

INSTANTIATE_TEST_SUITE_P(
    Filters, QtFileFilterTest,
    ::testing::Values(
        // The description names its pattern: taken as it is.
        FilterCase{"Protokolldatei (*.txt)|*.txt||", "Protokolldatei (*.txt)"},
        // A bare description gets the pattern in brackets, which Qt reads.
        FilterCase{"Data Logging|*.llo||", "Data Logging (*.llo)"},
        FilterCase{"Data Logging (*.llo)|*.llo|Excel kompatible Datei (*.csv)|*.csv||",
                   "Data Logging (*.llo);;Excel kompatible Datei (*.csv)"},
        // Without the closing bars.
        FilterCase{"Bilder|*.bmp", "Bilder (*.bmp)"},
        // The double bar ends the list: what follows it is not offered, and the pairs never shift.
        FilterCase{"Text (*.txt)|*.txt||Alle (*.*)|*.*||", "Text (*.txt)"},
        // A description without its pattern is not offered.
        FilterCase{"Text (*.txt)|*.txt|Alle", "Text (*.txt)"},
        FilterCase{"", ""}, FilterCase{"||", ""}));

} // namespace

// Column widths in the user's profile: the plain form of the list controls, the counted form of
// the grids, and what a damaged entry does.
#include "lists/BaseGridWnd.h"
#include "lists/ColumnWidths.h"
#include "lists/GridColumnWidthStore.h"
#include "lists/UserProfile.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QTreeWidget>
#include <QUuid>

#include <array>

using namespace nb;

namespace {

// Every test (and every repetition) has a product key of its own in the run's private registry.
CUserProfile profileFor(const char* name)
{
    return CUserProfile(QStringLiteral("Software\\NorviTest\\") + QString::fromLatin1(name) +
                        QUuid::createUuid().toString(QUuid::Id128));
}

// Each test gets its own profile, so entries written here cannot meet those of another test or an
// earlier repetition.
TEST(ColumnWidthsTest, ProfileEntriesRoundTripInTheSettingsSection)
{
    CUserProfile profile = profileFor("RoundTrip");
    // A missing entry gives back the default passed as the third argument, here "d".
    EXPECT_EQ(profile.GetProfileString(QStringLiteral("Settings"), QStringLiteral("Missing"), QStringLiteral("d")),
              QStringLiteral("d"));
    ASSERT_TRUE(profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("Key"), QStringLiteral("1;2;")));
    // The entry is read back with the section and key in lower case, so the profile looks names up
    // without regard to case.
    EXPECT_EQ(profile.GetProfileString(QStringLiteral("settings"), QStringLiteral("key")), QStringLiteral("1;2;"));
}

TEST(ColumnWidthsTest, ListWidthsAreStoredInThePlainForm)
{
    CUserProfile profile = profileFor("Plain");
    QTreeWidget list;
    list.setColumnCount(3);
    list.setColumnWidth(0, 120);
    list.setColumnWidth(1, 80);
    list.setColumnWidth(2, 40);
    // The plain form writes each width followed by ";", in column order, under the "Settings"
    // section, and the call returns 1.
    EXPECT_EQ(SaveListColumnWidths(&list, QStringLiteral("DialogParameterRowWidth"), profile), 1);
    EXPECT_EQ(profile.GetProfileString(QStringLiteral("Settings"), QStringLiteral("DialogParameterRowWidth")),
              QStringLiteral("120;80;40;"));
    // Every width starts at 1, so a column that loading skipped would still show 1.
    std::array<int, 3> widths{1, 1, 1};
    LoadColumnWidths(QStringLiteral("DialogParameterRowWidth"), widths.data(), 3, profile);
    EXPECT_EQ(widths, (std::array<int, 3>{120, 80, 40}));
}

TEST(ColumnWidthsTest, LoadingFillsWhatTheEntryHoldsAndKeepsTheRest)
{
    // Each case gives an entry and the widths it leaves in an array that starts as 7, 7, 7.
    struct Case {
        const char* entry;
        std::array<int, 3> widths;
    } cases[] = {
        {"120;80", {120, 80, 7}},
        {"120;80;40;", {120, 80, 40}},
        {"120;80;40;55;66;", {120, 80, 40}},
        {"120", {7, 7, 7}}, // no ";": nothing
        {"", {7, 7, 7}},
        {"x;80;", {7, 80, 7}},
        {"-5;99999;12;", {0, ColumnWidths::kMaxColumnWidth, 12}},
        {"99999999999999999999999;1;", {ColumnWidths::kMaxColumnWidth, 1, 7}},
    };
    CUserProfile profile = profileFor("Load");
    // The cases show the rules. An entry with no ";" loads nothing. Fields past the third are
    // ignored. A field that is not a number keeps its old width, so "x;80;" changes only the
    // middle. Values are clamped to 0..kMaxColumnWidth, so "-5;99999;12;" gives 0, the maximum and
    // 12. A number too large for an int is also clamped.
    for (const auto& c : cases) {
        profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("W"), QString::fromLatin1(c.entry));
        std::array<int, 3> widths{7, 7, 7};
        // The result is 1 even for empty or damaged entries, so a caller cannot tell a bad entry
        // from the return value.
        EXPECT_EQ(LoadColumnWidths(QStringLiteral("W"), widths.data(), 3, profile), 1);
        EXPECT_EQ(widths, c.widths) << c.entry;
    }
}

TEST(ColumnWidthsTest, CountedEntriesParseOrAreAbandonedWhole)
{
    // In the counted form the first number is how many widths follow.
    struct Case {
        const char* entry;
        bool ok;
        std::vector<int> widths;
    } cases[] = {
        {"3;120;80;40", true, {120, 80, 40}},
        {"6;52;50;26;50;143;82", true, {52, 50, 26, 50, 143, 82}},
        {"3;120;80", true, {120, 80}},         // fewer than counted: what is there
        {"2;120;80;40", true, {120, 80}},      // the count limits
        {"0", true, {}},
        {"3;120;x;40", false, {}},             // ";" without a number
        {"3;120;", false, {}},
        {"", false, {}},
        {"abc", false, {}},
        {"2;5000;-3", true, {ColumnWidths::kMaxColumnWidth, 0}},
    };
    // The widths vector starts as {99}, so each case also shows that parsing replaces it. On
    // failure it is left empty, not half filled.
    for (const auto& c : cases) {
        std::vector<int> widths{99};
        EXPECT_EQ(CColumnWidthStore::ParseCounted(QString::fromLatin1(c.entry), widths), c.ok) << c.entry;
        EXPECT_EQ(widths, c.widths) << c.entry;
    }
    // FormatCounted puts the count first and ends without ";", unlike the plain form of the list
    // controls.
    EXPECT_EQ(CColumnWidthStore::FormatCounted({120, 80, 40}), QStringLiteral("3;120;80;40"));
}

class GridWidthsTest : public ::testing::Test {
protected:
    // The model gives the grid 2 rows and 3 columns. The profile is handed to the store before the
    // key is set, and "3;61;62;63" is the default used when nothing is stored.
    GridWidthsTest() : model(2, 3)
    {
        grid.setModel(&model);
        grid.GetColumnWidthStore().SetProfile(&profile);
        grid.SetColumnWidthKey(QStringLiteral("EventMemory"), QStringLiteral("3;61;62;63"));
    }
    QString stored() const
    {
        // The store files the key "EventMemory" as "Grid_EventMemory", as the first grid test
        // checks.
        return profile.GetProfileString(QStringLiteral("Settings"), QStringLiteral("Grid_EventMemory"));
    }
    void store(const QString& entry)
    {
        profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("Grid_EventMemory"), entry);
    }
    std::vector<int> widths() const
    {
        return {grid.columnWidth(0), grid.columnWidth(1), grid.columnWidth(2)};
    }

    // The running test's name picks the profile key, so each test starts with an empty entry.
    CUserProfile profile = profileFor(::testing::UnitTest::GetInstance()->current_test_info()->name());
    QStandardItemModel model;
    CBaseGridWnd grid;
};

TEST_F(GridWidthsTest, TheDefaultStandsInUntilWidthsWereStored)
{
    EXPECT_EQ(grid.GetColumnWidthStore().GetKey(), QStringLiteral("Grid_EventMemory"));
    // With nothing stored, Initialize applies the default widths.
    grid.Initialize();
    EXPECT_EQ(widths(), (std::vector<int>{61, 62, 63}));
    grid.setColumnWidth(1, 140);
    // OnDestroy writes the grid's current widths in the counted form, so the changed column 1 is
    // stored as 140.
    grid.OnDestroy();
    EXPECT_EQ(stored(), QStringLiteral("3;61;140;63"));
}

TEST_F(GridWidthsTest, StoredWidthsApplyOnlyWhenTheyFitTheGrid)
{
    struct Case {
        const char* entry;
        std::vector<int> widths;
    } cases[] = {
        {"3;120;80;40", {120, 80, 40}},
        {"2;120;80", {61, 62, 63}},       // another column count: ignored
        {"4;1;2;3;4", {61, 62, 63}},
        {"3;120;x;40", {61, 62, 63}},     // damaged: nothing
        {"3;20000;0;5", {ColumnWidths::kMaxColumnWidth, 0, 5}},
    };
    for (const auto& c : cases) {
        // The widths are reset to the default before each case, so a rejected entry shows as 61,
        // 62, 63 rather than as the previous case's widths.
        for (int column = 0; column < 3; ++column)
            grid.setColumnWidth(column, 61 + column);
        store(QString::fromLatin1(c.entry));
        // A stored entry is applied only when it parses and its count equals the model's 3
        // columns. Values are then clamped as in ParseCounted, so 20000 becomes the maximum.
        grid.Initialize();
        EXPECT_EQ(widths(), c.widths) << c.entry;
    }
}

TEST_F(GridWidthsTest, AHiddenColumnIsShownAndItsWidthStored)
{
    grid.setColumnWidth(0, 70);
    grid.setColumnWidth(1, 90);
    grid.setColumnWidth(2, 30);
    // Column 1 is hidden, yet OnDestroy shows it again and stores its width of 90 rather than
    // losing it.
    grid.hideColumn(1);
    grid.OnDestroy();
    EXPECT_FALSE(grid.isColumnHidden(1));
    EXPECT_EQ(stored(), QStringLiteral("3;70;90;30"));
}

TEST_F(GridWidthsTest, ClosingTheGridKeepsTheWidthsForTheNextOpening)
{
    {
        // A second grid lives only inside this block and is never sent OnDestroy. Its destruction
        // alone writes 222 to the shared profile, as the next check shows.
        QStandardItemModel data(4, 3);
        CBaseGridWnd first;
        first.setModel(&data);
        first.GetColumnWidthStore().SetProfile(&profile);
        first.SetColumnWidthKey(QStringLiteral("EventMemory"), QStringLiteral("3;61;62;63"));
        first.Initialize();
        first.setColumnWidth(2, 222);
    }
    EXPECT_EQ(stored(), QStringLiteral("3;61;62;222"));
    // The fixture's grid uses the same key and profile, so it opens with the widths the first grid
    // left behind.
    grid.Initialize();
    EXPECT_EQ(widths(), (std::vector<int>{61, 62, 222}));
}

TEST_F(GridWidthsTest, AGridWithoutColumnsKeepsTheStoredWidths)
{
    store(QStringLiteral("3;120;80;40"));
    QStandardItemModel empty;
    // With no columns, OnDestroy leaves the stored entry alone instead of writing an empty count
    // over it.
    grid.setModel(&empty);
    grid.OnDestroy();
    EXPECT_EQ(stored(), QStringLiteral("3;120;80;40"));
}

} // namespace

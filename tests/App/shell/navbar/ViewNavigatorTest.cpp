/*
 * Drives the navigator through the fixture's bar and checks its three combo boxes, the selected
 * page, the tools menu and the connection picture. Each test builds the plant, fills the views
 * list or opens the plant, then calls SelectPage, SelectNext or RefreshCombos and reads the lists
 * back as text and data pairs. The entries named Maschinenebene and Sensoren/Aktoren carry 32777
 * and 32778 as plain data, while page entries are compared through the fixture's page helper.
 */
#include "NavigatorFixture.h"

#include "ResourceSource.h"
#include "tree/ChoiceList.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace nb {
namespace {

using test::NavigatorFixture;
using Entries = std::vector<std::pair<QString, qlonglong>>;

// gtest builds a new test object for each test, so each test starts from a fresh fixture and
// plant.
class ViewNavigatorTest : public ::testing::Test, public NavigatorFixture {};

TEST_F(ViewNavigatorTest, ViewsListHoldsPlantLevelPagesInMapOrderThenTheTwoLevels)
{
    buildPlant();
    // Plant-level entries carry page(n, 32776); the two level entries follow with their plain
    // data.
    navigator.FillViewCombo(&plant.plant);
    // Pages 1 and 2 share the map's first bucket, where the newer entry comes first.
    EXPECT_EQ(entries(bar.Views()), (Entries{
                                        {QStringLiteral("Halle"), page(2, 32776)},
                                        {QStringLiteral("Übersicht"), page(1, 32776)},
                                        {QStringLiteral("Maschinenebene"), 32777},
                                        {QStringLiteral("Sensoren/Aktoren"), 32778},
                                    }));
}

TEST_F(ViewNavigatorTest, WithoutPlantLevelPagesOnlyTheTwoLevelEntries)
{
    // Only a machine-level page, so no page entries come before the two level entries, which are
    // listed all the same.
    addPage(10, QStringLiteral("Maschine A"), 1);
    navigator.FillViewCombo(&plant.plant);
    EXPECT_EQ(entries(bar.Views()), (Entries{{QStringLiteral("Maschinenebene"), 32777},
                                             {QStringLiteral("Sensoren/Aktoren"), 32778}}));
}

TEST_F(ViewNavigatorTest, SelectingEachLevelSetsTheListsAndTheSelectedPage)
{
    buildPlant();
    navigator.FillViewCombo(&plant.plant);
    // A machine value of -1 marks the sensor/actuator cases, whose machine list holds machine
    // objects and is checked separately below.
    struct Case {
        int number;
        qlonglong views;
        Entries machines;
        qlonglong machine;
        Entries devices;
        qlonglong device;
        bool machinesEnabled;
        bool devicesEnabled;
    };
    // Lists follow the page map's order: within a bucket of 16 numbers the newer entry first.
    const Case cases[] = {
        {1, page(1, 32776), {}, 0, {}, 0, false, false},
        {11, 32777,
         {{QStringLiteral("Maschine B"), page(11, 32777)}, {QStringLiteral("Maschine A"), page(10, 32777)}},
         page(11, 32777), {}, 0, true, false},
        {21, 32778, {}, -1,
         {{QStringLiteral("Ventil"), page(21, 32777)}, {QStringLiteral("Pumpe"), page(20, 32777)}},
         page(21, 32777), true, true},
        {22, 32778, {}, -1, {{QStringLiteral("Antrieb"), page(22, 32777)}}, page(22, 32777), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // In this plant SelectPage returns 1 for the pages numbered 20 and up, the sensor/actuator
        // pages, and 0 for the others.
        ASSERT_EQ(navigator.SelectPage(&plant.plant, c.number), c.number >= 20 ? 1 : 0);
        EXPECT_EQ(selected(bar.Views()), c.views);
        if (c.machine >= 0) {
            EXPECT_EQ(entries(bar.Machines()), c.machines);
            EXPECT_EQ(selected(bar.Machines()), c.machine);
        } else {
            // The sensor/actuator level lists the machines with the machine objects.
            ASSERT_EQ(bar.Machines()->count(), 2);
            EXPECT_EQ(bar.Machines()->itemText(0), QStringLiteral("Linie 1"));
            // Page 22 is under ENGINE2, the second machine; pages 20 and 21 are under ENGINE1, the
            // first.
            const auto* machine = plant.machines.at(c.number == 22 ? 1 : 0);
            EXPECT_EQ(selected(bar.Machines()), qlonglong(ItemDataOf(machine)));
        }
        EXPECT_EQ(entries(bar.Devices()), c.devices);
        EXPECT_EQ(selected(bar.Devices()), c.device);
        EXPECT_EQ(bar.Machines()->isEnabled(), c.machinesEnabled);
        EXPECT_EQ(bar.Devices()->isEnabled(), c.devicesEnabled);
        EXPECT_EQ(navigator.GetSelectedPage(), c.number);
    }
    // Every page in the cases has a known machine, so no message box is shown.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ViewNavigatorTest, APageOfAnUnknownMachineIsToldAndTheFirstMachineStays)
{
    buildPlant();
    navigator.FillViewCombo(&plant.plant);
    // Page 30 names ENGINE9, which no machine has: 0 is returned and one box with resource string
    // 175 is shown.
    EXPECT_EQ(navigator.SelectPage(&plant.plant, 30), 0);
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, LoadResString(175));
    EXPECT_EQ(selected(bar.Views()), 32778);
    // It falls back to ENGINE1, the first machine; its device pages list in map order, 21 before
    // 20, so page 21 is selected.
    EXPECT_EQ(selected(bar.Machines()), qlonglong(ItemDataOf(plant.machines[0])));
    // The first device page of that machine, in the map's order.
    EXPECT_EQ(navigator.GetSelectedPage(), 21);
}

TEST_F(ViewNavigatorTest, UnknownPagesAndLevelsChangeNothing)
{
    buildPlant();
    // Level 3 matches none of the three levels the navigator lists.
    addPage(40, QStringLiteral("Ebene 3"), 3);
    navigator.FillViewCombo(&plant.plant);
    navigator.SelectPage(&plant.plant, 2);
    // Page 99 does not exist and page 40 has an unknown level; both return 0 and leave page 2
    // selected.
    EXPECT_EQ(navigator.SelectPage(&plant.plant, 99), 0);
    EXPECT_EQ(navigator.SelectPage(&plant.plant, 40), 0);
    EXPECT_EQ(navigator.GetSelectedPage(), 2);
    // 12345 is no list's data, so the refresh changes nothing.
    navigator.RefreshCombos(&plant.plant, 12345);
    EXPECT_EQ(navigator.GetSelectedPage(), 2);
}

TEST_F(ViewNavigatorTest, DefaultPageOfTheMachineLevelSelectedAtOpen)
{
    buildPlant();
    plant.plant.SetDefaultView(10);
    // Default view 10 is a machine-level page, so opening selects the machine level and Maschine
    // A.
    navigator.SetPlant(2, &plant.plant);
    EXPECT_EQ(bar.Views()->currentText(), QStringLiteral("Maschinenebene"));
    EXPECT_EQ(bar.Machines()->currentText(), QStringLiteral("Maschine A"));
    EXPECT_EQ(navigator.GetSelectedPage(), 10);
}

TEST_F(ViewNavigatorTest, WithoutADefaultPageNothingIsSelectedAndNextViewDoesNotMove)
{
    buildPlant();
    // An earlier plant left the sensor/actuator level behind.
    plant.plant.SetDefaultView(21);
    // Leaves a filled device list behind, so the loop shows that SetPlant clears it.
    navigator.SetPlant(2, &plant.plant);
    ASSERT_GT(bar.Devices()->count(), 0);

    // Neither 0 nor 99 names a page: the views list is refilled with its four entries but none is
    // selected.
    for (const int absent : {0, 99}) {
        SCOPED_TRACE(absent);
        plant.plant.SetDefaultView(absent);
        navigator.SetPlant(2, &plant.plant);
        EXPECT_EQ(bar.Views()->count(), 4);
        EXPECT_EQ(bar.Views()->currentIndex(), -1);
        EXPECT_EQ(bar.Views()->currentText(), QString());
        EXPECT_EQ(navigator.GetSelectedPage(), 0);
        EXPECT_EQ(bar.Machines()->count(), 0);
        EXPECT_EQ(bar.Devices()->count(), 0);
        EXPECT_FALSE(bar.Machines()->isEnabled());
        EXPECT_FALSE(bar.Devices()->isEnabled());
        // "Nächste Ansicht" has no entry to move from.
        EXPECT_EQ(navigator.SelectNext(32776), 0);
        EXPECT_EQ(bar.Views()->currentIndex(), -1);
    }
    // A list filled by the navigator itself still selects what it says.
    navigator.SelectPage(&plant.plant, 10);
    EXPECT_EQ(bar.Machines()->currentText(), QStringLiteral("Maschine A"));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ViewNavigatorTest, NextEntryWrapsAndADisabledListDoesNotMove)
{
    buildPlant();
    navigator.FillViewCombo(&plant.plant);
    navigator.SelectPage(&plant.plant, 2);
    // With the last entry selected, the next entry wraps to index 0; SelectNext returns 1 when it
    // moved.
    bar.Views()->setCurrentIndex(bar.Views()->count() - 1);
    EXPECT_EQ(navigator.SelectNext(32776), 1);
    EXPECT_EQ(bar.Views()->currentIndex(), 0);
    navigator.SelectPage(&plant.plant, 2);
    EXPECT_EQ(navigator.SelectNext(32777), 0) << "the machine list is disabled at the plant level";
    EXPECT_EQ(navigator.SelectNext(32778), 0);
    // 4711 is the id of no list.
    EXPECT_EQ(navigator.SelectNext(4711), 0);
    navigator.SelectPage(&plant.plant, 10);
    // The machine list holds Maschine B (11) before Maschine A (10): from 10 at index 1 it wraps
    // to 11, then moves on to 10.
    EXPECT_EQ(navigator.SelectNext(32777), 1);
    EXPECT_EQ(navigator.GetSelectedPage(), 11);
    EXPECT_EQ(navigator.SelectNext(32777), 1);
    EXPECT_EQ(navigator.GetSelectedPage(), 10);
}

TEST_F(ViewNavigatorTest, ChoosingAPlantLevelPageEmptiesAndDisablesTheOtherLists)
{
    buildPlant();
    navigator.FillViewCombo(&plant.plant);
    navigator.SelectPage(&plant.plant, 21);
    // Index 0 is Halle, page 2; RefreshCombos with the views list's data 32776 acts on that
    // choice.
    bar.Views()->setCurrentIndex(0);
    navigator.RefreshCombos(&plant.plant, 32776);
    EXPECT_EQ(bar.Machines()->count(), 0);
    EXPECT_EQ(bar.Devices()->count(), 0);
    EXPECT_FALSE(bar.Machines()->isEnabled());
    EXPECT_FALSE(bar.Devices()->isEnabled());
    EXPECT_EQ(navigator.GetSelectedPage(), 2);
}

TEST_F(ViewNavigatorTest, ToolsMenuBeforeTheHelpMenuOnceAndGoneWithThePlant)
{
    buildPlant();
    navigator.SetPlant(2, &plant.plant);
    EXPECT_EQ(navigator.FindToolsMenu(), nullptr) << "ToolCount 0 adds no menu";

    // Two tools, then SetPlant twice, to show that reopening does not add a second tools menu.
    setTools({QStringLiteral("Editor;/usr/bin/true;0"), QStringLiteral("Terminal;/usr/bin/true x;1")});
    navigator.SetPlant(2, &plant.plant);
    navigator.SetPlant(2, &plant.plant);
    int menus = 0;
    for (QAction* a : menuBar.actions())
        menus += a->text() == QStringLiteral("&Werkzeuge") ? 1 : 0;
    EXPECT_EQ(menus, 1);
    QMenu* tools = navigator.FindToolsMenu();
    ASSERT_NE(tools, nullptr);
    const QList<QAction*> top = menuBar.actions();
    // Datei, Werkzeuge and ?, in that order.
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[1]->menu(), tools);
    EXPECT_EQ(top[2]->text(), QStringLiteral("&?"));
    ASSERT_EQ(tools->actions().size(), 2);
    EXPECT_EQ(tools->actions()[0]->text(), QStringLiteral("Editor"));
    // Action data counts up from 50000 in tool order.
    EXPECT_EQ(tools->actions()[0]->data().toUInt(), 50000u);
    EXPECT_EQ(tools->actions()[1]->data().toUInt(), 50001u);

    // Closing the plant removes the menu, empties the views list and hides the bar.
    navigator.SetPlant(0, nullptr);
    EXPECT_EQ(navigator.FindToolsMenu(), nullptr);
    EXPECT_EQ(bar.Views()->count(), 0);
    EXPECT_TRUE(bar.isHidden());
}

TEST_F(ViewNavigatorTest, BarFollowsTheLevelsSettingAtOpen)
{
    buildPlant();
    // The context's lambda reads barVisible when SetPlant runs, so each open follows the current
    // value.
    barVisible = false;
    navigator.SetPlant(2, &plant.plant);
    EXPECT_TRUE(bar.isHidden());
    barVisible = true;
    navigator.SetPlant(2, &plant.plant);
    EXPECT_FALSE(bar.isHidden());
}

TEST_F(ViewNavigatorTest, ConnectionPictureFollowsTheState)
{
    // States 1 and -1 give 176, 2 gives 178, and 0 and 7 give 177; the repeated 1 after 7 shows
    // the picture goes back.
    for (const auto& [state, bitmap] : {std::pair{1, 176u}, {2, 178u}, {0, 177u}, {7, 177u}, {1, 176u}, {-1, 176u}}) {
        connection = state;
        navigator.UpdateConnectionState();
        EXPECT_EQ(navigator.GetConnectionBitmap(), bitmap) << state;
        // A pixmap is set for every state, known or not.
        EXPECT_FALSE(bar.Picture()->pixmap().isNull());
    }
}

} // namespace
} // namespace nb

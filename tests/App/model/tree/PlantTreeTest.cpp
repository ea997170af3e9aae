/*
 * Checks the plant tree outside the archive. The tests cover how settings limit tool construction,
 * how recorded values get offsets in the record maps, how the plant fans polling requests out to
 * its tools, how combos and captions are filled, what Clear removes, and which lists own their
 * nodes. SmallPlant gives most tests a two-machine tree in which one device number appears twice,
 * so lookups by device number and recording file names meet a duplicate.
 */
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "values/BaseValueArray.h"
#include "values/BaseValueMultitext.h"
#include "ModelTestSupport.h"
#include "NBException.h"
#include "com/RequestList.h"
#include "TestPlant.h"
#include "TestValues.h"

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// A plant of two machines: M1 with tools A (device 1) and B (device 2), M2 with tool C
// (device 1 again).
struct SmallPlant : test::TestPlant {
    // Machine indices 0 and 1 go to addTool; the second argument is the device number, so A and C
    // both use 1.
    SmallPlant()
    {
        plant.SetNameText(QStringLiteral("Anlage"));
        addMachine(QStringLiteral("M1"));
        addMachine(QStringLiteral("M2"));
        a = addTool(0, 1, QStringLiteral("A"));
        b = addTool(0, 2, QStringLiteral("B"));
        c = addTool(1, 1, QStringLiteral("C"));
    }

    CBaseTool* a = nullptr;
    CBaseTool* b = nullptr;
    CBaseTool* c = nullptr;
};

// Collects the values of the list's entries in order. It also checks that each entry has the
// expected kind and priority 5, the priority the plant's polling methods use.
std::vector<CBaseValue*> entryValues(const CRequestList& list, int kind)
{
    std::vector<CBaseValue*> values;
    for (const auto& r : list.GetEntries()) {
        EXPECT_EQ(r.kind, kind);
        EXPECT_EQ(r.priority, 5);
        values.push_back(r.value);
    }
    return values;
}

} // namespace

TEST(PlantTreeTest, ToolNeedsRoomForTheStatusBlock)
{
    // The status block covers ids from VisValuesStartID up to VisValuesStartID plus
    // VisValuesCount, and must end below DataBufferSize. For 900 + 100 = 1000, a buffer of 1000 is
    // too small and 1001 fits. For 65000 + 1000 = 66000, no buffer of at most 65535 is big enough.
    const struct {
        const char* config;
        bool fits;
    } cases[] = {
        {"[Config]\r\nVisValuesStartID=900\r\nVisValuesCount=100\r\nDataBufferSize=1000\r\n", false},
        {"[Config]\r\nVisValuesStartID=900\r\nVisValuesCount=100\r\nDataBufferSize=1001\r\n", true},
        {"[Config]\r\nVisValuesStartID=65000\r\nVisValuesCount=1000\r\nDataBufferSize=65535\r\n", false},
    };
    for (const auto& c : cases) {
        // Settings built from the config text, valid for this case only.
        PlantSettings settings{QByteArray(c.config)};
        if (c.fits) {
            CBaseTool tool(nullptr);
            ASSERT_NE(tool.GetStatusBlock(), nullptr);
            EXPECT_EQ(tool.GetStatusBlock()->GetId(), 900);
            EXPECT_EQ(tool.GetStatusBlock()->GetCount(), 100);
            EXPECT_EQ(tool.GetStatusBlock()->GetFlags(), 0);
            EXPECT_EQ(tool.GetWordImageSize(), 1001);
            continue;
        }
        try {
            CBaseTool tool(nullptr);
            ADD_FAILURE() << c.config;
        } catch (const CNBException& e) {
            // The error carries code -127, with the configured start id and count as its arguments
            // 1 and 2.
            EXPECT_EQ(e.GetCode(), -127);
            EXPECT_EQ(e.GetArgument(1), QString::number(settings.settings().GetVisValuesStartID()));
            EXPECT_EQ(e.GetArgument(2), QString::number(settings.settings().GetVisValuesCount()));
        }
    }

    // What the archive reader creates has the word image only.
    PlantSettings settings;
    CBaseTool stored;
    EXPECT_EQ(stored.GetStatusBlock(), nullptr);
    EXPECT_EQ(stored.GetWordImageSize(), 64);
    EXPECT_EQ(stored.GetEngine(), nullptr);
}

TEST(PlantTreeTest, RecordMapsPlaceEachRecordedValueOnce)
{
    PlantSettings settings;
    CBaseTool tool(nullptr);
    CValueList& recorded = tool.GetRecordedValues();
    recorded.Add(new TestUint(51, 1, &tool));
    recorded.Add(new TestTwoWords(60, 1, &tool));
    recorded.Add(new TestUint(52, 1, &tool));
    // Place 51 at word 0, 60 at words 1 and 2, and 52 at word 3, for 4 words in all.
    recorded.Add(new TestTwoWords(60, 1, &tool)); // a second line for 60 adds nothing
    tool.BuildRecordMaps();

    EXPECT_EQ(*tool.GetRecordOffsets().Find(51), 0);
    EXPECT_EQ(*tool.GetRecordOffsets().Find(60), 1);
    EXPECT_EQ(*tool.GetRecordOffsets().Find(52), 3);
    EXPECT_EQ(*tool.GetRecordWidths().Find(51), 1);
    EXPECT_EQ(*tool.GetRecordWidths().Find(60), 2);
    EXPECT_EQ(*tool.GetRecordWidths().Find(52), 1);
    EXPECT_EQ(tool.GetRecordOffsets().GetCount(), 3);
    EXPECT_EQ(tool.GetRecordWords(), 4);
    EXPECT_TRUE(tool.UsesRecordMaps());
    // The maps keep the class library's order: ids 51, 52 and 60 share a bucket.
    EXPECT_EQ(tool.GetRecordOffsets().Keys(), (std::vector<uint16_t>{52, 60, 51}));

    // Building again places nothing twice.
    tool.BuildRecordMaps();
    EXPECT_EQ(tool.GetRecordWords(), 4);
}

TEST(PlantTreeTest, PollingFanOuts)
{
    PlantSettings settings;
    SmallPlant p;
    CRequestList requests;
    // Turning polling on adds one cyclic read per tool, for its status block, in tool order;
    // turning it off removes them all.
    p.plant.SetVisualizationPolling(true, requests);
    EXPECT_EQ(entryValues(requests, REQ_READ_CYCLIC),
              (std::vector<CBaseValue*>{p.a->GetStatusBlock(), p.b->GetStatusBlock(), p.c->GetStatusBlock()}));
    p.plant.SetVisualizationPolling(false, requests);
    EXPECT_EQ(requests.GetCount(), 0);

    // Remote-control values in map order per tool: ids 0x21 and 0x12 share no bucket, 0x11 and
    // 0x12 share bucket 1, where the newer comes first.
    std::vector<CBaseValue*> made;
    for (uint16_t id : {0x11, 0x21, 0x12}) {
        auto* value = new TestUint(id, 0x0002, p.a);
        p.a->SetRemoteControlValue(value);
        made.push_back(value);
    }
    auto* onC = new TestUint(0x05, 0x0002, p.c);
    p.c->SetRemoteControlValue(onC);
    p.plant.SetRemoteControlPolling(true, requests);
    // Tools come in list order, and within a tool the values come in map order: 0x12, 0x11, 0x21
    // on A, then 0x05 on C.
    EXPECT_EQ(entryValues(requests, REQ_WRITE_CYCLIC), (std::vector<CBaseValue*>{made[2], made[0], made[1], onC}));
    p.plant.SetRemoteControlPolling(false, requests);
    EXPECT_EQ(requests.GetCount(), 0);

    // A value replaced under its id is deleted (sanitizers watch); the map holds the new one.
    auto* replacement = new TestUint(0x11, 0x0002, p.a);
    p.a->SetRemoteControlValue(replacement);
    EXPECT_EQ(p.a->GetRemoteControlValue(0x11), replacement);
    // Replacing a value under an existing id keeps the count at 3.
    EXPECT_EQ(p.a->GetRemoteControl().GetCount(), 3);
}

TEST(PlantTreeTest, CombosAndCaptions)
{
    PlantSettings settings;
    SmallPlant p;
    RecordingChoiceList combo;
    combo.AddString(QStringLiteral("alt"), 0);
    // FillToolCombo clears the combo first (one reset), so the old "alt" entry is gone.
    p.plant.FillToolCombo(combo);
    EXPECT_EQ(combo.texts, (std::vector<QString>{"M1 - A", "M1 - B", "M2 - C"}));
    EXPECT_EQ(combo.data, (std::vector<intptr_t>{ItemDataOf(p.a), ItemDataOf(p.b), ItemDataOf(p.c)}));
    EXPECT_EQ(combo.resets, 1);

    RecordingChoiceList machineCombo;
    machineCombo.AddString(QStringLiteral("kept"), 0);
    // With false the machine appends to what the combo holds; with true it clears the combo first.
    p.plant.GetEngines().GetEngine(1)->FillToolCombo(machineCombo, false);
    EXPECT_EQ(machineCombo.texts, (std::vector<QString>{"kept", "M2 - C"}));
    p.plant.GetEngines().GetEngine(1)->FillToolCombo(machineCombo, true);
    EXPECT_EQ(machineCombo.texts, (std::vector<QString>{"M2 - C"}));

    RecordingChoiceList machines;
    p.plant.GetEngines().FillComboBox(machines);
    EXPECT_EQ(machines.texts, (std::vector<QString>{"M1", "M2"}));
    EXPECT_EQ(machines.selection, 0);
    CBaseTools empty;
    // An empty list still clears the combo and leaves no selection (-1).
    empty.FillComboBox(machines);
    EXPECT_TRUE(machines.texts.empty());
    EXPECT_EQ(machines.selection, -1);

    CBaseTool loose(nullptr);
    loose.SetNameText(QStringLiteral("<b>Solo</b>"));
    // Without a machine the caption is the name alone, with the markup removed.
    EXPECT_EQ(loose.GetCaption(), QStringLiteral("Solo"));

    int index = -1;
    EXPECT_EQ(p.plant.GetTools().FindByDeviceNr(1, &index), p.a);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(p.plant.GetTools().FindByDeviceNr(2, &index), p.b);
    EXPECT_EQ(index, 1);
    // For device 1 the first match wins, which is A at index 0 and not C. A number not found gives
    // nullptr, and the index ends at the tool count, 3.
    EXPECT_EQ(p.plant.GetTools().FindByDeviceNr(7, &index), nullptr);
    EXPECT_EQ(index, 3);
}

TEST(PlantTreeTest, ParameterAndRecordedValueLists)
{
    PlantSettings settings;
    CBaseTool tool(nullptr);
    auto* first = new TestUint(1, 3, &tool);
    first->SetNameText(QStringLiteral("Eins"));
    auto* second = new TestUint(2, 3, &tool);
    second->SetNameText(QStringLiteral("Zwei"));
    tool.GetParameters().Add(first);
    tool.GetParameters().Add(second);
    RecordingChoiceList rows;
    rows.AddString(QStringLiteral("old row"), 0);
    // Filling replaces the old row, and each row's data points to its value.
    tool.FillParameterList(rows);
    EXPECT_EQ(rows.texts, (std::vector<QString>{"Eins", "Zwei"}));
    EXPECT_EQ(rows.data, (std::vector<intptr_t>{ItemDataOf(first), ItemDataOf(second)}));

    // FillRecordedValueCombo selects the value whose id matches. With no match, it selects index 0
    // only when selectSingle is set and there is exactly one value; otherwise it selects -1. The
    // recorded ids start at 41, so id 42 is index 1.
    const struct {
        int values;
        uint16_t id;
        int selection;
        bool selectSingle = true;
    } cases[] = {{1, 0, 0},        {1, 99, 0},         {3, 42, 1},        {3, 0, -1}, {3, 99, -1},
                 {0, 42, -1},      {1, 0, -1, false},  {1, 41, 0, false}, {3, 42, 1, false}};
    for (const auto& c : cases) {
        CBaseTool recorder(nullptr);
        for (int i = 0; i < c.values; ++i) {
            auto* value = new TestUint(uint16_t(41 + i), 1, &recorder);
            value->SetNameText(QStringLiteral("R%1").arg(i));
            recorder.GetRecordedValues().Add(value);
        }
        RecordingChoiceList combo;
        recorder.FillRecordedValueCombo(combo, c.id, c.selectSingle);
        EXPECT_EQ(combo.GetCount(), c.values);
        EXPECT_EQ(combo.selection, c.selection) << c.values << " " << c.id;
    }
}

TEST(PlantTreeTest, ClearDeletesEverything)
{
    PlantSettings settings;
    SmallPlant p;
    p.plant.SetDefaultView(4);
    // Pages refer to the tools' values; the plant deletes them first.
    auto* page = new CBaseNode;
    page->SetNameText(QStringLiteral("Seite"));
    p.plant.GetViews().SetAt(4, page);
    p.a->GetParameters().Add(new TestUint(3, 1, p.a));
    p.a->GetRecordedValues().Add(new TestUint(41, 1, p.a));
    p.a->BuildRecordMaps();
    p.a->SetRemoteControlValue(new TestUint(5, 2, p.a));

    // Clearing one tool empties its lists, its map and its name, but keeps its status block.
    p.a->Clear();
    EXPECT_EQ(p.a->GetParameters().GetCount(), 0);
    EXPECT_EQ(p.a->GetRecordedValues().GetCount(), 0);
    EXPECT_EQ(p.a->GetRecordOffsets().GetCount(), 0);
    EXPECT_EQ(p.a->GetRemoteControl().GetCount(), 0);
    EXPECT_EQ(p.a->GetName(), QString());
    EXPECT_NE(p.a->GetStatusBlock(), nullptr); // the block stays with the tool

    // Curve 0 points at a value of tool B, which Clear deletes; afterwards the curve must hold
    // nullptr.
    p.plant.GetLineAttributes(0)->SetValue(p.b->GetStatusBlock());
    p.plant.Clear();
    EXPECT_EQ(p.plant.GetTools().GetCount(), 0);
    EXPECT_EQ(p.plant.GetEngines().GetCount(), 0);
    EXPECT_TRUE(p.plant.GetViews().IsEmpty());
    EXPECT_EQ(p.plant.GetDefaultView(), 0);
    EXPECT_EQ(p.plant.GetName(), QString());
    EXPECT_EQ(p.plant.GetOptions(), nullptr);
    // The curves stay, without the values of the deleted tools.
    ASSERT_NE(p.plant.GetLineAttributes(0), nullptr);
    EXPECT_EQ(p.plant.GetLineAttributes(0)->GetValue(), nullptr);
    // Index 8 and -1 lie outside the curve array and give nullptr.
    EXPECT_EQ(p.plant.GetLineAttributes(8), nullptr);
    EXPECT_EQ(p.plant.GetLineAttributes(-1), nullptr);
}

TEST(PlantTreeTest, ListsOwnOrReferTheirNodes)
{
    PlantSettings settings;
    auto* tool = new CBaseTool(nullptr);
    {
        CBaseTools references;
        // This list only refers to the tool. The owning list below is the one that deletes it.
        references.SetOwnsElements(false);
        references.Add(tool);
        CBaseTools owner;
        owner.Add(tool);
        owner.Append(owner); // the same pointers once more; nothing is copied
        EXPECT_EQ(owner.GetCount(), 2);
        // Remove drops one of the two entries and deletes nothing, so the owner ends with a single
        // pointer.
        owner.Remove(tool);
        EXPECT_EQ(owner.GetCount(), 1);
        EXPECT_EQ(owner.GetAt(1), nullptr);
        EXPECT_EQ(owner.GetAt(-1), nullptr);
    } // the owning list deletes the tool once, the reference list not at all

    CBaseEngine first;
    CBaseEngine second;
    second.GetTools().Add(new CBaseTool(&second));
    // AppendTools copies pointers, so both machines share the tool. RemoveAll(false) then takes
    // them out of the first machine without deleting, leaving the second machine to delete the
    // tool once.
    first.AppendTools(second);
    EXPECT_EQ(first.GetTools().GetTool(0), second.GetTools().GetTool(0));
    first.GetTools().RemoveAll(false);
    first.SetPlant(nullptr);
    EXPECT_EQ(first.GetPlant(), nullptr);
}

TEST(PlantTreeTest, RecordingFilesAreNeverShared)
{
    PlantSettings settings;
    SmallPlant p;
    const QString folder = settings.settings().GetDataLoggingPath();
    // The names follow "dl", the recording number, "x" and the device number. C repeats device 1
    // within the plant, so it gets the suffix "_1", while a tool outside any plant with device 1
    // gets none.
    EXPECT_EQ(p.a->GetRecordingFileName(0), folder + QStringLiteral("dl0x1.tmp"));
    EXPECT_EQ(p.b->GetRecordingFileName(1), folder + QStringLiteral("dl1x2.tmp"));
    // C has device number 1 as well.
    EXPECT_EQ(p.c->GetRecordingFileName(0), folder + QStringLiteral("dl0x1_1.tmp"));
    CBaseTool loose(nullptr);
    loose.SetDeviceNr(1);
    EXPECT_EQ(loose.GetRecordingFileName(1), folder + QStringLiteral("dl1x1.tmp"));
}

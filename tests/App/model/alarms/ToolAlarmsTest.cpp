/*
 * Tests how a tool's fault values turn status-block reads into alarms, and how the tool fills a
 * fault-value combo. FaultDevice builds a one-tool plant with two fault values. Its read() writes
 * words into a fake device, reads the status block from it, and then lets the tool update the
 * manager. The step table checks the change count, the current alarms and the number of records
 * after each read.
 */
#include "AlarmTestSupport.h"
#include "TestPlant.h"
#include "alarms/AlarmItem.h"
#include "alarms/AlarmManager.h"
#include "values/BaseValueArray.h"
#include "visual/BaseVValueFehler.h"

#include <gtest/gtest.h>

#include <map>

using namespace nb;
using namespace nb::test;

namespace {

// A device with two fault values in its status block: word 41 bits 0..1 (alarm 17) and word 42
// bit 15 (alarm 18).
struct FaultDevice {
    // Builds the plant with one tool, and takes that tool.
    FaultDevice()
        : plant(1)
        , tool(*plant.tools.at(0))
    {
        // Marks the status block readable before any read.
        tool.GetStatusBlock()->SetFlags(VALUE_READABLE);
        temperature = addFault(41, 0x0003, 17, QStringLiteral("Übertemperatur"));
        emergency = addFault(42, 0x8000, 18, QStringLiteral("Not-Aus"));
    }
    // Adds a fault value on a status word with the given bit mask and alarm number. It keeps the
    // raw pointer so tests can compare alarm sources and combo data with it.
    CBaseVValueFehler* addFault(int word, uint16_t bits, uint16_t number, const QString& name)
    {
        auto* value = new CBaseVValueFehler(word, &tool);
        // Group mask 0x0001.
        value->SetAlarm(bits, number, 0x0001);
        value->SetNameText(name);
        tool.GetFaultValues().Add(value);
        return value;
    }
    // The polling thread's status-block read, then the main frame's update.
    int read(const std::map<int, int>& words, CAlarmManager& manager)
    {
        // Words not in the map keep the value of an earlier step, because the fake device's words
        // persist.
        for (const auto& [id, word] : words)
            device.ints[{1, id}] = word;
        EXPECT_EQ(tool.GetStatusBlock()->ReadValue(&device), 0);
        // Returns the tool's count of changed fault values, which the step table checks.
        return tool.UpdateAlarms(manager);
    }

    TestPlant plant;
    CBaseTool& tool;
    FakeDeviceAccess device;
    CBaseVValueFehler* temperature = nullptr;
    CBaseVValueFehler* emergency = nullptr;
};

} // namespace

TEST(ToolAlarmsTest, AStatusBlockReadRaisesAndClearsAlarms)
{
    AlarmFolder alarms;
    alarms.now = utc(2001, 1, 10, 8);
    FaultDevice d;
    CAlarmManager manager;
    const CAlarmSource* temperature = d.temperature;
    const CAlarmSource* emergency = d.emergency;

    // The clock moves 10 seconds before each read, so step i reads at start + 10·(i+1). For
    // example, temperature comes at step 1 (start+20), and emergency goes at step 7 (start+80).
    const struct {
        std::map<int, int> words;
        int changed;
        std::vector<const CAlarmSource*> current;
        size_t records;
    } steps[] = {
        {{{41, 0x0000}, {42, 0x0000}}, 0, {}, 0},
        {{{41, 0x0001}}, 1, {temperature}, 1},
        {{{41, 0x0003}}, 1, {temperature}, 1}, // the masked bits changed, the alarm stays
        {{{41, 0x0007}}, 0, {temperature}, 1}, // a bit outside the mask
        {{{42, 0x8000}}, 1, {temperature, emergency}, 2},
        {{{41, 0x0004}}, 1, {emergency}, 2},
        {{}, 0, {emergency}, 2},
        {{{42, 0x0000}}, 1, {}, 2},
    };
    // One manager and one day file run through all the steps, so each step builds on the one
    // before.
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        alarms.now += 10;
        EXPECT_EQ(d.read(steps[i].words, manager), steps[i].changed);
        std::vector<const CAlarmSource*> current;
        for (const CAlarmEntry& entry : manager.GetEntries())
            current.push_back(entry.GetValue());
        EXPECT_EQ(current, steps[i].current);
        std::vector<std::unique_ptr<CAlarmItem>> items;
        FillAlarmEntryList(QStringLiteral("10.alm"), items);
        // The record count rises only when an alarm comes. When an alarm goes, its gone mark is
        // written into its existing record.
        EXPECT_EQ(items.size(), steps[i].records);
    }

    std::vector<std::unique_ptr<CAlarmItem>> items;
    ASSERT_TRUE(FillAlarmEntryList(QStringLiteral("10.alm"), items));
    ASSERT_EQ(items.size(), 2u);
    const int64_t start = utc(2001, 1, 10, 8);
    EXPECT_EQ(items[0]->GetText(), QStringLiteral("Übertemperatur"));
    EXPECT_EQ(items[0]->GetNumber(), 17);
    EXPECT_EQ(items[0]->GetComeTime(), start + 20);
    // At step 5, 0x0004 clears both masked bits of word 41, so temperature goes at start+60.
    EXPECT_EQ(items[0]->GetGoneTime(), start + 60);
    EXPECT_EQ(items[1]->GetText(), QStringLiteral("Not-Aus"));
    EXPECT_EQ(items[1]->GetNumber(), 18);
    EXPECT_EQ(items[1]->GetComeTime(), start + 50);
    EXPECT_EQ(items[1]->GetGoneTime(), start + 80);
    EXPECT_EQ(items[1]->IsGone(), 1);
    EXPECT_TRUE(alarms.reports.empty());
}

TEST(ToolAlarmsTest, TheFaultValueComboSelectsByIdAndBitMask)
{
    AlarmFolder alarms;
    FaultDevice d;
    // The selection is the index of the value whose word and bits both match, or -1 when none
    // matches. With word 42 and bits 0x0003, only the word matches.
    const struct {
        uint16_t id;
        uint16_t bits;
        int selection;
    } cases[] = {
        {41, 0x0003, 0}, {42, 0x8000, 1}, {42, 0x0003, -1}, {0, 0x8000, -1}, {42, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        RecordingChoiceList combo;
        d.tool.FillAlarmValueCombo(combo, c.id, c.bits);
        // Every fault value is listed in the order it was added, whatever was asked for.
        EXPECT_EQ(combo.texts, (std::vector<QString>{QStringLiteral("Übertemperatur"), QStringLiteral("Not-Aus")}));
        EXPECT_EQ(combo.data, (std::vector<intptr_t>{ItemDataOf(d.temperature), ItemDataOf(d.emergency)}));
        EXPECT_EQ(combo.selection, c.selection);
    }

    // A single fault value is selected whatever was asked for.
    FaultDevice single;
    // The value is taken out of the list before it is deleted, so the list holds only temperature.
    single.tool.GetFaultValues().Remove(single.emergency);
    delete single.emergency;
    RecordingChoiceList combo;
    single.tool.FillAlarmValueCombo(combo, 99, 0x0100);
    EXPECT_EQ(combo.selection, 0);
    // Unless only a match may be selected.
    RecordingChoiceList matchOnly;
    // Passing false turns off the rule that a lone value is always selected.
    single.tool.FillAlarmValueCombo(matchOnly, 99, 0x0100, false);
    EXPECT_EQ(matchOnly.selection, -1);
    RecordingChoiceList match;
    single.tool.FillAlarmValueCombo(match, 41, 0x0003, false);
    EXPECT_EQ(match.selection, 0);
}

#include "entry/FlagsController.h"
#include "entry/LogicManagerController.h"
#include "entry/NumberEntryController.h"
#include "entry/RelaisEntryController.h"
#include "entry/SwitchGroupController.h"
#include "entry/TextEntryController.h"
#include "entry/TextListController.h"
#include "entry/YesNoController.h"
#include "tree/BaseTool.h"
#include "values/BaseValueBit.h"
#include "values/BaseValueBitField.h"
#include "values/BaseValueFlags.h"
#include "values/BaseValueHex.h"
#include "values/BaseValueLogicMgr.h"
#include "values/BaseValueMultitext.h"
#include "values/BaseValueRelais.h"
#include "values/BaseValueString.h"
#include "values/BaseValueUINT.h"
#include "visual/BaseValueTextList.h"
#include "EntryTestSupport.h"

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

TEST(EntryController, OkAndHiddenInputFollowTheFlags)
{
    CBaseTool tool{nullptr};
    const struct Case {
        uint16_t flags;
        bool ok;
        bool hidden;
    } cases[] = {{0x0, false, false}, {0x1, false, false}, {0x2, true, true}, {0x3, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        CBaseValueUINT value(10, c.flags, &tool);
        value.SetNameText(QStringLiteral("<b>Drehzahl</b>"));
        CNumberEntryController entry(value, CEntryController::IsHiddenInputValue(value));
        EXPECT_EQ(entry.OkEnabled(), c.ok);
        EXPECT_EQ(entry.HiddenInput(), c.hidden);
        EXPECT_EQ(entry.Name(), QStringLiteral("Drehzahl"));
    }
}

TEST(EntryController, NumbersAreTakenByTheValuesRules)
{
    CBaseTool tool{nullptr};
    CBaseValueUINT value(10, 3, &tool);
    value.SetFormat(formatted("000.0"));
    value.SetUnit(formatted("kW"));
    value.SetRange(0, 1000);
    value.SetRaw(55, 0, 0xFFFF);
    value.SetValid(1);
    CNumberEntryController entry(value, false);
    EXPECT_EQ(entry.Text(), QStringLiteral("005.5"));
    EXPECT_EQ(entry.PictureText(), QStringLiteral("000.0 kW"));
    EXPECT_EQ(entry.RangeText(), QStringLiteral("000.0 kW ... 100.0 kW"));

    const struct Case {
        const char* text;
        unsigned message;
        uint16_t raw; // afterwards
    } cases[] = {
        {"12.3", 0, 123}, {"100.0", 0, 1000}, {"100.1", 137, 1000}, {"-1", 137, 1000}, {"0", 0, 0},
        {"12ab", 137, 0}, {"ab12", 137, 0}, {"", 137, 0}, {"1.2.3", 137, 0}, {"12 kW", 137, 0}, {" 7.5 ", 0, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(entry.Accept(QString::fromUtf8(c.text)), c.message);
        EXPECT_EQ(value.GetRaw(0), c.raw);
    }

    // An edited value that was never read holds what the device is to get: it becomes valid.
    CBaseValueUINT unread(11, 3, &tool);
    unread.SetRange(0, 100);
    CNumberEntryController unreadEntry(unread, false);
    EXPECT_EQ(unreadEntry.Accept(QStringLiteral("200")), 137u);
    EXPECT_EQ(unread.IsValid(), 0);
    EXPECT_EQ(unreadEntry.Accept(QStringLiteral("7")), 0u);
    EXPECT_EQ(unread.IsValid(), 1);
}

TEST(EntryController, AHexTextWithABadDigitIsRefusedLikeAnyOther)
{
    CBaseTool tool{nullptr};
    CBaseValueHex value(10, 3, &tool);
    value.SetFormat(formatted("0000"));
    value.SetRaw(0x1234, 0, 0xFFFF);
    CNumberEntryController entry(value, false);
    EXPECT_EQ(entry.Accept(QStringLiteral("12g4")), 137u);
    EXPECT_EQ(value.GetRaw(0), 0x1234);
    EXPECT_EQ(entry.Accept(QStringLiteral("beef")), 0u);
    EXPECT_EQ(value.GetRaw(0), 0xBEEF);
}

TEST(EntryController, ARefusedRelayExpressionLeavesTheValueAsItWas)
{
    CBaseTool tool{nullptr};
    CBaseValueRelais value(10, 3, &tool);
    ASSERT_EQ(value.SetFromText(QStringLiteral("4*5")), 0);
    value.SetValid(1);
    CRelaisEntryController entry(value, false);
    EXPECT_EQ(entry.Text(), QStringLiteral("4*5"));
    const struct Case {
        const char* text;
        unsigned message;
        const char* shown;
    } cases[] = {
        {"1+2x", 137, "4*5"}, {"x", 137, "4*5"}, {"300", 137, "4*5"}, {"1 + -2 * 3", 0, "1+-2*3"}, {"9+", 0, "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(entry.Accept(QString::fromUtf8(c.text)), c.message);
        EXPECT_EQ(entry.Text(), QString::fromUtf8(c.shown));
        if (c.message == 0) {
            ASSERT_EQ(value.SetFromText(QStringLiteral("4*5")), 0);
        }
    }
}

TEST(EntryController, TextsArePaddedToTheirLength)
{
    CBaseTool tool{nullptr};
    CBaseValueString value(10, 3, 8, 1, &tool);
    CTextEntryController entry(value, false);
    EXPECT_EQ(entry.MaxChars(), 8);
    // Not read: nothing to show, so OK never sends a placeholder.
    EXPECT_EQ(entry.Text(), QString());
    EXPECT_EQ(entry.Accept(QStringLiteral("Pumpe")), 0u);
    EXPECT_EQ(value.IsValid(), 1);
    EXPECT_EQ(value.GetDeviceText(), QStringLiteral("Pumpe   "));
    EXPECT_EQ(entry.Text(), QStringLiteral("Pumpe"));
    EXPECT_EQ(entry.Accept(QStringLiteral("Kreiselpumpe")), 0u);
    EXPECT_EQ(value.GetDeviceText(), QStringLiteral("Kreiselp"));
}

TEST(EntryController, SwitchGroup)
{
    CBaseTool tool{nullptr};
    CBaseValueBitField value(10, 3, &tool);
    value.SetFormat(formatted("JN"));
    value.SetRaw(0x9ABC, 0, 0xFFFF);
    CSwitchGroupController entry(value);
    // Buttons 1013 .. 1010 for bits 15 .. 12.
    const QStringList shown{entry.SwitchText(0), entry.SwitchText(1), entry.SwitchText(2), entry.SwitchText(3)};
    EXPECT_EQ(shown, (QStringList{"J", "N", "N", "J"}));
    EXPECT_EQ(entry.Toggled(QStringLiteral("N")), QStringLiteral("J"));
    EXPECT_EQ(entry.Toggled(QStringLiteral("J")), QStringLiteral("N"));
    EXPECT_EQ(entry.Toggled(QStringLiteral("?")), QStringLiteral("J"));

    const struct Case {
        std::array<const char*, 4> texts;
        unsigned message;
        int badSwitch;
        uint16_t word;
    } cases[] = {
        {{"J", "J", "N", "J"}, 0, -1, 0xDABC},
        {{"N", "N", "N", "N"}, 0, -1, 0x0ABC},
        {{"J", "J", "x", "J"}, 138, 2, 0x0ABC},
        {{"J", "J", "J", ""}, 138, 3, 0x0ABC},
        {{"J", "J", "J", "J"}, 0, -1, 0xFABC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        std::array<QString, 4> texts;
        for (size_t i = 0; i < 4; ++i)
            texts[i] = QString::fromUtf8(c.texts[i]);
        int bad = -1;
        EXPECT_EQ(entry.Accept(texts, &bad), c.message);
        EXPECT_EQ(bad, c.badSwitch);
        EXPECT_EQ(value.GetRaw(0), c.word);
    }
}

TEST(EntryController, YesNo)
{
    CBaseTool tool{nullptr};
    CBaseValueBit value(10, 3, &tool);
    value.SetMask(0x0004);
    value.SetTexts(QStringLiteral("Ein"), QStringLiteral("Aus"));
    value.SetRaw(0x0104, 0, 0xFFFF);
    CYesNoController entry(value);
    EXPECT_EQ(entry.Choice(), 1);
    EXPECT_EQ(entry.SetText(), QStringLiteral("Ein"));
    EXPECT_EQ(entry.ClearText(), QStringLiteral("Aus"));
    EXPECT_EQ(entry.Accept(0), 0);
    EXPECT_EQ(value.GetRaw(0), 0x0100);
    EXPECT_EQ(entry.Choice(), 0);
    EXPECT_EQ(entry.Accept(-1), -1);
    EXPECT_EQ(value.GetRaw(0), 0x0100);
    EXPECT_EQ(entry.Accept(1), 0);
    EXPECT_EQ(value.GetRaw(0), 0x0104);
}

TEST(EntryController, FlagsAreSortedAndMergedUnderTheMask)
{
    CBaseTool tool{nullptr};
    CBaseValueFlags value(10, 3, &tool);
    value.AddFlag(0x0001, QStringLiteral("Zulauf"));
    value.AddFlag(0x0002, QStringLiteral("ablauf"));
    value.AddFlag(0x0008, QStringLiteral("Motor"));
    value.SetUsedBits(0x000B);
    value.SetRaw(0x0012, 0, 0xFFFF);
    CFlagsController entry(value);
    const auto items = entry.Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, QStringLiteral("ablauf"));
    EXPECT_EQ(items[1].text, QStringLiteral("Motor"));
    EXPECT_EQ(items[2].text, QStringLiteral("Zulauf"));
    EXPECT_TRUE(items[0].checked);
    EXPECT_FALSE(items[1].checked);
    EXPECT_EQ(items[1].bit, 0x0008);
    // Bits 1, 2 and 8 checked: 11 within the mask; bit 0x10 outside it stays.
    EXPECT_EQ(entry.Accept(11), 0u);
    EXPECT_EQ(value.GetRaw(0), 0x001B);
    EXPECT_EQ(entry.Accept(0x00F4), 0u);
    EXPECT_EQ(value.GetRaw(0), 0x0010);
}

TEST(EntryController, TextList)
{
    CBaseTool tool{nullptr};
    CBaseValueMultitext value(10, 3, &tool);
    value.SetMask(0x00F0);
    for (const char* text : {"Aus", "Hand", "Auto", "Fern", "Test", "Wartung"})
        value.AddText(formatted(text));
    value.SetRaw(0x0A30, 0, 0xFFFF);
    CTextListController entry(value);
    EXPECT_EQ(entry.Items(), (QStringList{"Aus", "Hand", "Auto", "Fern", "Test", "Wartung"}));
    EXPECT_EQ(entry.Index(), 3);
    EXPECT_EQ(entry.Accept(5), 0u);
    EXPECT_EQ(value.GetRaw(0), 0x0A50);
    EXPECT_EQ(value.IsValid(), 1);
    for (int bad : {-1, 6}) {
        EXPECT_EQ(entry.Accept(bad), CTextListController::IDS_CHOOSE_FROM_LIST);
        EXPECT_EQ(value.GetRaw(0), 0x0A50);
    }
    // An index that names no text: nothing chosen.
    value.SetRaw(0x0090, 0, 0xFFFF);
    EXPECT_EQ(entry.Index(), -1);

    // Two bits hold four texts: a fifth is not offered, and choosing it anyway changes nothing,
    // least of all the bit above the mask.
    CBaseValueMultitext narrow(11, 3, &tool);
    narrow.SetMask(0x0030);
    for (const char* text : {"Aus", "Hand", "Auto", "Fern", "Test"})
        narrow.AddText(formatted(text));
    narrow.SetRaw(0x0F8F, 0, 0xFFFF);
    CTextListController narrowEntry(narrow);
    EXPECT_EQ(narrowEntry.Items(), (QStringList{"Aus", "Hand", "Auto", "Fern"}));
    EXPECT_EQ(narrowEntry.Accept(4), CTextListController::IDS_CHOOSE_FROM_LIST);
    EXPECT_EQ(narrow.GetRaw(0), 0x0F8F);
    EXPECT_EQ(narrowEntry.Accept(3), 0u);
    EXPECT_EQ(narrow.GetRaw(0), 0x0FBF);
    EXPECT_EQ(narrowEntry.Index(), 3);
}

namespace {

// A logic value at id 10 with the signal lists 20 and 21 (input 3 has none).
struct LogicDevice {
    LogicDevice()
    {
        for (auto [id, texts] : {std::pair<uint16_t, QStringList>{20, {"E1", "E2", "", "E4"}},
                                 std::pair<uint16_t, QStringList>{21, {"M1", "M2"}}}) {
            auto* list = new CBaseValueTextList(id, 0, &tool);
            for (const QString& text : texts)
                list->AddText(text);
            tool.GetExtraParameters().Add(list);
        }
        value = new CBaseValueLogicMgr(10, 3, &tool);
        value->SetTextListId(0, 20);
        value->SetTextListId(1, 21);
        value->SetTextListId(2, 22);
        value->SetLabel(CBaseValueLogicMgr::TimePicture, formatted("00.0"));
        value->SetLabel(CBaseValueLogicMgr::FirstTimeLabel, formatted("Anzug"));
        value->SetLabel(CBaseValueLogicMgr::TimeUnit, formatted("s"));
        tool.GetParameters().Add(value);
    }
    CBaseTool tool{nullptr};
    CBaseValueLogicMgr* value = nullptr;
};

} // namespace

TEST(EntryController, LogicManagerEnablesTheSignalsInUse)
{
    LogicDevice device;
    CLogicManagerController entry(*device.value);
    const struct Case {
        int mode;
        bool enabled;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {9, false}, {-1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        entry.SetInputMode(1, c.mode);
        EXPECT_EQ(entry.SignalEnabled(1), c.enabled);
    }
    entry.SetGateType(0, 8);
    EXPECT_EQ(entry.GateType(0), 5);
    EXPECT_EQ(entry.TimeLabel(0), QStringLiteral("Anzug"));
    EXPECT_EQ(entry.UnitText(), QStringLiteral("s"));
    // The signals without empty texts, each with its index in the list.
    const auto signalList = entry.Signals(0);
    ASSERT_EQ(signalList.size(), 3u);
    EXPECT_EQ(signalList[2].text, QStringLiteral("E4"));
    EXPECT_EQ(signalList[2].index, 3);
    EXPECT_TRUE(entry.Signals(2).empty());
    EXPECT_FALSE(entry.HasSignalList(2));
}

TEST(EntryController, LogicManagerTakesEverythingAtOk)
{
    LogicDevice device;
    CBaseValueLogicMgr& value = *device.value;
    for (int i = 0; i < 7; ++i)
        value.SetWord(uint16_t(i == 3 ? 0xA30C : 1), i, 0xFFFF);
    value.SetWord(9, 6, 0xFFFF);
    CLogicManagerController entry(value);
    EXPECT_EQ(entry.TimeText(0), QStringLiteral("00.1"));
    EXPECT_EQ(entry.SelectedSignal(0), QStringLiteral("E2"));
    EXPECT_EQ(entry.SelectedSignal(1), QStringLiteral("M2"));

    entry.SetTimeText(0, QStringLiteral("12.5"));
    entry.SetTimeText(1, QStringLiteral("-3"));
    entry.NormalizeTimes();
    EXPECT_EQ(entry.TimeText(0), QStringLiteral("12.5"));
    EXPECT_EQ(entry.TimeText(1), QStringLiteral("00.0"));
    entry.SelectSignal(0, QStringLiteral("E4"));
    entry.SelectSignal(1, QStringLiteral("gibt es nicht"));
    entry.SelectSignal(2, QStringLiteral("E1"));
    entry.SetInputMode(0, 1);
    entry.SetInputMode(1, 0);
    entry.SetInputMode(2, 3);
    entry.SetGateType(0, 4);
    entry.SetGateType(1, 5);
    // Nothing reaches the value before OK.
    EXPECT_EQ(value.GetBlockWord(0), 1);
    EXPECT_EQ(entry.Accept(), 0u);
    EXPECT_EQ(value.GetBlockWord(0), 125);
    EXPECT_EQ(value.GetBlockWord(1), 0);
    EXPECT_EQ(value.GetBlockWord(2), 0x0514);
    EXPECT_EQ(value.GetBlockWord(3), 0xA33C); // only bits 4-7 are input 3's
    EXPECT_EQ(value.GetBlockWord(4), 3);
    EXPECT_EQ(value.GetBlockWord(5), 0); // a text the list lacks
    EXPECT_EQ(value.GetBlockWord(6), 9); // no list: unchanged
    EXPECT_EQ(value.IsValid(), 1);
}

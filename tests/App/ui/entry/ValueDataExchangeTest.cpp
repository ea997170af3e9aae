/*
 * Checks the DDX helpers that move values between dialog controls and value objects. The fixture
 * places a line edit with id 1021 and a flags check list with id 1106 in a bare widget.
 * CDataExchange::Run either loads values into the controls (save false) or takes control contents
 * back into the values (save true), and returns false when anything is refused or missing.
 * Refusals show a message box, which RecordedBoxes catches. Each case calls take() on the record
 * so the next case starts from an empty record.
 */
#include "DataExchange.h"
#include "DialogControls.h"
#include "entry/FlagsCheckListBox.h"
#include "entry/ValueDataExchange.h"
#include "tree/BaseTool.h"
#include "values/BaseValueBitField.h"
#include "values/BaseValueFlags.h"
#include "values/BaseValueRelais.h"
#include "values/BaseValueUINT.h"
#include "EntryTestSupport.h"

#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

class ValueDataExchangeTest : public ::testing::Test {
protected:
    // The ids are the ones the DDX calls use to look up their controls in the dialog.
    ValueDataExchangeTest()
    {
        edit = new QLineEdit(&dialog);
        DialogControls::SetControlId(edit, 1021);
        flags = new CFlagsCheckListBox(&dialog);
        DialogControls::SetControlId(flags, 1106);
    }

    // Returns whether the whole exchange succeeded.
    bool exchange(bool save, const std::function<void(CDataExchange*)>& fn)
    {
        return CDataExchange::Run(&dialog, save, fn);
    }

    // Declared first, so it is destroyed last and still records boxes shown during teardown.
    RecordedBoxes boxes;
    CBaseTool tool{nullptr};
    QWidget dialog;
    // Both controls are children of dialog and are deleted with it. The fixture keeps only raw
    // pointers to them.
    QLineEdit* edit = nullptr;
    CFlagsCheckListBox* flags = nullptr;
};

} // namespace

// The raw value counts tenths: 123 shows as "012.3". The bold tag of the format and the unit do
// not appear in the edit.
TEST_F(ValueDataExchangeTest, BaseValueShowsAndTakesTheText)
{
    CBaseValueUINT value(10, 3, &tool);
    value.SetFormat(formatted("<b>000.0</b>"));
    value.SetUnit(formatted("kW"));
    value.SetRange(0, 1000);
    value.SetRaw(123, 0, 0xFFFF);
    value.SetValid(1);
    ASSERT_TRUE(exchange(false, [&](CDataExchange* pDX) { DDX_BaseValue(pDX, 1021, value); }));
    EXPECT_EQ(edit->text(), QStringLiteral("012.3")); // plain, without unit

    // A case that is not taken leaves the raw value as the previous case left it. "100.5" would
    // give raw 1005, which is above the range limit of 1000, so raw stays 500 and one
    // kInvalidInput box appears.
    const struct Case {
        const char* text;
        bool taken;
        uint16_t raw;
    } cases[] = {{"50", true, 500}, {"100.5", false, 500}, {"7.5", true, 75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        edit->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(exchange(true, [&](CDataExchange* pDX) { DDX_BaseValue(pDX, 1021, value); }), c.taken);
        EXPECT_EQ(value.GetRaw(0), c.raw);
        EXPECT_EQ(boxes.take(), c.taken ? QStringList() : QStringList{kInvalidInput});
    }
}

// The words "1+2" produced must stay unchanged when the new expression is refused.
TEST_F(ValueDataExchangeTest, ARefusedRelayTextKeepsTheExpression)
{
    CBaseValueRelais value(10, 3, &tool);
    ASSERT_EQ(value.SetFromText(QStringLiteral("1+2")), 0);
    value.SetValid(1);
    edit->setText(QStringLiteral("3*4?"));
    EXPECT_FALSE(exchange(true, [&](CDataExchange* pDX) { DDX_BaseValue(pDX, 1021, value); }));
    EXPECT_EQ(boxes.take(), QStringList{kInvalidInput});
    EXPECT_EQ(value.GetTermWord(0), 0x0100);
    EXPECT_EQ(value.GetTermWord(1), 0x0200 | CBaseValueRelais::termLast);
}

// On save, hidden controls are skipped. The garbage text is never parsed and shows no box, and the
// checked flag is not written.
TEST_F(ValueDataExchangeTest, HiddenControlsAreLeftAlone)
{
    CBaseValueUINT value(10, 3, &tool);
    value.SetRaw(5, 0, 0xFFFF);
    value.SetValid(1);
    edit->setText(QStringLiteral("garbage"));
    edit->hide();
    CBaseValueFlags flagValue(11, 3, &tool);
    flagValue.SetUsedBits(1);
    flags->AddFlag(QStringLiteral("A"), 1);
    flags->item(0)->setCheckState(Qt::Checked);
    flags->hide();
    EXPECT_TRUE(exchange(true, [&](CDataExchange* pDX) {
        DDX_BaseValue(pDX, 1021, value);
        DDX_FlagsCheckList(pDX, 1106, flagValue);
    }));
    EXPECT_EQ(value.GetRaw(0), 5);
    EXPECT_EQ(flagValue.GetRaw(0), 0);
    EXPECT_TRUE(boxes.take().isEmpty());
    // A control the dialog lacks is a fault of the dialog.
    EXPECT_FALSE(exchange(false, [&](CDataExchange* pDX) { DDX_BaseValue(pDX, 4711, value); }));
}

// Format "JN" shows a set bit as J and a clear bit as N. In 0x9001, bit 0x4000 is clear and bit
// 0x8000 is set.
TEST_F(ValueDataExchangeTest, BitFieldBitTakesOnlyThePictureCharacters)
{
    CBaseValueBitField value(10, 3, &tool);
    value.SetFormat(formatted("JN"));
    value.SetRaw(0x9001, 0, 0xFFFF);
    ASSERT_TRUE(exchange(false, [&](CDataExchange* pDX) { DDX_BitFieldBit(pDX, 1021, value, 0x4000); }));
    EXPECT_EQ(edit->text(), QStringLiteral("N"));
    ASSERT_TRUE(exchange(false, [&](CDataExchange* pDX) { DDX_BitFieldBit(pDX, 1021, value, 0x8000); }));
    EXPECT_EQ(edit->text(), QStringLiteral("J"));

    // Only exactly one picture character is taken. Lower-case "j", "JN" and "" are refused with
    // kInvalidBit and leave the word alone. The taken cases trace as: 0x9001 with 0x4000 set gives
    // 0xD001; clearing 0x8000 gives 0x5001; clearing 0x1000 gives 0x4001.
    const struct Case {
        const char* text;
        uint16_t bit;
        bool taken;
        uint16_t word;
    } cases[] = {
        {"J", 0x4000, true, 0xD001}, {"N", 0x8000, true, 0x5001}, {"j", 0x1000, false, 0x5001},
        {"JN", 0x1000, false, 0x5001}, {"", 0x1000, false, 0x5001}, {"N", 0x1000, true, 0x4001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        edit->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(exchange(true, [&](CDataExchange* pDX) { DDX_BitFieldBit(pDX, 1021, value, c.bit); }), c.taken);
        EXPECT_EQ(value.GetRaw(0), c.word);
        EXPECT_EQ(boxes.take(), c.taken ? QStringList() : QStringList{kInvalidBit});
    }
}

// The used-bit mask 0x000B covers bits 1, 2 and 8. Bits outside the mask, 0x0030 of the raw
// 0x0032, survive every save.
TEST_F(ValueDataExchangeTest, FlagsCheckListMergesUnderTheMask)
{
    CBaseValueFlags value(10, 3, &tool);
    value.SetUsedBits(0x000B);
    value.SetRaw(0x0032, 0, 0xFFFF);
    flags->AddFlag(QStringLiteral("Zwei"), 2);
    flags->AddFlag(QStringLiteral("Acht"), 8);
    flags->AddFlag(QStringLiteral("Eins"), 1);
    ASSERT_EQ(flags->count(), 3);
    // The list sorts by text, so the rows are Acht, Eins, Zwei, and row 2 holds bit 2.
    EXPECT_EQ(flags->item(0)->text(), QStringLiteral("Acht"));
    EXPECT_EQ(flags->GetBit(2), 2);

    ASSERT_TRUE(exchange(false, [&](CDataExchange* pDX) { DDX_FlagsCheckList(pDX, 1106, value); }));
    EXPECT_EQ(flags->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(flags->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(flags->item(2)->checkState(), Qt::Checked);

    for (int row = 0; row < 3; ++row)
        flags->item(row)->setCheckState(Qt::Checked);
    ASSERT_TRUE(exchange(true, [&](CDataExchange* pDX) { DDX_FlagsCheckList(pDX, 1106, value); }));
    // All three checked: (0x0032 & ~0x000B) | 0x000B = 0x003B.
    EXPECT_EQ(value.GetRaw(0), 0x003B);
    flags->item(0)->setCheckState(Qt::Unchecked);
    flags->item(2)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(exchange(true, [&](CDataExchange* pDX) { DDX_FlagsCheckList(pDX, 1106, value); }));
    // Only Eins stays checked, so 0x0030 | 0x0001 = 0x0031.
    EXPECT_EQ(value.GetRaw(0), 0x0031);
}

#include "DialogControls.h"
#include "LabelCtrl.h"
#include "ModalDialog.h"
#include "entry/EntryDialog.h"
#include "entry/FlagsCheckListBox.h"
#include "entry/ValueEntryEditor.h"
#include "tree/BaseTool.h"
#include "values/BaseValueBit.h"
#include "values/BaseValueBitField.h"
#include "values/BaseValueFlags.h"
#include "values/BaseValueMultitext.h"
#include "values/BaseValueRelais.h"
#include "values/BaseValueString.h"
#include "values/BaseValueText.h"
#include "values/BaseValueUINT.h"
#include "EntryTestSupport.h"
#include "DialogKeyboard.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

using namespace nb;
using namespace nb::test;

namespace {

class EntryDialogTest : public ::testing::Test {
protected:
    EntryDialogTest() { InstallValueEntryEditor(); }

    template <class T>
    static T* control(QWidget& dialog, unsigned id)
    {
        auto* found = qobject_cast<T*>(DialogControls::Find(&dialog, id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    static void press(QWidget& dialog, unsigned id)
    {
        if (auto* button = control<QAbstractButton>(dialog, id))
            button->click();
    }

    RecordedBoxes boxes;
    CBaseTool tool{nullptr};
};

} // namespace

TEST_F(EntryDialogTest, VariantsFollowTheAccessFlags)
{
    const struct Case {
        const char* kind;
        uint16_t flags;
        unsigned templateId;
        bool hidden;
        bool ok;
    } cases[] = {
        {"number", 0x2, 310, true, true},  {"number", 0x3, 156, false, true}, {"number", 0x1, 156, false, false},
        {"text", 0x2, 308, true, true},    {"text", 0x3, 294, false, true},   {"text", 0x1, 294, false, false},
        {"relay", 0x2, 309, true, true},   {"relay", 0x3, 303, false, true},  {"relay", 0x1, 303, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.flags));
        std::unique_ptr<CBaseValue> value;
        if (std::string(c.kind) == "number")
            value = std::make_unique<CBaseValueUINT>(10, c.flags, &tool);
        else if (std::string(c.kind) == "text")
            value = std::make_unique<CBaseValueString>(10, c.flags, 12, 1, &tool);
        else
            value = std::make_unique<CBaseValueRelais>(10, c.flags, &tool);
        value->SetNameText(QStringLiteral("Sollwert"));
        OnModal<CEntryDialog> check([&](CEntryDialog& dialog) {
            EXPECT_EQ(dialog.GetTemplateId(), c.templateId);
            auto* edit = control<QLineEdit>(dialog, 1021);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->echoMode(), c.hidden ? QLineEdit::Password : QLineEdit::Normal);
            EXPECT_EQ(control<QWidget>(dialog, IDOK)->isEnabled(), c.ok);
            auto* name = control<CLabelCtrl>(dialog, 1020);
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), QStringLiteral("Sollwert"));
            EXPECT_EQ(name->GetLogFont().lfWeight, 700);
            // OK of a value that may not be written changes nothing.
            edit->setText(QStringLiteral("1"));
            dialog.accept();
            if (dialog.isVisible())
                dialog.reject();
        });
        EXPECT_EQ(value->Edit(), c.ok ? 1 : 0);
        EXPECT_TRUE(check.ran());
        EXPECT_EQ(value->IsValid(), c.ok ? 1 : 0);
    }
}

TEST_F(EntryDialogTest, ARefusedNumberKeepsTheDialogOpen)
{
    CBaseValueUINT value(10, 3, &tool);
    value.SetFormat(formatted("000.0"));
    value.SetUnit(formatted("bar"));
    value.SetRange(0, 250);
    value.SetRaw(42, 0, 0xFFFF);
    value.SetValid(1);
    OnModal<CEntryDialog> enter([&](CEntryDialog& dialog) {
        auto* edit = control<QLineEdit>(dialog, 1021);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), QStringLiteral("004.2"));
        EXPECT_EQ(DialogControls::ControlText(control<QWidget>(dialog, 1022)), QStringLiteral("000.0 bar"));
        EXPECT_EQ(DialogControls::ControlText(control<QWidget>(dialog, 1023)), QStringLiteral("000.0 bar ... 025.0 bar"));
        if (qEnvironmentVariableIsSet("NB_SHOT_DIR"))
            dialog.grab().save(qEnvironmentVariable("NB_SHOT_DIR") + QStringLiteral("/number.png"));
        // Out of range, and a number with something after it: both refused, the value unchanged.
        for (const char* typed : {"30", "12ab", "12 bar"}) {
            SCOPED_TRACE(typed);
            edit->setText(QString::fromUtf8(typed));
            press(dialog, IDOK);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(boxes.take(), QStringList{kInvalidInput});
            EXPECT_EQ(dialog.focusWidget(), edit);
            EXPECT_EQ(value.GetRaw(0), 42);
        }
        edit->setText(QStringLiteral("12.5"));
        press(dialog, IDOK);
    });
    EXPECT_EQ(value.Edit(), 1);
    EXPECT_TRUE(enter.ran());
    EXPECT_EQ(value.GetRaw(0), 125);
    EXPECT_TRUE(boxes.take().isEmpty());

    // Cancel leaves the value alone, also after a refused text.
    OnModal<CEntryDialog> cancel([&](CEntryDialog& dialog) {
        control<QLineEdit>(dialog, 1021)->setText(QStringLiteral("99"));
        press(dialog, IDOK);
        EXPECT_EQ(boxes.take(), QStringList{kInvalidInput});
        press(dialog, IDCANCEL);
    });
    EXPECT_EQ(value.Edit(), 0);
    EXPECT_EQ(value.GetRaw(0), 125);
}

TEST_F(EntryDialogTest, TextEditIsLimitedToTheValuesLength)
{
    CBaseValueString value(10, 3, 6, 1, &tool);
    OnModal<CEntryDialog> enter([&](CEntryDialog& dialog) {
        auto* edit = control<QLineEdit>(dialog, 1021);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->maxLength(), 6);
        EXPECT_EQ(edit->text(), QString());
        edit->setText(QStringLiteral("Pumpe 12"));
        EXPECT_EQ(edit->text(), QStringLiteral("Pumpe "));
        edit->setText(QStringLiteral("P1"));
        press(dialog, IDOK);
    });
    EXPECT_EQ(value.Edit(), 1);
    EXPECT_EQ(value.GetDeviceText(), QStringLiteral("P1    "));
    // The value was never read: the edit makes it valid, so a write sends it.
    EXPECT_EQ(value.IsValid(), 1);
}

TEST_F(EntryDialogTest, SwitchGroupToggles)
{
    CBaseValueBitField value(10, 3, &tool);
    value.SetFormat(formatted("JN"));
    value.SetRaw(0x9ABC, 0, 0xFFFF);
    OnModal<CEntryDialog> enter([&](CEntryDialog& dialog) {
        EXPECT_EQ(dialog.GetTemplateId(), 154u);
        QStringList shown;
        for (unsigned id : {1013u, 1012u, 1011u, 1010u})
            shown << DialogControls::ControlText(control<QWidget>(dialog, id));
        EXPECT_EQ(shown, (QStringList{"J", "N", "N", "J"}));
        press(dialog, 1012);
        EXPECT_EQ(DialogControls::ControlText(control<QWidget>(dialog, 1012)), QStringLiteral("J"));
        press(dialog, 1010);
        press(dialog, 1010);
        press(dialog, IDOK);
    });
    EXPECT_EQ(value.Edit(), 1);
    EXPECT_EQ(value.GetRaw(0), 0xDABC);
}

TEST_F(EntryDialogTest, TextListNeedsAChoice)
{
    CBaseValueMultitext value(10, 3, &tool);
    value.SetMask(0x00F0);
    for (const char* text : {"Aus", "Hand", "Auto"})
        value.AddText(formatted(text));
    value.SetRaw(0x0151, 0, 0xFFFF); // index 5: no text
    OnModal<CEntryDialog> enter([&](CEntryDialog& dialog) {
        EXPECT_EQ(dialog.GetTemplateId(), 295u);
        auto* combo = control<QComboBox>(dialog, 1021);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->currentIndex(), -1);
        press(dialog, IDOK);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(boxes.take(), QStringList{kChooseFromList});
        combo->setCurrentIndex(2);
        press(dialog, IDOK);
    });
    EXPECT_EQ(value.Edit(), 1);
    EXPECT_EQ(value.GetRaw(0), 0x0121);

    OnModal<CEntryDialog> shown([&](CEntryDialog& dialog) {
        EXPECT_EQ(control<QComboBox>(dialog, 1021)->currentText(), QStringLiteral("Auto"));
        press(dialog, IDCANCEL);
    });
    EXPECT_EQ(value.Edit(), 0);
}

TEST_F(EntryDialogTest, YesNoUsesTheValuesTexts)
{
    CBaseValueBit value(10, 3, &tool);
    value.SetMask(0x0010);
    value.SetTexts(QStringLiteral("Offen"), QStringLiteral("Geschlossen"));
    value.SetRaw(0x0001, 0, 0xFFFF);
    OnModal<CEntryDialog> enter([&](CEntryDialog& dialog) {
        auto* no = control<QRadioButton>(dialog, 100);
        auto* yes = control<QRadioButton>(dialog, 101);
        ASSERT_TRUE(no && yes);
        EXPECT_EQ(no->text(), QStringLiteral("Geschlossen"));
        EXPECT_EQ(yes->text(), QStringLiteral("Offen"));
        EXPECT_TRUE(no->isChecked());
        yes->click();
        press(dialog, IDOK);
    });
    EXPECT_EQ(value.Edit(), 1);
    EXPECT_EQ(value.GetRaw(0), 0x0011);
}

TEST_F(EntryDialogTest, FlagsAreChecked)
{
    CBaseValueFlags value(10, 3, &tool);
    value.AddFlag(0x0001, QStringLiteral("Pumpe"));
    value.AddFlag(0x0002, QStringLiteral("Ventil"));
    value.AddFlag(0x0008, QStringLiteral("Alarm"));
    value.SetUsedBits(0x000B);
    value.SetRaw(0x0100, 0, 0xFFFF);
    OnModal<CEntryDialog> enter([&](CEntryDialog& dialog) {
        auto* list = control<CFlagsCheckListBox>(dialog, 1106);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("Alarm"));
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(list->item(row)->checkState(), Qt::Unchecked);
            list->item(row)->setCheckState(Qt::Checked);
        }
        press(dialog, IDOK);
    });
    EXPECT_EQ(value.Edit(), 1);
    EXPECT_EQ(value.GetRaw(0), 0x010B);
}

TEST_F(EntryDialogTest, ValuesWithoutADialogOpenNothing)
{
    CBaseValueText caption(&tool);
    EXPECT_EQ(caption.Edit(), 0);
    CBaseValueUINT number(10, 3, &tool);
    EXPECT_EQ(EditValueInDialog(number, CValueEditor::Flags, false), 0);
    // A worker thread never shows a dialog.
    int edited = -1;
    std::thread worker([&] { edited = number.Edit(); });
    worker.join();
    EXPECT_EQ(edited, 0);
}

// Typed keys reach the value's control, which has the focus when the dialog opens and comes first
// in the Tab order, before OK, Abbrechen and Hilfe; Enter then takes what was typed.
TEST_F(EntryDialogTest, TypingAndEnterTakeTheInput)
{
    auto number = [&](uint16_t flags) {
        auto value = std::make_unique<CBaseValueUINT>(10, flags, &tool);
        value->SetFormat(formatted("000.0"));
        value->SetRange(0, 2000);
        value->SetRaw(42, 0, 0xFFFF);
        return value;
    };
    auto text = [&](uint16_t flags) {
        auto value = std::make_unique<CBaseValueString>(10, flags, 6, 1, &tool);
        value->SetFromText(QStringLiteral("Alt"));
        return value;
    };
    auto relay = [&](uint16_t flags) {
        auto value = std::make_unique<CBaseValueRelais>(10, flags, &tool);
        value->SetFromText(QStringLiteral("4*5"));
        return value;
    };
    const auto switches = [&] {
        auto value = std::make_unique<CBaseValueBitField>(10, 3, &tool);
        value->SetFormat(formatted("JN"));
        value->SetRaw(0x1ABC, 0, 0xFFFF);
        return value;
    };
    const auto yesNo = [&] {
        auto value = std::make_unique<CBaseValueBit>(10, 3, &tool);
        value->SetMask(0x0010);
        value->SetRaw(0x0011, 0, 0xFFFF);
        return value;
    };
    const auto flags = [&] {
        auto value = std::make_unique<CBaseValueFlags>(10, 3, &tool);
        value->AddFlag(0x0001, QStringLiteral("Pumpe"));
        value->AddFlag(0x0008, QStringLiteral("Alarm"));
        value->SetUsedBits(0x0009);
        value->SetRaw(0x0001, 0, 0xFFFF);
        return value;
    };
    const auto textList = [&] {
        auto value = std::make_unique<CBaseValueMultitext>(10, 3, &tool);
        value->SetMask(0x00F0);
        for (const char* item : {"Aus", "Hand", "Auto"})
            value->AddText(formatted(item));
        value->SetRaw(0x0011, 0, 0xFFFF);
        return value;
    };
    const auto raw = [](const CBaseValue& v) { return QString::number(v.GetRaw(0), 16); };
    const auto shown = [](const CBaseValue& v) {
        CFormatedString out;
        v.GetText(out, 0);
        return out.GetPlainText().trimmed();
    };
    const struct Case {
        const char* kind;
        std::function<std::unique_ptr<CBaseValue>()> make;
        unsigned first; // the control that has the focus
        std::function<void(QWidget&)> keys;
        std::function<QString(const CBaseValue&)> taken;
        const char* expected;
    } cases[] = {
        {"number", [&] { return number(3); }, 1021, [](QWidget& d) { TypeText(&d, QStringLiteral("150")); }, raw, "5dc"},
        {"hidden number", [&] { return number(2); }, 1021, [](QWidget& d) { TypeText(&d, QStringLiteral("150")); }, raw, "5dc"},
        {"text", [&] { return text(3); }, 1021, [](QWidget& d) { TypeText(&d, QStringLiteral("Neu")); }, shown, "Neu"},
        {"hidden text", [&] { return text(2); }, 1021, [](QWidget& d) { TypeText(&d, QStringLiteral("Neu")); }, shown, "Neu"},
        {"relay", [&] { return relay(3); }, 1021, [](QWidget& d) { TypeText(&d, QStringLiteral("1+2")); }, shown, "1+2"},
        {"hidden relay", [&] { return relay(2); }, 1021, [](QWidget& d) { TypeText(&d, QStringLiteral("1+2")); }, shown, "1+2"},
        // Space toggles the first switch (bit 0x8000); Enter on a switch would toggle it again,
        // so Tab goes on to OK past the other three.
        {"switch group", switches, 1013,
         [](QWidget& d) {
             PressKey(&d, Qt::Key_Space, Qt::NoModifier, " ");
             for (int i = 0; i < 4; ++i)
                 PressKey(&d, Qt::Key_Tab);
         },
         raw, "9abc"},
        // Space chooses the first radio button: the cleared state.
        {"yes/no", yesNo, 100, [](QWidget& d) { PressKey(&d, Qt::Key_Space, Qt::NoModifier, " "); }, raw, "1"},
        // The list is sorted: Space checks "Alarm" (bit 8).
        {"flags", flags, 1106, [](QWidget& d) { PressKey(&d, Qt::Key_Space, Qt::NoModifier, " "); }, raw, "9"},
        {"text list", textList, 1021, [](QWidget& d) { PressKey(&d, Qt::Key_Down); }, raw, "21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<CBaseValue> value = c.make();
        value->SetNameText(QStringLiteral("Sollwert"));
        OnModal<CEntryDialog> type([&](CEntryDialog& dialog) {
            QWidget* focused = dialog.focusWidget();
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(DialogControls::ControlId(focused), c.first);
            // The value's controls, then the buttons; a disabled OK is passed over.
            QList<unsigned> order;
            for (QWidget* w : TabWalk(&dialog))
                order << DialogControls::ControlId(w);
            ASSERT_GE(order.size(), 4);
            EXPECT_EQ(order.mid(order.size() - 3), (QList<unsigned>{IDOK, IDCANCEL, 1070}));
            for (unsigned id : order.mid(0, order.size() - 3))
                EXPECT_TRUE(id != IDOK && id != IDCANCEL && id != 1070) << id;
            // Tab from Hilfe comes round to the value's control.
            ASSERT_EQ(dialog.focusWidget(), focused);
            c.keys(dialog);
            PressEnter(&dialog);
            EXPECT_FALSE(dialog.isVisible());
        });
        EXPECT_EQ(value->Edit(), 1);
        EXPECT_TRUE(type.ran());
        EXPECT_EQ(c.taken(*value), QString::fromUtf8(c.expected));
        EXPECT_TRUE(boxes.take().isEmpty());
    }
}

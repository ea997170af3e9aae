/*
 * Checks the logic manager dialog against one logic value, along with the unary and binary
 * selector controls it uses and the registry that creates controls by class name. The fixture
 * fills a tool with three text lists and a logic value whose seven words hold two times, the input
 * and gate settings and one signal index per input. Each dialog test opens CLogicManagerDlg on
 * that value and then checks its controls, the pixels of the grabbed dialog, or the words written
 * back after OK. The selector tests build the controls on their own and check symbol stepping,
 * clamping, lead points and drawing.
 */
#include "DialogControls.h"
#include "LabelCtrl.h"
#include "ModalDialog.h"
#include "entry/BinaryLogicSelectorCtrl.h"
#include "entry/LogicManagerDlg.h"
#include "entry/UnaryLogicSelectorCtrl.h"
#include "entry/ValueEntryEditor.h"
#include "tree/BaseTool.h"
#include "values/BaseValueLogicMgr.h"
#include "visual/BaseValueTextList.h"
#include "EntryTestSupport.h"
#include "WaitUntil.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QKeyEvent>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// A logic value at id 10 whose inputs name their signals from the lists 20, 21 and 22.
class LogicManagerDlgTest : public ::testing::Test {
protected:
    // Each test gets a fresh fixture, so edits made by one test never reach another.
    LogicManagerDlgTest()
    {
        addList(20, {"Freigabe", "Start", "Stopp"});
        addList(21, {"Druck hoch", "Druck tief"});
        addList(22, {"Not-Aus", "Tür offen"});
        // The fixture keeps only this raw pointer and never deletes it.
        value = new CBaseValueLogicMgr(10, 3, &tool);
        value->SetNameText(QStringLiteral("Logik 1"));
        // Input 0 takes list 20, input 1 takes list 21 and input 2 takes list 22.
        for (int input = 0; input < 3; ++input)
            value->SetTextListId(input, 20 + input);
        value->SetLabel(CBaseValueLogicMgr::FirstTimeLabel, formatted("Anzug:"));
        value->SetLabel(CBaseValueLogicMgr::SecondTimeLabel, formatted("Abfall:"));
        // With this picture, time words count tenths: 25 shows as "002.5" and 1000 as "100.0".
        // ShowsTheValue checks both.
        value->SetLabel(CBaseValueLogicMgr::TimePicture, formatted("000.0"));
        value->SetLabel(CBaseValueLogicMgr::TimeUnit, formatted("s"));
        tool.GetParameters().Add(value);
        // Input 1 direct, input 2 negated, input 3 constant 1; gates OR and AND.
        const uint16_t words[] = {25, 1000, 0x0012, 0x0020, 1, 1, 0};
        // Words 0 and 1 are the two times. Words 4 to 6 are the signal indexes of the three
        // inputs: 1 and 1 select "Start" and "Druck tief". The 0xFFFF mask writes each word whole.
        for (int i = 0; i < 7; ++i)
            value->SetWord(words[i], i, 0xFFFF);
        value->SetValid(1);
    }

    // The ids given here are the ones the value's inputs name through SetTextListId.
    void addList(uint16_t id, std::initializer_list<const char*> texts)
    {
        auto* list = new CBaseValueTextList(id, 0, &tool);
        for (const char* text : texts)
            list->AddText(QString::fromUtf8(text));
        tool.GetExtraParameters().Add(list);
    }

    // Whether any pixel of the rectangle differs from the dialog's background.
    static bool inked(const QImage& image, const QRect& area, const QColor& background)
    {
        // The bounds are inclusive and match QRect's right() and bottom(), so QRect(x, y, w, 1)
        // scans exactly w pixels of one row. The scan returns at the first pixel that differs, and
        // an empty rectangle gives false.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixelColor(x, y) != background)
                    return true;
        return false;
    }

    // Members are destroyed in reverse order, so the recorded message service outlives the tool
    // and the value and still catches boxes shown while they are torn down.
    RecordedBoxes boxes;
    CBaseTool tool{nullptr};
    CBaseValueLogicMgr* value = nullptr;
};

} // namespace

// The expected texts and symbols follow from the words set in the fixture.
TEST_F(LogicManagerDlgTest, ShowsTheValue)
{
    CLogicManagerDlg dialog(*value);
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return dialog.isVisible(); }));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Logik Manager"));
    auto* name = qobject_cast<CLabelCtrl*>(dialog.GetDlgItem(1020));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Logik 1"));
    // 700 is the bold weight.
    EXPECT_EQ(name->GetLogFont().lfWeight, 700);
    EXPECT_EQ(DialogControls::ControlText(dialog.GetDlgItem(1163)), QStringLiteral("Anzug:"));
    EXPECT_EQ(DialogControls::ControlText(dialog.GetDlgItem(1164)), QStringLiteral("Abfall:"));
    EXPECT_EQ(DialogControls::ControlText(dialog.GetDlgItem(1166)), QStringLiteral("s"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.GetDlgItem(1149))->text(), QStringLiteral("002.5"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.GetDlgItem(1150))->text(), QStringLiteral("100.0"));
    EXPECT_EQ(dialog.SignalList(0)->currentText(), QStringLiteral("Start"));
    EXPECT_EQ(dialog.SignalList(1)->currentText(), QStringLiteral("Druck tief"));
    // List 22 holds two texts. Input 3 is constant, so its list stays filled but is disabled
    // further down.
    EXPECT_EQ(dialog.SignalList(2)->count(), 2);
    EXPECT_EQ(dialog.InputSelector(0)->GetSymbol(), 1);
    EXPECT_EQ(dialog.InputSelector(1)->GetSymbol(), 0);
    EXPECT_EQ(dialog.InputSelector(2)->GetSymbol(), 2);
    EXPECT_EQ(dialog.GateSelector(0)->GetSymbol(), 2);
    EXPECT_EQ(dialog.GateSelector(1)->GetSymbol(), 0);
    // Only the inputs that use a signal offer their list.
    EXPECT_TRUE(dialog.SignalList(0)->isEnabled());
    EXPECT_TRUE(dialog.SignalList(1)->isEnabled());
    EXPECT_FALSE(dialog.SignalList(2)->isEnabled());
    // The selectors were made through their class names.
    EXPECT_TRUE(dialog.InputSelector(0)->IsCreatedByClass());
    EXPECT_TRUE(dialog.GateSelector(1)->IsCreatedByClass());
}

// Every check compares thin strips of the grabbed dialog against the background color. The image
// is only a snapshot, so it is grabbed again after each change.
TEST_F(LogicManagerDlgTest, DrawsTheWiring)
{
    CLogicManagerDlg dialog(*value);
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return dialog.isVisible(); }));
    QImage image = dialog.grab().toImage();
    // NB_LOGIC_SCREENSHOT names a file to keep the picture in, for a look at it.
    if (const QString target = qEnvironmentVariable("NB_LOGIC_SCREENSHOT"); !target.isEmpty())
        image.save(target);
    // The pixel at (5, 330) is taken as the background color for every strip.
    const QColor background = image.pixelColor(5, 330);

    // The lines from the signal lists to the inputs that use one, none to the constant input.
    auto between = [&](int input) {
        // Builds a strip one pixel high on the row of the selector's first input point. It runs
        // from 5 px right of the list to 5 px left of the selector. For example, with the list's
        // right edge at 200 and the selector's left edge at 260, the strip covers x 205 to 254.
        const QComboBox* list = dialog.SignalList(input);
        const CLogicSelectorCtrl* selector = dialog.InputSelector(input);
        // mapTo turns the selector's own point into dialog coordinates, which are the coordinates
        // of the grabbed image.
        const int y = selector->mapTo(&dialog, selector->GetInputPoints()[0]).y();
        return QRect(list->geometry().right() + 5, y, selector->geometry().left() - list->geometry().right() - 10, 1);
    };
    EXPECT_TRUE(inked(image, between(0), background));
    EXPECT_TRUE(inked(image, between(1), background));
    EXPECT_FALSE(inked(image, between(2), background));

    // Outputs of inputs 1 and 2 meet gate 1 halfway: a vertical line there.
    const CLogicSelectorCtrl* gate = dialog.GateSelector(0);
    // Middle is the x halfway between the first input selector and gate 1.
    const CLogicSelectorCtrl* first = dialog.InputSelector(0);
    const int middle = (first->geometry().right() + gate->geometry().left()) / 2;
    const int top = first->mapTo(&dialog, first->GetOutputPoint()).y();
    const int bottom = gate->mapTo(&dialog, gate->GetInputPoints()[0]).y();
    // The strip leaves out two pixels at each end, so the horizontal leads on those rows do not
    // count as the vertical. The next check proves that the line lies at the midpoint and not
    // further left.
    EXPECT_TRUE(inked(image, QRect(middle, top + 2, 1, bottom - top - 4), background));
    EXPECT_FALSE(inked(image, QRect(middle - 6, top + 2, 3, bottom - top - 4), background));
    // Gate 1's output reaches gate 2.
    const CLogicSelectorCtrl* gate2 = dialog.GateSelector(1);
    // The 8-pixel strip starts 2 px right of gate 1 on the row of its output.
    const int y = gate->mapTo(&dialog, gate->GetOutputPoint()).y();
    EXPECT_TRUE(inked(image, QRect(gate->geometry().right() + 2, y, 8, 1), background));
    EXPECT_GT(gate2->geometry().left(), gate->geometry().right());

    // Choosing a constant for input 2 takes its line away.
    dialog.InputSelector(1)->Step(2);
    // Step(2) moves input 2 from symbol 0 to 2, the constant, which disables its list and its
    // line.
    EXPECT_EQ(dialog.InputSelector(1)->GetSymbol(), 2);
    EXPECT_FALSE(dialog.SignalList(1)->isEnabled());
    image = dialog.grab().toImage();
    EXPECT_FALSE(inked(image, between(1), background));
}

// InstallValueEntryEditor lets value->Edit() open the dialog. Each OnModal handler runs while the
// modal dialog is open, and Edit returns 1 after OK and 0 after Cancel.
TEST_F(LogicManagerDlgTest, OkTakesTheCircuitIntoTheWords)
{
    InstallValueEntryEditor();
    OnModal<CLogicManagerDlg> edit([&](CLogicManagerDlg& dialog) {
        auto* first = qobject_cast<QLineEdit*>(dialog.GetDlgItem(1149));
        ASSERT_NE(first, nullptr);
        // The limits of the time picture 000.0.
        first->setText(QStringLiteral("0"));
        // 6553.5 in tenths is 65535, the largest 16-bit word, so word 1 becomes 0xFFFF. The "0"
        // typed above becomes word 0 = 0.
        qobject_cast<QLineEdit*>(dialog.GetDlgItem(1150))->setText(QStringLiteral("6553.5"));
        dialog.SignalList(0)->setCurrentIndex(2);
        dialog.InputSelector(2)->Step(-2); // constant 1 -> negated
        dialog.GateSelector(1)->Step(-1);  // AND wraps to equivalence
        dialog.SignalList(2)->setCurrentIndex(1);
        qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->click();
    });
    EXPECT_EQ(value->Edit(), 1);
    ASSERT_TRUE(edit.ran());
    // Words 4 to 6 become 2, 1, 1: "Stopp", the unchanged "Druck tief", and "Tür offen".
    EXPECT_EQ(value->GetBlockWord(0), 0);
    EXPECT_EQ(value->GetBlockWord(1), 0xFFFF);
    EXPECT_EQ(value->GetBlockWord(2), 0x0512);
    EXPECT_EQ(value->GetBlockWord(3), 0x0000);
    EXPECT_EQ(value->GetBlockWord(4), 2);
    EXPECT_EQ(value->GetBlockWord(5), 1);
    EXPECT_EQ(value->GetBlockWord(6), 1);
    CFormatedString text;
    value->GetText(text, 0);
    // Reading the text shows the changed circuit: Stopp direct, Druck tief negated, the OR gate as
    // "+", then the equivalence "=" and Tür offen, now negated.
    EXPECT_EQ(text.GetText(), QStringLiteral("(Stopp  + !Druck tief ) = !Tür offen "));

    // Cancel keeps the words.
    OnModal<CLogicManagerDlg> cancel([&](CLogicManagerDlg& dialog) {
        // This step changes the dialog only. reject() leaves word 2 at the value OK stored.
        dialog.GateSelector(0)->Step(1);
        dialog.reject();
    });
    EXPECT_EQ(value->Edit(), 0);
    EXPECT_EQ(value->GetBlockWord(2), 0x0512);
}

// Leaving a time shows it as it will be taken; one that cannot be taken as typed stays as typed,
// for OK to refuse, however the edit was left.
TEST_F(LogicManagerDlgTest, LeavingATimeShowsItAsTaken)
{
    CLogicManagerDlg dialog(*value);
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return dialog.isVisible(); }));
    auto* first = qobject_cast<QLineEdit*>(dialog.GetDlgItem(1149));
    // Typed texts that fit the picture 000.0 are padded to it: 7.2 becomes 007.2. "7.25" has more
    // decimals than the picture allows and "zwei" is not a number, so both stay as typed.
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"7.2", "007.2"}, {"7", "007.0"}, {"7.25", "7.25"}, {"zwei", "zwei"}};
    for (const auto& c : cases) {
        first->setText(QLatin1String(c.typed));
        // Emitting editingFinished runs the same handling as leaving the field, with no change of
        // focus needed.
        emit first->editingFinished();
        EXPECT_EQ(first->text(), QLatin1String(c.shown)) << c.typed;
    }
    // Nothing reaches the value before OK.
    EXPECT_EQ(value->GetBlockWord(0), 25);
}

// RegisterLogicSelectorClasses makes the unary control creatable under the lower-case class name
// used here.
TEST(LogicSelectorCtrl, SymbolsWrapAndNotify)
{
    RegisterLogicSelectorClasses();
    QWidget parent;
    CCustomControl* made = CCustomControl::Create(QStringLiteral("cunarylogicselectorctrl"), &parent);
    auto* unary = qobject_cast<CUnaryLogicSelectorCtrl*>(made);
    ASSERT_NE(unary, nullptr);
    unary->setGeometry(0, 0, 60, 58);
    // Of the 58-pixel height, the symbol takes 40 and the spin control below it takes the other
    // 18, at y 40. The leads sit at half the symbol's height, y 20, on the left and right edges.
    EXPECT_EQ(unary->GetExtent(), QSize(60, 40));
    ASSERT_EQ(unary->GetInputPoints().size(), 1u);
    EXPECT_EQ(unary->GetInputPoints()[0], QPoint(0, 20));
    EXPECT_EQ(unary->GetOutputPoint(), QPoint(60, 20));
    QWidget* spin = DialogControls::Find(unary, CLogicSelectorCtrl::IDC_SPIN);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->geometry(), QRect(0, 40, 60, 18));

    std::vector<int> changes;
    QObject::connect(unary, &CLogicSelectorCtrl::symbolChanged, [&](int symbol) { changes.push_back(symbol); });
    // Step(-1) from symbol 0 wraps to 3, and Step(1) from 3 wraps back to 0, so the unary control
    // has four symbols. Each step, including the Right key, emits symbolChanged.
    unary->Step(-1);
    EXPECT_EQ(unary->GetSymbol(), 3);
    unary->Step(1);
    EXPECT_EQ(unary->GetSymbol(), 0);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(unary, &right);
    EXPECT_EQ(unary->GetSymbol(), 1);
    EXPECT_EQ(changes, (std::vector<int>{3, 0, 1}));
    // Set by the program: clamped, and no notification.
    unary->SetSymbol(9);
    // SetSymbol(9) is clamped to the last symbol, 3.
    EXPECT_EQ(unary->GetSymbol(), 3);
    EXPECT_EQ(changes.size(), 3u);

    auto* gate = qobject_cast<CBinaryLogicSelectorCtrl*>(
        CCustomControl::Create(CBinaryLogicSelectorCtrl::ClassName(), &parent));
    ASSERT_NE(gate, nullptr);
    // The gate's output sits at y 40, and its two inputs sit 14 px above and below it, at y 26 and
    // y 54.
    gate->setGeometry(0, 0, 84, 98);
    ASSERT_EQ(gate->GetInputPoints().size(), 2u);
    EXPECT_EQ(gate->GetInputPoints()[0], QPoint(0, 40 - 14));
    EXPECT_EQ(gate->GetInputPoints()[1], QPoint(0, 40 + 14));
    EXPECT_EQ(gate->GetOutputPoint(), QPoint(84, 40));
    gate->Step(-1);
    // Stepping back from 0 wraps to 5, so the gate has six symbols.
    EXPECT_EQ(gate->GetSymbol(), 5);
}

// The controls are built directly here, without the class registry.
TEST(LogicSelectorCtrl, EverySymbolIsDrawn)
{
    QWidget parent;
    CUnaryLogicSelectorCtrl unary(&parent);
    unary.setGeometry(0, 0, 60, 58);
    CBinaryLogicSelectorCtrl gate(&parent);
    gate.setGeometry(0, 0, 84, 98);
    for (CLogicSelectorCtrl* selector : {static_cast<CLogicSelectorCtrl*>(&unary), static_cast<CLogicSelectorCtrl*>(&gate)}) {
        QList<QImage> seen;
        // Only the symbol area given by GetExtent is grabbed, so the spin control does not enter
        // the comparison.
        for (int symbol = 0; symbol < selector->GetSymbolCount(); ++symbol) {
            selector->SetSymbol(symbol);
            const QImage image = selector->grab(QRect(QPoint(0, 0), selector->GetExtent())).toImage();
            // The output lead always reaches the right edge.
            const QPoint out = selector->GetOutputPoint() - QPoint(2, 0);
            // Two pixels left of the output point, the lead must differ from row 1 of the same
            // image.
            EXPECT_NE(image.pixelColor(out), image.pixelColor(out.x(), 1)) << symbol;
            // QImage equality compares pixels, so each symbol must draw a different picture from
            // every earlier symbol of the same control.
            EXPECT_FALSE(seen.contains(image)) << "symbol " << symbol << " looks like another";
            seen << image;
        }
    }
}

// "Ambrel" is passed as the first argument to both RegisterWndClass and RegisterClass.
TEST(CustomControl, ClassesAreEnteredOncePerModule)
{
    auto factory = [](QWidget* parent) -> CCustomControl* { return new CUnaryLogicSelectorCtrl(parent); };
    // A second registration under the lower-case name also succeeds.
    EXPECT_TRUE(CUnaryLogicSelectorCtrl::RegisterWndClass(QStringLiteral("Ambrel")));
    // Again with the same factory: success; with another one: refused.
    EXPECT_TRUE(CUnaryLogicSelectorCtrl::RegisterWndClass(QStringLiteral("ambrel")));
    // RegisterClass refuses a class that is already entered when a different factory is given.
    EXPECT_FALSE(CCustomControl::RegisterClass(QStringLiteral("Ambrel"), CUnaryLogicSelectorCtrl::ClassName(), factory));
    EXPECT_TRUE(CCustomControl::IsRegistered(QStringLiteral("Ambrel"), QStringLiteral("CUnaryLogicSelectorCtrl")));
    EXPECT_FALSE(CCustomControl::IsRegistered(QStringLiteral("Ambrel"), QStringLiteral("CBinaryLogicSelectorCtrl")));
    EXPECT_EQ(CCustomControl::Create(QStringLiteral("NoSuchClass"), nullptr), nullptr);

    // Each window of the class gets its own object, and goes with its dialog.
    auto dialog = std::make_unique<QWidget>();
    // Each control is parented to dialog. Resetting dialog deletes it together with its children,
    // and QPointer then turns null.
    QPointer<CCustomControl> one = CCustomControl::Create(CUnaryLogicSelectorCtrl::ClassName(), dialog.get());
    QPointer<CCustomControl> two = CCustomControl::Create(CUnaryLogicSelectorCtrl::ClassName(), dialog.get());
    ASSERT_TRUE(one && two);
    EXPECT_NE(one.data(), two.data());
    dialog.reset();
    EXPECT_TRUE(one.isNull());
    EXPECT_TRUE(two.isNull());
}

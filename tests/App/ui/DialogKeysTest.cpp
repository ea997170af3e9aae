// The keys every dialog answers alike, whichever library's copy of the dialog classes made the
// dialog and its buttons: the drivers carry their own copy, which the program's does not know as
// its classes.
#include "ApplicationHelp.h"
#include "BaseDialog.h"
#include "BasePropertyPage.h"
#include "BasePropertySheet.h"
#include "CheckButton.h"
#include "DialogControls.h"
#include "DialogKeyboard.h"
#include "DialogKeys.h"
#include "MenuButton.h"
#include "RecordingHelpService.h"
#include "RecordingMessageService.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <memory>

using namespace nb;
using namespace nb::test;

namespace {

// The library with its own copy, loaded once for the process (its classes must outlive every
// object it made).
void* DriverCopy()
{
    static void* handle = dlopen(NB_DRIVER_COPY_MODULE, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <typename F>
F* DriverCopyFunction(const char* name)
{
    void* handle = DriverCopy();
    return handle ? reinterpret_cast<F*>(dlsym(handle, name)) : nullptr;
}

using MakeButton = QPushButton*(QWidget*);
using MakeDialog = QDialog*(unsigned);

// A dialog of the program's copy with the same controls as the driver copy's.
QDialog* ProgramDialog(unsigned templateId)
{
    auto* dialog = new CBaseDialog(templateId);
    auto* layout = new QVBoxLayout(dialog);
    auto* edit = new QLineEdit(dialog);
    DialogControls::SetControlId(edit, 1000);
    auto* button = new QPushButton(QStringLiteral("&Lesen"), dialog);
    DialogControls::SetControlId(button, 1001);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    DialogControls::SetControlId(ok, IDOK);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* help = new QPushButton(QStringLiteral("&Hilfe"), dialog);
    DialogControls::SetControlId(help, CBaseDialog::IDC_HELP_BUTTON);
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(button), static_cast<QWidget*>(ok),
                       static_cast<QWidget*>(help)})
        layout->addWidget(w);
    return dialog;
}

QDialog* MakeDialogOf(bool driverCopy, unsigned templateId)
{
    if (!driverCopy)
        return ProgramDialog(templateId);
    MakeDialog* make = DriverCopyFunction<MakeDialog>("driverCopyDialog");
    return make ? make(templateId) : nullptr;
}

class DialogKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(DriverCopy(), nullptr) << dlerror();
        ApplicationHelp::SetHelpFile(QStringLiteral("/opt/norvi/Main.html"));
    }
    void TearDown() override { ApplicationHelp::SetHelpFile(QString()); }

    RecordingHelpService help;
    ScopedHelpService helpScope{&help};
    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
};

// Enter on a focused push button presses it; on an owner-drawn one (a curve selector, a menu's
// arrow) it goes on to the dialog's default button, whichever copy made the button and whichever
// made the dialog.
TEST_F(DialogKeysTest, EnterGoesPastOwnerDrawnButtonsOfEveryLibrarysCopy)
{
    const std::function<QPushButton*(QWidget*)> program[] = {
        [](QWidget* parent) { return new QPushButton(QStringLiteral("&Drucken"), parent); },
        [](QWidget* parent) -> QPushButton* { return new CCheckButton(QStringLiteral("Kurve 1"), parent); },
        [](QWidget* parent) -> QPushButton* { return new CMenuButton(parent); },
    };
    struct Case {
        const char* name;
        std::function<QPushButton*(QWidget*)> make;
        bool pressedByEnter;
    } cases[] = {
        {"a push button", program[0], true},
        {"the program's check button", program[1], false},
        {"the program's menu button", program[2], false},
        {"a driver's check button",
         [](QWidget* parent) { return DriverCopyFunction<MakeButton>("driverCopyCheckButton")(parent); }, false},
        {"a driver's menu button",
         [](QWidget* parent) { return DriverCopyFunction<MakeButton>("driverCopyMenuButton")(parent); }, false},
    };
    for (const bool driverDialog : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (driverDialog ? " in a driver's dialog" : " in the program's dialog"));
            std::unique_ptr<QDialog> dialog(MakeDialogOf(driverDialog, 134));
            ASSERT_NE(dialog, nullptr);
            QPushButton* button = c.make(dialog.get());
            ASSERT_NE(button, nullptr);
            dialog->layout()->addWidget(button);
            int pressed = 0;
            QObject::connect(button, &QPushButton::clicked, [&pressed] { ++pressed; });
            ASSERT_TRUE(ShowActive(*dialog));
            button->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == button; }));
            PressEnter(dialog.get());
            EXPECT_EQ(pressed, c.pressedByEnter ? 1 : 0);
            // Past an owner-drawn button, Enter is the default button's: OK closes the dialog.
            EXPECT_EQ(dialog->result() == QDialog::Accepted, !c.pressedByEnter);
        }
    }
}

// A driver's dialog that the program gives its keys too (as it does for every dialog it sees
// shown) keeps one rule: an Alt key nobody claims beeps once, F1 asks once.
TEST_F(DialogKeysTest, ADialogHasOneSetOfKeysWhicheverCopyInstalledThem)
{
    std::unique_ptr<QDialog> dialog(MakeDialogOf(true, 168));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(DialogKeys::IsInstalled(dialog.get()));
    DialogKeys::Install(dialog.get());
    int watchers = 0;
    for (const QObject* child : dialog->children())
        watchers += QByteArray(child->metaObject()->className()) == "nb::DialogKeys";
    EXPECT_EQ(watchers, 1);
    ASSERT_TRUE(ShowActive(*dialog));
    PressKey(dialog.get(), Qt::Key_Q, Qt::AltModifier, QStringLiteral("q"));
    EXPECT_EQ(boxes.beeps().size(), 1u);
    PressKey(dialog.get(), Qt::Key_F1);
    ASSERT_EQ(help.requests().size(), 1u);
    EXPECT_EQ(help.requests()[0].contextId, ApplicationHelp::HID_BASE_RESOURCE + 168);
}

// F1 and Shift+F1 on any control of a dialog ask for the dialog's topic, once per press (a held
// key asks once), as its "&Hilfe" does; a dialog without a help id has none.
TEST_F(DialogKeysTest, F1OnAnyControlAsksForTheDialogsTopic)
{
    struct Key {
        const char* name;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"F1", Qt::NoModifier}, {"Shift+F1", Qt::ShiftModifier}};
    for (const bool driverDialog : {false, true}) {
        for (const Key& key : keys) {
            for (const unsigned control : {1000u, 1001u, unsigned(IDOK), CBaseDialog::IDC_HELP_BUTTON}) {
                SCOPED_TRACE(std::string(key.name) + " on " + std::to_string(control)
                             + (driverDialog ? " in a driver's dialog" : " in the program's dialog"));
                std::unique_ptr<QDialog> dialog(MakeDialogOf(driverDialog, 101));
                ASSERT_NE(dialog, nullptr);
                ASSERT_TRUE(ShowActive(*dialog));
                QWidget* target = DialogControls::Find(dialog.get(), control);
                ASSERT_NE(target, nullptr);
                target->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == target; }));
                help.clear();
                PressKey(dialog.get(), Qt::Key_F1, key.modifiers);
                // Held down: the repeats ask nothing more.
                QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F1, key.modifiers, QString(), true);
                QApplication::sendEvent(target, &repeat);
                const auto requests = help.requests();
                ASSERT_EQ(requests.size(), 1u);
                EXPECT_EQ(requests[0].contextId, ApplicationHelp::HID_BASE_RESOURCE + 101);
                EXPECT_EQ(requests[0].helpFile, QStringLiteral("/opt/norvi/Main.html"));
                EXPECT_TRUE(dialog->isVisible());
                EXPECT_EQ(QApplication::focusWidget(), target);
                EXPECT_TRUE(boxes.boxes().empty());
            }
        }
    }
    // Without a help id, neither the button nor the key asks.
    CBaseDialog none(0);
    auto* edit = new QLineEdit(&none);
    (void)edit;
    ASSERT_TRUE(ShowActive(none));
    help.clear();
    PressKey(&none, Qt::Key_F1);
    EXPECT_TRUE(help.requests().empty());
}

class HelpPage : public CBasePropertyPage {
public:
    explicit HelpPage(unsigned templateId) : CBasePropertyPage(templateId)
    {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
    }
    QLineEdit* edit;
};

// On a sheet, F1 on any control (the page's, the sheet's buttons, the tab bar) asks for the topic
// of the page on top, with or without the sheet's Help button.
TEST_F(DialogKeysTest, F1OnASheetAsksForThePageOnTop)
{
    for (const bool helpButton : {true, false}) {
        SCOPED_TRACE(helpButton ? "with Help" : "without Help");
        CBasePropertySheet sheet(QStringLiteral("Systemeinstellungen"));
        auto* first = new HelpPage(304);
        auto* second = new HelpPage(306);
        sheet.AddPage(first);
        sheet.AddPage(second);
        sheet.SetHelpButton(helpButton);
        ASSERT_TRUE(ShowActive(sheet));
        struct Step {
            int page;
            std::function<QWidget*()> control;
        } steps[] = {
            {0, [&] { return static_cast<QWidget*>(first->edit); }},
            {0, [&] { return sheet.GetDlgItem(CBasePropertySheet::ID_OK); }},
            {1, [&] { return static_cast<QWidget*>(second->edit); }},
            {1, [&] { return sheet.GetDlgItem(CBasePropertySheet::ID_CANCEL); }},
        };
        for (const Step& step : steps) {
            ASSERT_TRUE(sheet.SetActivePage(step.page));
            QWidget* control = step.control();
            ASSERT_NE(control, nullptr);
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == control; }));
            help.clear();
            PressKey(&sheet, Qt::Key_F1);
            const auto requests = help.requests();
            ASSERT_EQ(requests.size(), 1u) << step.page;
            EXPECT_EQ(requests[0].contextId, ApplicationHelp::HID_BASE_RESOURCE + (step.page == 0 ? 304u : 306u));
            EXPECT_EQ(requests[0].owner, step.page == 0 ? first : second);
        }
        sheet.reject();
    }
}

} // namespace

#include "ApplicationHelp.h"
#include "BaseDialog.h"
#include "DialogControls.h"
#include "DialogKeyboard.h"
#include "UiTestSupport.h"
#include "RecordingMessageService.h"
#include "RecordingHelpService.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

using namespace nb;
using namespace nb::test;

namespace {

class TestDialog : public CBaseDialog {
public:
    explicit TestDialog(unsigned templateId) : CBaseDialog(templateId)
    {
        setWindowTitle(QStringLiteral("built-in caption"));
        help = new QPushButton(QStringLiteral("&Hilfe"), this);
        DialogControls::SetControlId(help, IDC_HELP_BUTTON);
        label = new QLabel(QStringLiteral("built-in label"), this);
        DialogControls::SetControlId(label, 1000);
        auto* group = new QGroupBox(QStringLiteral("built-in group"), this);
        DialogControls::SetControlId(group, 1001);
        kept = new QLabel(QStringLiteral("kept"), group);
        DialogControls::SetControlId(kept, 1002);
    }

    bool OnInitDialog() override
    {
        ++inits;
        labelAtInit = label->text();
        return true;
    }

    QPushButton* help;
    QLabel* label;
    QLabel* kept;
    int inits = 0;
    QString labelAtInit;
};

class BaseDialog : public ::testing::Test {
protected:
    void SetUp() override { ApplicationHelp::SetHelpFile(QStringLiteral("/opt/norvi/Main.hlp")); }
    void TearDown() override { ApplicationHelp::SetHelpFile(QString()); }

    RecordingHelpService help;
    ScopedHelpService helpScope{&help};
    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
};

TEST_F(BaseDialog, TextsComeFromTheResourcesByTemplateAndControl)
{
    LanguageTexts texts;
    texts.dialog(134, 0, QStringLiteral("Übersetzt"))
        .dialog(134, 1000, QStringLiteral("Wert:"))
        .dialog(134, 1001, QStringLiteral("Gruppe"))
        .dialog(135, 1002, QStringLiteral("another dialog's text"))
        .install();
    TestDialog dialog(134);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Übersetzt"));
    EXPECT_EQ(dialog.label->text(), QStringLiteral("Wert:"));
    EXPECT_EQ(DialogControls::ControlText(dialog.GetDlgItem(1001)), QStringLiteral("Gruppe"));
    EXPECT_EQ(dialog.kept->text(), QStringLiteral("kept"));
    // OnInitDialog runs once, after the texts are in place.
    EXPECT_EQ(dialog.inits, 1);
    EXPECT_EQ(dialog.labelAtInit, QStringLiteral("Wert:"));
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.inits, 1);
    EXPECT_EQ(dialog.GetDlgItem(1002), dialog.kept);
    EXPECT_EQ(dialog.GetDlgItem(4711), nullptr);
}

TEST_F(BaseDialog, HelpButtonOpensTheTemplatesTopic)
{
    TestDialog dialog(134);
    dialog.show();
    dialog.help->click();
    const auto requests = help.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].contextId, 0x20000u + 134);
    EXPECT_EQ(requests[0].helpFile, QStringLiteral("/opt/norvi/Main.hlp"));
    EXPECT_EQ(requests[0].owner, &dialog);
    EXPECT_TRUE(boxes.boxes().empty());

    // A dialog without help id does nothing.
    help.clear();
    dialog.SetHelpId(0);
    dialog.help->click();
    EXPECT_TRUE(help.requests().empty());
}

TEST_F(BaseDialog, HelpThatCannotBeShownSaysWhy)
{
    // The help file as it was looked for, and why it cannot be shown, below the string's text.
    const QString file = QStringLiteral("/opt/norvi/Main.hlp");
    struct Case {
        const char* name;
        QString helpFile;
        int error;
        QString reason;
    } cases[] = {
        {"no help file for the language", QString(), HelpService::noHelpFile,
         QStringLiteral("Für die eingestellte Sprache ist keine Hilfedatei eingetragen.")},
        {"the file is missing", file, ENOENT, file + QStringLiteral(": Die Datei oder der Ordner existiert nicht.")},
        {"the file is a folder", file, EISDIR, file + QStringLiteral(": Es ist ein Ordner, keine Datei.")},
        {"the file may not be read", file, EACCES, file + QStringLiteral(": Der Zugriff wurde verweigert.")},
        {"nothing shows it", file, HelpService::noViewer,
         file + QStringLiteral(": Auf diesem Rechner ist kein Programm eingerichtet, das die Hilfedatei anzeigt.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationHelp::SetHelpFile(c.helpFile);
        help.clear();
        boxes.clear();
        help.setResult(false, c.error);
        TestDialog dialog(20017);
        dialog.show();
        dialog.help->click();
        ASSERT_EQ(help.requests().size(), 1u);
        EXPECT_EQ(help.requests()[0].contextId, 0x20000u + 20017);
        const auto shown = boxes.boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, QStringLiteral("Die Hilfe konnte nicht aufgerufen werden.\n\n") + c.reason);
        EXPECT_EQ(shown[0].type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
    }
}


// The dialog edits' rule: the focus that comes by opening, Tab, Shift+Tab or a move of the program's
// own selects the whole text, for a line edit, a spin box and an editable combo alike; a click of
// either button selects nothing (a right click's menu inserts at the caret); a popup or a menu
// that closes gives the focus back to the text as the user left it; a date edit keeps choosing
// its own section.
TEST(DialogEdits, TheFocusSelectsTheWholeTextUnlessAClickOrAMenuBringsIt)
{
    CBaseDialog dialog(2000);
    const TextControls controls(&dialog);
    QLineEdit* edit = controls.edit;
    QSpinBox* spin = controls.spin;
    QComboBox* combo = controls.combo;
    auto* date = new QDateTimeEdit(QDate(2026, 12, 13), &dialog);
    date->setDisplayFormat(QStringLiteral("dd.MM.yy"));
    auto* layout = new QVBoxLayout(&dialog);
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(spin), static_cast<QWidget*>(combo),
                       static_cast<QWidget*>(date)})
        layout->addWidget(w);
    edit->setFocus();
    ASSERT_TRUE(ShowActive(dialog));
    EXPECT_TRUE(WholeTextSelected(edit)) << "opening";

    struct Step {
        const char* how;
        std::function<void()> move;
        QWidget* focused;
        bool selected;
    };
    const Step steps[] = {
        {"Tab", [&] { PressKey(&dialog, Qt::Key_Tab); }, spin, true},
        {"Tab", [&] { PressKey(&dialog, Qt::Key_Tab); }, combo, true},
        {"Shift+Tab", [&] { PressKey(&dialog, Qt::Key_Backtab, Qt::ShiftModifier); }, spin, true},
        {"program", [&] { edit->setFocus(Qt::OtherFocusReason); }, edit, true},
        {"program", [&] { spin->setFocus(Qt::OtherFocusReason); }, spin, true},
        {"right click", [&] { ClickIntoText(edit, Qt::RightButton); }, edit, false},
        {"right click", [&] { ClickIntoText(combo, Qt::RightButton); }, combo, false},
        {"right click", [&] { ClickIntoText(spin, Qt::RightButton); }, spin, false},
        {"left click", [&] { ClickIntoText(edit, Qt::LeftButton); }, edit, false},
        {"left click", [&] { ClickIntoText(spin, Qt::LeftButton); }, spin, false},
    };
    for (const Step& step : steps) {
        step.move();
        ASSERT_EQ(QApplication::focusWidget(), step.focused) << step.how;
        EXPECT_EQ(WholeTextSelected(step.focused), step.selected) << step.how;
        if (!step.selected) {
            EXPECT_TRUE(TextFieldOf(step.focused)->selectedText().isEmpty()) << step.how;
        }
    }

    // Part of the text selected, a popup (a context menu, a combo's list) or the menu bar takes
    // the focus and gives it back: what the user chose is left for the menu's command.
    const struct {
        const char* how;
        Qt::FocusReason reason;
        QString selected; // the menu bar's focus takes the selection with it
    } menus[] = {
        {"popup", Qt::PopupFocusReason, QStringLiteral("12")},
        {"menu bar", Qt::MenuBarFocusReason, QString()},
    };
    for (const auto& menu : menus) {
        edit->setFocus(Qt::OtherFocusReason);
        edit->setSelection(1, 2);
        spin->setFocus(menu.reason);
        edit->setFocus(menu.reason);
        ASSERT_EQ(QApplication::focusWidget(), edit) << menu.how;
        EXPECT_EQ(edit->selectedText(), menu.selected) << menu.how;
        EXPECT_FALSE(WholeTextSelected(spin)) << menu.how;
    }

    // A date edit selects its first section, as it does anywhere.
    date->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(TextFieldOf(date)->selectedText(), QStringLiteral("13"));
}

} // namespace

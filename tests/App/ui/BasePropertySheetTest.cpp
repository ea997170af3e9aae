/*
 * Checks that CBasePropertySheet takes its caption, button texts and tab titles from the installed
 * language texts and drives its pages' hooks. TestPage counts its OnInitDialog, OnOK and OnCancel
 * calls and lets a test refuse OnKillActive or OnQueryCancel. With those counters each test can
 * see which pages were initialised on being shown and which were applied or cancelled by OK, Apply
 * and Cancel. The Sheet fixture installs the texts before it builds the sheet, then adds two pages
 * with templates 304 and 306. The later tests build their own sheets to check the focus and Tab
 * order and a caption given as plain text.
 */
#include "ApplicationHelp.h"
#include "BasePropertyPage.h"
#include "BasePropertySheet.h"
#include "DialogControls.h"
#include "UiTestSupport.h"
#include "KeepPicture.h"
#include "RecordingHelpService.h"
#include "DialogKeyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <QLabel>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace nb;
using namespace nb::test;

namespace {

class TestPage : public CBasePropertyPage {
public:
    explicit TestPage(unsigned templateId) : CBasePropertyPage(templateId)
    {
        label = new QLabel(QStringLiteral("built-in"), this);
        DialogControls::SetControlId(label, 1); // the same id as the sheet's OK button
    }
    bool OnInitDialog() override
    {
        ++inits;
        return true;
    }
    // Returning false from OnKillActive blocks leaving the page and accepting the sheet; returning
    // false from OnQueryCancel blocks closing by Cancel.
    bool OnKillActive() override { return valid; }
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }
    bool OnQueryCancel() override { return allowCancel; }

    QLabel* label;
    int inits = 0;
    int oks = 0;
    int cancels = 0;
    bool valid = true;
    bool allowCancel = true;
};

class Sheet : public ::testing::Test {
protected:
    Sheet()
    {
        // String ids 145 and 226 to 229 give the caption and the four button texts. For each
        // template, control 0 gives the tab title and control 1 the page's label, and only
        // template 304 has control 1.
        texts.string(145, QStringLiteral("Einstellungen für Anlagenkonfiguration"))
            .string(226, QStringLiteral("Gut"))
            .string(227, QStringLiteral("Zurück"))
            .string(228, QStringLiteral("&Anwenden"))
            .string(229, QStringLiteral("Hilfe!"))
            .dialog(304, 0, QStringLiteral("Allgemeine Einstellungen"))
            .dialog(304, 1, QStringLiteral("Seitentext"))
            .dialog(306, 0, QStringLiteral("Serviceeinstellungen"))
            .install();
        // The caption is taken when the sheet is made, as the class library does.
        sheet = std::make_unique<CBasePropertySheet>(145);
        // The fixture keeps raw pointers to the pages only to inspect their counters and flags.
        first = new TestPage(304);
        second = new TestPage(306);
        sheet->AddPage(first);
        sheet->AddPage(second);
    }

    QString buttonText(unsigned id) const { return DialogControls::ControlText(sheet->GetDlgItem(id)); }
    QTabWidget* tabs() const { return sheet->findChild<QTabWidget*>(); }

    LanguageTexts texts;
    RecordingHelpService help;
    ScopedHelpService helpScope{&help};
    std::unique_ptr<CBasePropertySheet> sheet;
    TestPage* first = nullptr;
    TestPage* second = nullptr;
};

TEST_F(Sheet, ButtonsCaptionAndTabsFromTheResources)
{
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Einstellungen für Anlagenkonfiguration"));
    sheet->show();
    EXPECT_EQ(buttonText(CBasePropertySheet::ID_OK), QStringLiteral("Gut"));
    EXPECT_EQ(buttonText(CBasePropertySheet::ID_CANCEL), QStringLiteral("Zurück"));
    EXPECT_EQ(buttonText(CBasePropertySheet::ID_APPLY_NOW), QStringLiteral("&Anwenden"));
    EXPECT_EQ(buttonText(CBasePropertySheet::ID_HELP_BUTTON), QStringLiteral("Hilfe!"));
    EXPECT_EQ(tabs()->tabText(0), QStringLiteral("Allgemeine Einstellungen"));
    EXPECT_EQ(tabs()->tabText(1), QStringLiteral("Serviceeinstellungen"));
    // The page's controls got their texts; the sheet's lookup stays with its own buttons.
    EXPECT_EQ(first->label->text(), QStringLiteral("Seitentext"));
    EXPECT_EQ(second->label->text(), QStringLiteral("built-in"));
    // Both the sheet and the page have an item with id 1, and each lookup stays within its own
    // widget.
    EXPECT_NE(sheet->GetDlgItem(1), first->label);
    EXPECT_EQ(first->GetDlgItem(1), first->label);
}

TEST_F(Sheet, WithoutApplyButtonTheOtherThreeGetTheirTexts)
{
    sheet->SetApplyButton(false);
    sheet->show();
    EXPECT_EQ(sheet->GetDlgItem(CBasePropertySheet::ID_APPLY_NOW), nullptr);
    EXPECT_EQ(buttonText(CBasePropertySheet::ID_OK), QStringLiteral("Gut"));
    EXPECT_EQ(buttonText(CBasePropertySheet::ID_CANCEL), QStringLiteral("Zurück"));
    EXPECT_EQ(buttonText(CBasePropertySheet::ID_HELP_BUTTON), QStringLiteral("Hilfe!"));
}

TEST_F(Sheet, OkAppliesOnlyThePagesThatWereShown)
{
    sheet->show();
    // Only the page shown at opening is initialised, and OK applies that page alone.
    EXPECT_EQ(first->inits, 1);
    EXPECT_EQ(second->inits, 0);
    static_cast<QAbstractButton*>(sheet->GetDlgItem(CBasePropertySheet::ID_OK))->click();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(first->oks, 1);
    EXPECT_EQ(second->oks, 0);
}

TEST_F(Sheet, APageThatDoesNotValidateKeepsTheSheetOpen)
{
    sheet->show();
    first->valid = false;
    // With the first page invalid, the tab change is undone: the index stays 0 and the second page
    // is never initialised. Accept likewise leaves the sheet open without calling OnOK.
    tabs()->setCurrentIndex(1);
    EXPECT_EQ(tabs()->currentIndex(), 0);
    EXPECT_EQ(second->inits, 0);
    sheet->accept();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(first->oks, 0);

    first->valid = true;
    tabs()->setCurrentIndex(1);
    EXPECT_EQ(sheet->GetActivePage(), second);
    EXPECT_EQ(second->inits, 1);
    // Once both pages have been shown, accept calls OnOK on each of them and closes the sheet.
    sheet->accept();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(first->oks, 1);
    EXPECT_EQ(second->oks, 1);
}

TEST_F(Sheet, ApplyFollowsTheModifiedPages)
{
    sheet->show();
    QWidget* apply = sheet->GetDlgItem(CBasePropertySheet::ID_APPLY_NOW);
    // Apply is disabled until a page is marked modified. Clicking it applies that page, clears its
    // flag and disables Apply again, while the sheet stays open.
    EXPECT_FALSE(apply->isEnabled());
    first->SetModified();
    EXPECT_TRUE(apply->isEnabled());
    static_cast<QAbstractButton*>(apply)->click();
    EXPECT_EQ(first->oks, 1);
    EXPECT_FALSE(first->IsModified());
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(Sheet, CancelAsksTheActivePage)
{
    // Activating page 1 before show means only that page is initialised, so the first page, never
    // shown, gets neither OnCancel nor OnOK.
    sheet->SetActivePage(1);
    sheet->show();
    EXPECT_EQ(first->inits, 0);
    EXPECT_EQ(second->inits, 1);
    // While OnQueryCancel returns false, reject leaves the sheet visible.
    second->allowCancel = false;
    sheet->reject();
    EXPECT_TRUE(sheet->isVisible());
    second->allowCancel = true;
    static_cast<QAbstractButton*>(sheet->GetDlgItem(CBasePropertySheet::ID_CANCEL))->click();
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_EQ(second->cancels, 1);
    EXPECT_EQ(first->cancels, 0);
    EXPECT_EQ(second->oks, 0);
}

TEST_F(Sheet, HelpShowsTheActivePagesTopic)
{
    sheet->show();
    ASSERT_TRUE(sheet->SetActivePage(1));
    static_cast<QAbstractButton*>(sheet->GetDlgItem(CBasePropertySheet::ID_HELP_BUTTON))->click();
    const auto requests = help.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The context is 0x20000 plus the active page's template, 306 here, and the request's owner is
    // that page, not the sheet.
    EXPECT_EQ(requests[0].contextId, 0x20000u + 306);
    EXPECT_EQ(requests[0].owner, second);
}

// A page with controls as a template has them: a label, then what Tab reaches, one disabled.
class ControlsPage : public CBasePropertyPage {
public:
    explicit ControlsPage(unsigned templateId) : CBasePropertyPage(templateId)
    {
        // The Tab order follows creation: a label, the edit, the combo, the disabled edit, the
        // button, then a closing label.
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("&Name:"), this));
        for (QWidget* w : std::initializer_list<QWidget*>{edit = new QLineEdit(this), combo = new QComboBox(this),
                                                          off = new QLineEdit(this), button = new QPushButton(this)})
            layout->addWidget(w);
        off->setEnabled(false);
        // A note at the end, as pages have: it takes no focus.
        layout->addWidget(new QLabel(QStringLiteral("Hinweis"), this));
    }
    QLineEdit* edit;
    QComboBox* combo;
    QLineEdit* off;
    QPushButton* button;
};

// The sheet opens with the focus on its page's first control, so that typing goes there; Tab
// walks the page's controls and then the sheet's buttons, on every page the sheet opens with.
TEST(SheetFocus, TheFirstControlOfThePageHasTheFocusAndTheButtonsComeAfterThePage)
{
    for (const int selectPage : {0, 1}) {
        SCOPED_TRACE(selectPage);
        // The third argument picks the page the sheet opens on.
        CBasePropertySheet sheet(QStringLiteral("Blatt"), nullptr, selectPage);
        ControlsPage* pages[] = {new ControlsPage(304), new ControlsPage(306)};
        sheet.AddPage(pages[0]);
        sheet.AddPage(pages[1]);
        ASSERT_TRUE(ShowActive(sheet));
        ControlsPage* page = pages[selectPage];
        ASSERT_EQ(QApplication::focusWidget(), page->edit);
        // The two keys must end up in the edit of the page the sheet opened on, which proves that
        // edit holds the focus.
        PressKey(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        PressKey(Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
        EXPECT_EQ(page->edit->text(), QStringLiteral("ab"));

        const QList<QWidget*> chain = TabWalk(&sheet);
        // The disabled edit and both labels are left out. Apply is missing because it stays
        // disabled while no page is modified, and the tab bar comes last.
        const QList<QWidget*> expected = {page->edit,
                                                page->combo,
                                                page->button,
                                                sheet.GetDlgItem(CBasePropertySheet::ID_OK),
                                                sheet.GetDlgItem(CBasePropertySheet::ID_CANCEL),
                                                sheet.GetDlgItem(CBasePropertySheet::ID_HELP_BUTTON),
                                                sheet.findChild<QTabBar*>()};
        EXPECT_EQ(chain, expected);
        // A picture of each opened sheet is kept under a name that holds the index of the page it
        // opened on.
        keepPicture(sheet.grab(), QStringLiteral("sheet_focus_%1.png").arg(selectPage));
    }
}

TEST(SheetCaption, GivenAsText)
{
    // A caption given as text needs no string id and is used as it stands.
    CBasePropertySheet sheet(QStringLiteral("Systemeinstellungen"));
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Systemeinstellungen"));
    sheet.show(); // no pages: nothing to activate
    EXPECT_EQ(sheet.GetActivePage(), nullptr);
    // Without resources the buttons keep the texts the string table holds.
    EXPECT_EQ(DialogControls::ControlText(sheet.GetDlgItem(CBasePropertySheet::ID_CANCEL)),
              QStringLiteral("Abbrechen"));
}

} // namespace

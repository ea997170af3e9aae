#include "ApplicationHelp.h"
#include "BaseDialog.h"
#include "DialogControls.h"
#include "UiTestSupport.h"
#include "RecordingMessageService.h"
#include "RecordingHelpService.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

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

TEST_F(BaseDialog, HelpThatCannotBeShownIsReported)
{
    LanguageTexts texts;
    texts.string(ApplicationHelp::IDS_HELP_FAILED, QStringLiteral("Keine Hilfe.")).install();
    help.setResult(false);
    TestDialog dialog(20017);
    dialog.show();
    dialog.help->click();
    ASSERT_EQ(help.requests().size(), 1u);
    EXPECT_EQ(help.requests()[0].contextId, 0x20000u + 20017);
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Keine Hilfe."));
    EXPECT_EQ(shown[0].type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
}

} // namespace

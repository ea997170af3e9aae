// What the document joins: the load messages in the "Protokoll" dialog with its answers, and the
// plant options read through the read dialog.
#include "doc/MessageListView.h"
#include "doc/PlantOptionsRefresh.h"

#include "MessageListDialog.h"
#include "MessageService.h"
#include "ModalDialog.h"
#include "ReadOptionsDialog.h"
#include "RecordingMessageService.h"
#include "com/ComManager.h"
#include "readers/MessageList.h"
#include "options/OptionSet.h"
#include "tree/BasePlant.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace nb::test {
namespace {

TEST(MessageListShowDialog, AnswersTheButtonChosenWithTheButtonsTheFlagsAsk)
{
    CMessageList messages;
    messages.AddEntry(CMessageList::typeError, 0, QStringLiteral("erste"));
    messages.AddEntry(CMessageList::typeWarning, 2, QStringLiteral("zweite"));
    // Each case gives the flags passed to ShowDialog, the button pressed in the dialog, and the
    // value ShowDialog must return.
    const struct {
        int flags;
        unsigned press;
        int answer;
    } cases[] = {
        {0x20, CMessageListDialog::IDC_CLOSE, IDOK},
        {0x02, CMessageListDialog::IDC_YES, IDYES},
        {0x06, CMessageListDialog::IDC_NO, IDNO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // The lambda checks and clicks the dialog while ShowDialog shows it; act.ran() afterwards
        // proves it was reached.
        OnModal<CMessageListDialog> act([&](CMessageListDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Protokoll der Prüfung"));
            ASSERT_EQ(dialog.GetListBox()->count(), 2);
            // The second entry, added with 2, is listed with four leading spaces.
            EXPECT_EQ(dialog.GetListBox()->item(1)->text(), QStringLiteral("    zweite"));
            // Bit 0x20 shows the save button and bit 0x02 hides close. For example, 0x06 contains
            // 0x02, so close is hidden and "no" answers.
            EXPECT_EQ(dialog.GetButton(CMessageListDialog::IDC_SAVE)->isVisible(), (c.flags & 0x20) != 0);
            EXPECT_EQ(dialog.GetButton(CMessageListDialog::IDC_CLOSE)->isVisible(), (c.flags & 0x02) == 0);
            dialog.GetButton(c.press)->click();
        });
        EXPECT_EQ(ShowDialog(messages, c.flags, QStringLiteral("Protokoll der Prüfung")), c.answer);
        EXPECT_TRUE(act.ran());
    }
}

TEST(PlantOptionsRefresh, ConstantOptionsTakeEffectWhenTheReadEnds)
{
    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    CBasePlant plant;
    ASSERT_EQ(plant.CreateOptions(), 1);
    // Option 3 is given as constant H'0005; it is not yet in force, so it still reads 0.
    plant.GetOptionSet()->ParseLine(QStringLiteral("%OPT 3 K H'0005"));
    EXPECT_EQ(plant.GetOptionSet()->GetOption(3), 0);
    CComManager com(MessageTargetRef{}, QStringLiteral("Software\\RefreshTest\\Main"));
    // Nothing to read from a device: the read dialog ends with OK by itself.
    EXPECT_TRUE(RefreshPlantOptions(plant, com));
    // The refresh has put the parsed constant in force: hexadecimal 0005 is 5.
    EXPECT_EQ(plant.GetOptionSet()->GetOption(3), 5);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(PlantOptionsRefresh, APlantWithoutOptionsHasNothingToRead)
{
    CBasePlant plant;
    CComManager com(MessageTargetRef{}, QStringLiteral("Software\\RefreshTest\\Main"));
    // No CreateOptions call, so there is nothing to read and the refresh answers false.
    EXPECT_FALSE(RefreshPlantOptions(plant, com));
}

} // namespace
} // namespace nb::test

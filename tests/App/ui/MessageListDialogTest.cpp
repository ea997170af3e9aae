/*
 * Checks CMessageListDialog: which buttons its flags show, its lines and title, the result each
 * closing button gives, the save flow, and how its controls follow a resize and its opening size.
 * TestDialog overrides AskSavePath, so a test sets the chosen path in answer instead of getting a
 * file dialog, and it counts each ask. The constructor takes the lines, the flags, a title and a
 * save callback that receives the chosen path; NoSave supplies a callback that does nothing.
 */
#include "DialogControls.h"
#include "Exception.h"
#include "MessageListDialog.h"
#include "MessageService.h"
#include "RecordingMessageService.h"
#include "KeepPicture.h"
#include "WaitUntil.h"

#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>

using namespace nb;

namespace {

class TestDialog : public CMessageListDialog {
public:
    using CMessageListDialog::CMessageListDialog;
    // Returned by AskSavePath; empty text stands for a cancelled choice.
    QString answer;
    // Counts every ask, cancelled ones included.
    int asked = 0;

protected:
    QString AskSavePath() override
    {
        ++asked;
        return answer;
    }
};

// A failure without a message text of its own, as the file exception is.
class SilentFailure : public CException {};

std::function<void(const QString&)> NoSave()
{
    return [](const QString&) {};
}

// Per the cases, 0x20 adds Save to any set, and 0x06 replaces Close with Info, Yes and No.
TEST(MessageListDialog, FlagsChooseTheButtons)
{
    struct Case {
        int flags;
        bool info, yes, no, close, save;
    } const cases[] = {
        {0x00, false, false, false, true, false},
        {0x20, false, false, false, true, true},
        {0x06, true, true, true, false, false},
        {0x26, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        TestDialog dialog({}, c.flags, {}, NoSave());
        dialog.show();
        // Checked after show(), because isVisible is false for every child of a hidden window.
        EXPECT_EQ(dialog.GetButton(CMessageListDialog::IDC_INFO)->isVisible(), c.info) << c.flags;
        EXPECT_EQ(dialog.GetButton(CMessageListDialog::IDC_YES)->isVisible(), c.yes) << c.flags;
        EXPECT_EQ(dialog.GetButton(CMessageListDialog::IDC_NO)->isVisible(), c.no) << c.flags;
        EXPECT_EQ(dialog.GetButton(CMessageListDialog::IDC_CLOSE)->isVisible(), c.close) << c.flags;
        EXPECT_EQ(dialog.GetButton(CMessageListDialog::IDC_SAVE)->isVisible(), c.save) << c.flags;
    }
}

TEST(MessageListDialog, ShowsLinesAndTitle)
{
    TestDialog empty({}, 0x20, {}, NoSave());
    empty.show();
    EXPECT_EQ(empty.GetListBox()->count(), 0);
    // With no title given, the dialog is called "Protokoll".
    EXPECT_EQ(empty.windowTitle(), QStringLiteral("Protokoll"));

    TestDialog dialog({QStringLiteral("a"), QStringLiteral("    b")}, 0, QStringLiteral("Datei.cfg"), NoSave());
    dialog.show();
    ASSERT_EQ(dialog.GetListBox()->count(), 2);
    // Leading blanks in a line are kept.
    EXPECT_EQ(dialog.GetListBox()->item(1)->text(), QStringLiteral("    b"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Datei.cfg"));
}

TEST(MessageListDialog, ButtonsEndWithTheirResult)
{
    struct Case {
        int flags;
        unsigned button;
        int result;
    } const cases[] = {
        {0x02, CMessageListDialog::IDC_YES, IDYES},
        {0x02, CMessageListDialog::IDC_NO, IDNO},
        {0x00, CMessageListDialog::IDC_CLOSE, IDOK},
    };
    for (const Case& c : cases) {
        TestDialog dialog({}, c.flags, {}, NoSave());
        // Queued with a zero timeout so that the click happens inside exec's event loop, which the
        // button then ends with its result.
        QTimer::singleShot(0, &dialog, [&] { dialog.GetButton(c.button)->click(); });
        EXPECT_EQ(dialog.exec(), c.result) << c.button;
    }
}

TEST(MessageListDialog, SaveWritesToTheChosenPathAndStaysOpen)
{
    RecordingMessageService messages;
    ScopedMessageService scoped(&messages);
    QStringList saved;
    bool fail = false;
    TestDialog dialog({QStringLiteral("x")}, 0x20, {}, [&](const QString& path) {
        if (fail)
            throw SilentFailure();
        saved << path;
    });
    dialog.show();

    // A cancelled choice calls no save callback.
    dialog.answer = QString(); // cancelled
    dialog.GetButton(CMessageListDialog::IDC_SAVE)->click();
    EXPECT_TRUE(saved.isEmpty());

    dialog.answer = QStringLiteral("/tmp/protokoll.txt");
    dialog.GetButton(CMessageListDialog::IDC_SAVE)->click();
    EXPECT_EQ(saved, QStringList{QStringLiteral("/tmp/protokoll.txt")});
    // Saving does not close the dialog.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(messages.boxes().empty());

    fail = true;
    dialog.GetButton(CMessageListDialog::IDC_SAVE)->click();
    ASSERT_EQ(messages.boxes().size(), 1u);
    // Although the failure has no text of its own, the box still names the file.
    EXPECT_TRUE(messages.boxes()[0].text.contains(QStringLiteral("protokoll.txt")));
    EXPECT_TRUE(dialog.isVisible());
    // One ask per click, the cancelled one included.
    EXPECT_EQ(dialog.asked, 3);
}

// Save follows the right edge; the closing buttons stay centred under the list.
TEST(MessageListDialog, WiderDialogMovesSaveRightAndKeepsTheOthersCentred)
{
    TestDialog dialog({}, 0x26, {}, NoSave());
    dialog.show();
    auto geometry = [&](unsigned id) { return DialogControls::Find(&dialog, id)->geometry(); };
    const QRect list = geometry(CMessageListDialog::IDC_LIST);
    const QRect save = geometry(CMessageListDialog::IDC_SAVE);
    const QRect yes = geometry(CMessageListDialog::IDC_YES);
    const QRect no = geometry(CMessageListDialog::IDC_NO);
    const QRect close = geometry(CMessageListDialog::IDC_CLOSE);
    const QRect info = geometry(CMessageListDialog::IDC_INFO);

    // The dialog grows by 100 and 40. The list takes all of both, and Save moves the full 100
    // right. Yes, No and Close move half of it to stay centred, Info keeps its left edge, and all
    // of them move 40 down.
    dialog.resize(dialog.width() + 100, dialog.height() + 40);
    EXPECT_EQ(geometry(CMessageListDialog::IDC_LIST), list.adjusted(0, 0, 100, 40));
    EXPECT_EQ(geometry(CMessageListDialog::IDC_SAVE), save.translated(100, 40));
    EXPECT_EQ(geometry(CMessageListDialog::IDC_YES), yes.translated(50, 40));
    EXPECT_EQ(geometry(CMessageListDialog::IDC_NO), no.translated(50, 40));
    EXPECT_EQ(geometry(CMessageListDialog::IDC_CLOSE), close.translated(50, 40));
    EXPECT_EQ(geometry(CMessageListDialog::IDC_INFO), info.translated(0, 40));
}

// The dialog opens wide enough for its longest line, never wider than the screen, and may still
// be made as small as it was made.
TEST(MessageListDialog, OpensWideEnoughForItsLinesWithinTheScreen)
{
    const QString line = QStringLiteral("Datei Anlage.cfg, Zeile 12: Das Gerät \"Linie 1 - Presse\" nennt die "
                                        "Gerätedatei presse.dev, die nicht gelesen werden kann.");
    struct Case {
        const char* name;
        QStringList lines;
        bool fits; // false: longer than the screen is wide
    } const cases[] = {
        {"short lines", {QStringLiteral("a"), QStringLiteral("b")}, true},
        {"a long line", {QStringLiteral("a"), line}, true},
        {"a line wider than the screen", {line + line + line + line}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        // A parent placed away from the screen's corner, so that centring on it can be checked.
        parent.setGeometry(200, 150, 300, 200);
        parent.show();
        TestDialog dialog(c.lines, 0x20, {}, NoSave(), &parent);
        dialog.show();
        QListWidget* list = dialog.GetListBox();
        // Item rectangles are valid only once the list has laid out its items.
        ASSERT_TRUE(test::WaitUntil([&] { return list->visualItemRect(list->item(0)).isValid(); }));
        const QRect screen = dialog.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(dialog.frameGeometry())) << dialog.frameGeometry().x() << "," << dialog.frameGeometry().width();
        // However wide it opens, it can still be shrunk back to 420 or less.
        EXPECT_LE(dialog.minimumWidth(), 420);
        int widest = 0;
        for (int i = 0; i < list->count(); ++i)
            widest = std::max(widest, list->visualItemRect(list->item(i)).width());
        if (c.fits) {
            // The widest line fits in the viewport without scrolling.
            EXPECT_GE(list->viewport()->width(), widest);
            EXPECT_GE(dialog.width(), 420);
        } else {
            // A line too long for the screen makes the frame take the screen's whole width, less
            // one pixel at most.
            EXPECT_GE(dialog.frameGeometry().width(), screen.width() - 1);
        }
        // Centred on its parent where the screen allows.
        const QRect frame = dialog.frameGeometry();
        // The expected left edge is the parent's centre minus half the frame width, clamped so
        // that the frame stays on the screen; right() + 1 is the screen's outer edge. A 500-wide
        // frame over a parent centred at 350 is expected at 100.
        const int centred = std::clamp(parent.frameGeometry().center().x() - frame.width() / 2, screen.left(),
                                       screen.right() + 1 - frame.width());
        EXPECT_LE(std::abs(frame.left() - centred), 4);
        if (c.name == std::string("a long line"))
            test::keepPicture(dialog.grab(), QStringLiteral("message_list_wide.png"));
    }
}

} // namespace

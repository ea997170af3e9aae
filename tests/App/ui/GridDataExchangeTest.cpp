/*
 * Checks the grid exchange helpers that move int and text values between variables and
 * QTableWidget cells. GridDialog runs whatever lambda a test stores in exchange inside
 * DoDataExchange, wrapped in a new CGridDataExchange, and keeps that exchange's error count. Tests
 * call show() or UpdateData(false) to fill the cells and UpdateData(true) to read them back, while
 * refusal boxes go to a RecordingMessageService that the fixture installs. The DDX calls count
 * rows and columns from 1: DDX_GridInt(gx, grid, 2, 3, v) is checked against item(1, 2).
 */
#include "BaseDialog.h"
#include "DataExchange.h"
#include "DialogControls.h"
#include "GridDataExchange.h"
#include "UiTestSupport.h"
#include "RecordingMessageService.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace nb;
using namespace nb::test;

namespace {

// Text of the box expected when a cell does not read as a number.
const QString kNumber = QStringLiteral("Geben Sie bitte eine Zahl ein.");

class GridDialog : public CBaseDialog {
public:
    GridDialog() : CBaseDialog(313)
    {
        resize(600, 300);
        // Three rows and six columns, so the row 4 used in ACellOutsideTheGridFails lies beyond
        // them.
        grid = new QTableWidget(3, 6, this);
        DialogControls::SetControlId(grid, 206);
        grid->setGeometry(0, 0, 600, 250);
        // A second control that can take the focus, so a test can move the focus off the grid and
        // then see a refused cell pull it back.
        other = new QLineEdit(this);
        other->setGeometry(0, 260, 100, 20);
    }
    QTableWidget* grid;
    QLineEdit* other;
    // Set by each test before the dialog is shown or updated; left empty, the exchange moves
    // nothing.
    std::function<void(CGridDataExchange*)> exchange;
    // Handed to each new CGridDataExchange, so a change takes effect at the next UpdateData.
    bool countOnly = false;
    int errors = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CGridDataExchange gx(pDX, countOnly);
        if (exchange)
            exchange(&gx);
        // Overwritten on every exchange, so it reports the count of the latest one only.
        errors = gx.m_nErrors;
    }
};

class GridExchange : public ::testing::Test {
protected:
    RecordingMessageService boxes;
    // Declared after boxes: members are destroyed in reverse order, so the installation ends
    // before the recorder it points at.
    ScopedMessageService scope{&boxes};
};

TEST_F(GridExchange, ColumnsTakeTheirHeadersAndWidths)
{
    LanguageTexts texts;
    texts.string(218, QStringLiteral("Gelesen")).string(217, QStringLiteral("Gerät")).string(216, QStringLiteral("Wert"));
    texts.install();
    GridDialog dialog;
    dialog.grid->setHorizontalHeaderItem(2, new QTableWidgetItem(QStringLiteral("kept")));
    // Each entry holds a column counted from 1, a string id and a width, and column 0 sets the row
    // header's width. So {6, 216, 82} gives column 5 the text "Wert" and a width of 82.
    const GridColumnEntry columns[] = {{0, 0, 6}, {1, 218, 52}, {2, 217, 50}, {3, 0, 26}, {6, 216, 82}, {9, 216, 10}};
    InitGridColumns(dialog.grid, columns, 6);
    EXPECT_EQ(dialog.grid->verticalHeader()->width(), 6);
    auto header = [&](int column) { return dialog.grid->model()->headerData(column, Qt::Horizontal).toString(); };
    EXPECT_EQ(header(0), QStringLiteral("Gelesen"));
    EXPECT_EQ(header(1), QStringLiteral("Gerät"));
    EXPECT_EQ(header(2), QStringLiteral("kept")); // no string id: the text stays
    EXPECT_EQ(header(5), QStringLiteral("Wert"));
    EXPECT_EQ(dialog.grid->columnWidth(0), 52);
    EXPECT_EQ(dialog.grid->columnWidth(2), 26);
    EXPECT_EQ(dialog.grid->columnWidth(5), 82);
}

// Leading blanks and a sign are taken, and digits followed by other text give the digits. Empty
// text, letters, a value beyond int's range and a sign standing apart from its digits are refused.
TEST_F(GridExchange, NumbersInCellsReadOrFail)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"42", true, 42},     {" -7", true, -7},  {"+3", true, 3},        {"12abc", true, 12},
        {"", false, 0},       {"abc", false, 0},  {"3000000000", false, 0}, {"- 1", false, 0},
    };
    for (const auto& c : cases) {
        GridDialog dialog;
        // show() fills the cells first, so 5 must appear in the cell before the edit and must
        // survive any refusal.
        int value = 5;
        dialog.exchange = [&](CGridDataExchange* gx) { DDX_GridInt(gx, dialog.grid, 2, 3, value); };
        dialog.show();
        ASSERT_NE(dialog.grid->item(1, 2), nullptr);
        EXPECT_EQ(dialog.grid->item(1, 2)->text(), QStringLiteral("5"));
        // The focus is moved off the grid so that the focus check after a refusal proves the
        // refusal moved it back.
        dialog.other->setFocus();
        dialog.grid->item(1, 2)->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(dialog.UpdateData(true), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 5) << c.text;
        const auto shown = boxes.boxes();
        if (c.ok) {
            EXPECT_TRUE(shown.empty()) << c.text;
        } else {
            ASSERT_EQ(shown.size(), 1u) << c.text;
            EXPECT_EQ(shown[0].text, kNumber);
            // The grid gets the focus on the refused cell.
            EXPECT_EQ(dialog.focusWidget(), dialog.grid) << c.text;
            EXPECT_EQ(dialog.grid->currentIndex(), dialog.grid->model()->index(1, 2)) << c.text;
        }
        // Emptied so that each case counts only its own boxes.
        boxes.clear();
    }
}

TEST_F(GridExchange, CountOnlyGoesOnPastRefusedCells)
{
    GridDialog dialog;
    int a = 1, b = 2, c = 3;
    dialog.exchange = [&](CGridDataExchange* gx) {
        DDX_GridInt(gx, dialog.grid, 1, 1, a);
        DDX_GridInt(gx, dialog.grid, 1, 2, b);
        DDX_GridInt(gx, dialog.grid, 1, 3, c);
    };
    dialog.show();
    dialog.grid->item(0, 0)->setText(QStringLiteral("x"));
    dialog.grid->item(0, 1)->setText(QStringLiteral("20"));
    dialog.grid->item(0, 2)->setText(QStringLiteral("y"));

    dialog.countOnly = true;
    // Two refused cells give two boxes and two errors, yet UpdateData succeeds. The readable cell
    // is stored, while the refused cells leave a and c as they were.
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.errors, 2);
    EXPECT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 20);
    EXPECT_EQ(c, 3);

    boxes.clear();
    // Reset so that an unchanged b proves the exchange never reached the second cell.
    b = 2;
    dialog.countOnly = false;
    EXPECT_FALSE(dialog.UpdateData(true));
    // The exchange stopped at the first refused cell.
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(dialog.grid->currentIndex(), dialog.grid->model()->index(0, 0));
}

TEST_F(GridExchange, TheCellBeingEditedGivesItsTypedText)
{
    GridDialog dialog;
    int value = 0;
    QString text;
    dialog.exchange = [&](CGridDataExchange* gx) {
        DDX_GridInt(gx, dialog.grid, 1, 1, value);
        DDX_GridText(gx, dialog.grid, 1, 2, text);
    };
    dialog.show();
    dialog.grid->item(0, 0)->setText(QStringLiteral("1"));
    dialog.grid->item(0, 1)->setText(QStringLiteral("alt"));
    dialog.grid->setCurrentCell(0, 0);
    // Opening the editor gives it the focus, and its typed text, not the item's, is what the
    // exchange is expected to read.
    dialog.grid->editItem(dialog.grid->item(0, 0));
    auto* editor = qobject_cast<QLineEdit*>(dialog.grid->focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("77"));
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(value, 77);
    // The text cell was not being edited, so its item's own text is read.
    EXPECT_EQ(text, QStringLiteral("alt"));
}

TEST_F(GridExchange, TextsAndBuffers)
{
    GridDialog dialog;
    QString text = QStringLiteral("Störung");
    char buffer[6];
    // Five letters and the terminator fill all six bytes.
    std::memcpy(buffer, "Motor", 6);
    dialog.exchange = [&](CGridDataExchange* gx) {
        DDX_GridText(gx, dialog.grid, 3, 6, text);
        DDX_GridTextBuffer(gx, dialog.grid, 3, 5, buffer, int(sizeof buffer));
    };
    dialog.show();
    EXPECT_EQ(dialog.grid->item(2, 5)->text(), QStringLiteral("Störung"));
    EXPECT_EQ(dialog.grid->item(2, 4)->text(), QStringLiteral("Motor"));

    dialog.grid->item(2, 5)->setText(QStringLiteral("Warnung"));
    // Eight characters for a five-character room: the read keeps the first five, with ü taking one
    // byte.
    dialog.grid->item(2, 4)->setText(QStringLiteral("Pümpchen"));
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(text, QStringLiteral("Warnung"));
    // Cut to the buffer, in the Windows code page, zero-terminated.
    EXPECT_STREQ(buffer, "P\xFCmpc");
}

TEST_F(GridExchange, ACellOutsideTheGridFails)
{
    GridDialog dialog;
    int value = 9;
    dialog.exchange = [&](CGridDataExchange* gx) { DDX_GridInt(gx, dialog.grid, 4, 1, value); };
    // Row 4 does not exist in three rows: both directions fail without a box, and value keeps its
    // 9.
    EXPECT_FALSE(dialog.UpdateData(false));
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(value, 9);
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace

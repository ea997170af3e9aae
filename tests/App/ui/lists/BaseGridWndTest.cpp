// Tab and Enter move the grid's current cell like a form.
#include "WaitUntil.h"
#include "lists/BaseGridWnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QImage>
#include <QStandardItemModel>

using namespace nb;

namespace {

class BaseGridWndTest : public ::testing::Test {
protected:
    // The model has 5 rows and 4 columns. The grid numbers cells from 1, so valid cells run from
    // (1, 1) to (5, 4).
    BaseGridWndTest() : model(5, 4)
    {
        grid.setModel(&model);
        grid.resize(400, 300);
        grid.show();
    }
    // Returns the grid's 1-based current cell.
    std::pair<int, int> current() const
    {
        int row = 0;
        int column = 0;
        grid.GetCurrentCell(row, column);
        return {row, column};
    }
    // sendEvent delivers the key synchronously to the grid, whatever widget has the focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&grid, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(&grid, &up);
    }

    QStandardItemModel model;
    CBaseGridWnd grid;
};

TEST_F(BaseGridWndTest, TabAndEnterMoveThroughTheGrid)
{
    // Tab and Return go forward, and Shift or Backtab goes back. At a row's end the move wraps to
    // the next or previous row. At either end of the grid the cell stays put.
    struct Case {
        int row, column;
        int key;
        Qt::KeyboardModifiers modifiers;
        int toRow, toColumn;
    } cases[] = {
        {1, 1, Qt::Key_Tab, Qt::NoModifier, 1, 2},
        {1, 4, Qt::Key_Return, Qt::NoModifier, 2, 1},   // last column: next row's first
        {2, 4, Qt::Key_Enter, Qt::NoModifier, 3, 1},
        {3, 2, Qt::Key_Tab, Qt::ShiftModifier, 3, 1},
        {3, 2, Qt::Key_Backtab, Qt::ShiftModifier, 3, 1},
        {5, 1, Qt::Key_Backtab, Qt::ShiftModifier, 4, 4}, // first column: previous row's last
        {5, 1, Qt::Key_Return, Qt::ShiftModifier, 4, 4},
        {5, 4, Qt::Key_Tab, Qt::NoModifier, 5, 4},       // the end of the grid: stays
        {1, 1, Qt::Key_Backtab, Qt::ShiftModifier, 1, 1},
    };
    for (const auto& c : cases) {
        // Each case sets its own starting cell first, so cases do not depend on one another.
        ASSERT_TRUE(grid.SetCurrentCell(c.row, c.column));
        press(c.key, c.modifiers);
        EXPECT_EQ(current(), std::make_pair(c.toRow, c.toColumn))
            << c.row << "," << c.column << " key " << c.key << " shift " << bool(c.modifiers);
    }
}

TEST_F(BaseGridWndTest, CellsThatCannotBeCurrentAreNotEntered)
{
    auto* locked = new QStandardItem;
    locked->setEnabled(false);
    // Model index (1, 0) is grid cell (2, 1), the cell Tab from (1, 4) would wrap into, so the
    // current cell stays at (1, 4).
    model.setItem(1, 0, locked); // (2, 1)
    ASSERT_TRUE(grid.SetCurrentCell(1, 4));
    press(Qt::Key_Tab);
    EXPECT_EQ(current(), std::make_pair(1, 4));
    // Model column 2 is grid column 3.
    grid.hideColumn(2); // column 3
    ASSERT_TRUE(grid.SetCurrentCell(3, 2));
    press(Qt::Key_Tab);
    EXPECT_EQ(current(), std::make_pair(4, 1));
    // Rows 0 and 6 lie outside 1 to 5, so both calls are refused.
    EXPECT_FALSE(grid.SetCurrentCell(0, 1));
    EXPECT_FALSE(grid.SetCurrentCell(6, 1));
}

TEST_F(BaseGridWndTest, TabKeepsTheFocusAndOtherKeysAreTheGrids)
{
    // A field after the grid, where Tab would go in a plain form.
    QWidget window;
    // The layout reparents the fixture's grid into window.
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(&grid);
    auto* after = new QLineEdit(&window);
    layout->addWidget(after);
    // GiveBack is declared after window, so it is destroyed first. It takes the grid out of window
    // so that window's destructor does not delete the fixture member, which the fixture itself
    // destroys later.
    struct GiveBack {
        QWidget& grid;
        ~GiveBack() { grid.setParent(nullptr); }
    } giveBack{grid};
    window.show();
    // The focus may arrive only after events are processed, so WaitUntil polls for it.
    QApplication::setActiveWindow(&window);
    grid.setFocus();
    ASSERT_TRUE(test::WaitUntil([&] { return QApplication::focusWidget() == &grid; }));

    ASSERT_TRUE(grid.SetCurrentCell(2, 2));
    press(Qt::Key_Tab);
    EXPECT_EQ(current(), std::make_pair(2, 3));
    EXPECT_EQ(QApplication::focusWidget(), &grid);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(current(), std::make_pair(2, 2));
    EXPECT_EQ(QApplication::focusWidget(), &grid);
    press(Qt::Key_Tab);
    // Down and Left are left to the grid's normal handling: (2, 3) moves to (3, 3), then to (3,
    // 2).
    press(Qt::Key_Down);
    EXPECT_EQ(current(), std::make_pair(3, 3));
    press(Qt::Key_Left);
    EXPECT_EQ(current(), std::make_pair(3, 2));
}

TEST_F(BaseGridWndTest, TheCurrentCellIsShownOffscreen)
{
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 4; ++column)
            model.setItem(row, column, new QStandardItem(QStringLiteral("%1/%2").arg(row + 1).arg(column + 1)));
    model.setHorizontalHeaderLabels({QStringLiteral("Nr."), QStringLiteral("Datum"), QStringLiteral("Ereignis"),
                                     QStringLiteral("Wert")});
    grid.setFocus();
    ASSERT_TRUE(grid.SetCurrentCell(2, 4));
    // Return from (2, 4) wraps to (3, 1), which is model index (2, 0).
    press(Qt::Key_Return);
    const QImage shot = grid.grab().toImage();
    if (const char* out = std::getenv("NB_SHOT_DIR"))
        shot.save(QString::fromLocal8Bit(out) + QStringLiteral("/grid.png"));
    // visualRect is in viewport coordinates, so it is shifted by the viewport's position to match
    // the image grabbed from the whole grid.
    const QRect cell = grid.visualRect(model.index(2, 0)).translated(grid.viewport()->pos());
    EXPECT_EQ(shot.pixelColor(cell.topLeft() + QPoint(2, 2)), grid.palette().color(QPalette::Highlight));
}

} // namespace

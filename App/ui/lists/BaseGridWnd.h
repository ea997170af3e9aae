#pragma once
#include "lists/GridColumnWidthStore.h"

#include <QTableView>

namespace nb {

// The program's grid: a table view whose column widths are kept per user from one opening to
// the next, and in which Tab and Enter move the current cell through the grid like a form.
//
// Rows and columns count as the grid kit counts them, from 1 (the model's row and column 0).
// Tab or Enter moves one cell to the right, or to column 1 of the next row; with Shift, one
// cell to the left, or to the last column of the row above. At the end (or start) of the grid
// the current cell stays; Tab (Shift+Tab) there moves the focus to the next (previous) control.
// Ctrl+Tab (Ctrl+Shift+Tab) moves the focus on from any cell, as controls that keep Tab for
// themselves do. Only cells of shown rows and columns that are enabled can become current. Tab
// and Enter are always consumed; every other key is the table view's.
//
// A grid that gets the focus by keyboard or from code shows its current cell selected (the
// first cell that can be current when none is), so the keys' place is seen before one is pressed.
class CBaseGridWnd : public QTableView {
    Q_OBJECT
public:
    explicit CBaseGridWnd(QWidget* parent = nullptr);
    // Stores the column widths unless OnDestroy did.
    ~CBaseGridWnd() override;

    // Before Initialize: the key below "Grid_" and the widths while the profile has none.
    void SetColumnWidthKey(const QString& key, const QString& defaultWidths);
    // After the model is set: restores the stored widths.
    virtual void Initialize();
    // When the grid's window closes: stores the widths (once). A grid that stores other widths
    // than the ones on screen overrides it and calls it from its own destructor too, since the
    // base destructor reaches only this version.
    virtual void OnDestroy();
    CGridColumnWidthStore& GetColumnWidthStore() { return m_widths; }

    int GetRowCount() const;
    int GetColCount() const;
    // False without a current cell.
    bool GetCurrentCell(int& row, int& column) const;
    bool SetCurrentCell(int row, int column);
    virtual bool CanBeCurrent(int row, int column) const;

    // Tab or Enter; always consumed.
    bool ProcessTabEnter(bool shift);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // The current cell selected, the first that can be current when none is; a selection the
    // user made is left as it is.
    void ShowCurrentCell();
    // The editor's Tab and Backtab move the same way.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    bool nextCell(bool backwards, int& row, int& column) const;

    CGridColumnWidthStore m_widths;
    bool m_stored = false;
};

} // namespace nb

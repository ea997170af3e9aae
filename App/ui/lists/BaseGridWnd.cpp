/*
 * A QTableView that numbers rows and columns from 1 and lets Tab and Enter walk the grid cell by
 * cell. nextCell finds the next cell from the current one, using CanBeCurrent, and the key
 * handler, moveCursor, ProcessTabEnter and ShowCurrentCell all rely on it. Column widths go
 * through m_widths: Initialize restores them once the store is attached, and OnDestroy stores them
 * at most once, guarded by m_stored, whether it is called from the window's close or from the
 * destructor.
 */
#include "lists/BaseGridWnd.h"

#include <QAbstractItemModel>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

namespace nb {

CBaseGridWnd::CBaseGridWnd(QWidget* parent) : QTableView(parent)
{
    // Narrow columns come back as narrow as they were stored.
    horizontalHeader()->setMinimumSectionSize(1);
}

CBaseGridWnd::~CBaseGridWnd()
{
    OnDestroy();
}

void CBaseGridWnd::SetColumnWidthKey(const QString& key, const QString& defaultWidths)
{
    m_widths.Attach(this, key, defaultWidths);
}

void CBaseGridWnd::Initialize()
{
    // Nothing is restored until SetColumnWidthKey has attached the store to this grid.
    if (m_widths.GetGrid())
        m_widths.Restore();
}

void CBaseGridWnd::OnDestroy()
{
    // The first call stores the widths; the destructor's call, or any later one, returns here, so
    // the profile is written once.
    if (m_stored)
        return;
    m_stored = true;
    if (m_widths.GetGrid())
        m_widths.Store();
}

int CBaseGridWnd::GetRowCount() const
{
    return model() ? model()->rowCount() : 0;
}

int CBaseGridWnd::GetColCount() const
{
    return model() ? model()->columnCount() : 0;
}

bool CBaseGridWnd::GetCurrentCell(int& row, int& column) const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return false;
    // Model indexes start at 0 and grid cells at 1: model row 0, column 2 comes back as row 1,
    // column 3.
    row = current.row() + 1;
    column = current.column() + 1;
    return true;
}

bool CBaseGridWnd::SetCurrentCell(int row, int column)
{
    if (!CanBeCurrent(row, column))
        return false;
    const QModelIndex index = model()->index(row - 1, column - 1);
    // ClearAndSelect leaves only the new cell selected, so a selection never trails behind the
    // cursor.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
    return true;
}

bool CBaseGridWnd::CanBeCurrent(int row, int column) const
{
    // Out-of-range checks come first, so the model index below is always within the model; for
    // example, row 0 or a column one past the last is refused here.
    if (!model() || row < 1 || column < 1 || row > GetRowCount() || column > GetColCount())
        return false;
    if (isRowHidden(row - 1) || isColumnHidden(column - 1))
        return false;
    return model()->flags(model()->index(row - 1, column - 1)).testFlag(Qt::ItemIsEnabled);
}

bool CBaseGridWnd::nextCell(bool backwards, int& row, int& column) const
{
    int r = 0;
    int c = 0;
    // With no current cell, the scan goes row by row, left to right, and returns the first cell
    // that passes CanBeCurrent; it returns false when no cell passes.
    if (!GetCurrentCell(r, c)) {
        // The first cell that can be current (a hidden first column is passed over).
        for (row = 1; row <= GetRowCount(); ++row)
            for (column = 1; column <= GetColCount(); ++column)
                if (CanBeCurrent(row, column))
                    return true;
        return false;
    }
    if (!backwards) {
        // Moving forward, only the cell to the right and then column 1 of the next row are tried.
        // With 3 columns, (2,3) goes to (3,1). If neither can be current, the walk ends.
        if (CanBeCurrent(r, c + 1)) {
            row = r;
            column = c + 1;
            return true;
        }
        if (r < GetRowCount() && CanBeCurrent(r + 1, 1)) {
            row = r + 1;
            column = 1;
            return true;
        }
        return false;
    }
    // Moving backward, the cell to the left is tried, then the last column of the row above: (2,1)
    // goes to (1,3). A cell that cannot be current there ends the walk.
    if (c > 1 && CanBeCurrent(r, c - 1)) {
        row = r;
        column = c - 1;
        return true;
    }
    if (r > 1 && CanBeCurrent(r - 1, GetColCount())) {
        row = r - 1;
        column = GetColCount();
        return true;
    }
    return false;
}

bool CBaseGridWnd::ProcessTabEnter(bool shift)
{
    int row = 0;
    int column = 0;
    // If there is no next cell, the current cell stays, yet the key still counts as handled.
    if (nextCell(shift, row, column))
        SetCurrentCell(row, column);
    return true;
}

bool CBaseGridWnd::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            const bool backwards = shift || key->key() == Qt::Key_Backtab;
            int row = 0;
            int column = 0;
            // Past the last cell (or before the first) Tab goes on to the next control, so the
            // grid never keeps the focus for good; Ctrl+Tab leaves it from any cell.
            if (!(key->modifiers() & Qt::ControlModifier) && nextCell(backwards, row, column))
                SetCurrentCell(row, column);
            else
                QWidget::focusNextPrevChild(!backwards);
            key->accept();
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter with Shift moves backward like Shift+Tab, but never leaves the grid.
            ProcessTabEnter(shift);
            key->accept();
            return true;
        default:
            break;
        }
    }
    return QTableView::event(event);
}

void CBaseGridWnd::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // A click makes its own cell current.
    if (event->reason() != Qt::MouseFocusReason)
        ShowCurrentCell();
}

void CBaseGridWnd::ShowCurrentCell()
{
    QItemSelectionModel* selection = selectionModel();
    if (!selection)
        return;
    int row = 0;
    int column = 0;
    // The current index is cleared first so that nextCell takes its no-current branch and scans
    // from the top-left for the first cell that can be current.
    if (!GetCurrentCell(row, column) || !CanBeCurrent(row, column)) {
        selection->clearCurrentIndex();
        if (nextCell(false, row, column))
            SetCurrentCell(row, column);
        return;
    }
    // An existing selection is kept, and only an empty one gets the current cell.
    if (!selection->hasSelection())
        selection->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

QModelIndex CBaseGridWnd::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // The editor's Tab and Backtab arrive here as MoveNext and MovePrevious. At the end of the
    // walk the current index is returned, so the cursor stays where it is.
    if (cursorAction == MoveNext || cursorAction == MovePrevious) {
        int row = 0;
        int column = 0;
        if (nextCell(cursorAction == MovePrevious, row, column))
            return model()->index(row - 1, column - 1);
        return currentIndex();
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

} // namespace nb

#pragma once
#include <QString>

#include <span>

class QTableView;

namespace nb {

class CDataExchange;

// Data exchange with the cells of a grid (a QTableView and its model). Rows and columns are
// numbered as the grid kit numbers them: row 0 is the header row and column 0 the row header,
// so the cell (1, 1) is the model's (0, 0). A cell's value is its text (the model's edit
// role); its other data are left alone.
class CGridDataExchange {
public:
    // countOnly: a refused cell only counts; otherwise it fails the whole exchange.
    explicit CGridDataExchange(CDataExchange* pDX, bool countOnly = false);

    bool IsSaving() const;
    CDataExchange* DataExchange() const { return m_pDX; }

    // Counts a refused cell and, unless only counting, makes it the grid's current cell,
    // gives the grid the focus and fails the exchange.
    void CellFailed(QTableView* grid, int row, int column);

    int m_nErrors = 0;
    int m_bCountOnly = 0;

private:
    CDataExchange* m_pDX;
};

struct GridColumnEntry {
    int column;         // 0 is the row header
    unsigned headerId;  // string id of the header text; 0: no text
    int width;          // pixels
};

// Each entry's header text (when it has a string id) and width.
void InitGridColumns(QTableView* grid, std::span<const GridColumnEntry> columns);
void InitGridColumns(QTableView* grid, const GridColumnEntry* columns, int count);

// The member as "%d" into the cell; back, the cell's text (the text being typed when the cell
// is being edited) must read as one decimal integer, else the class library's
// number prompt (string 61713) and a cell failure.
void DDX_GridInt(CGridDataExchange* pGX, QTableView* grid, int row, int column, int& value);
void DDX_GridText(CGridDataExchange* pGX, QTableView* grid, int row, int column, QString& value);
// The same for a zero-terminated Windows-1252 buffer of size bytes; a longer text is cut.
void DDX_GridTextBuffer(CGridDataExchange* pGX, QTableView* grid, int row, int column, char* buffer, int size);

} // namespace nb

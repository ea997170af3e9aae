#pragma once
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

namespace nb {

class CPrintRegion;

// One printed page on a painter: texts at a row and column, lines, framed boxes, bitmap files
// and print regions (rectangles into which texts are printed relative to their corner).
//
// Coordinates are units measured from the page's top-left corner: device units of the painter
// (MM_TEXT, what the report views use) or a logical page of 1000 x 1000 units stretched over
// the page rectangle (MM_ANISOTROPIC). Inches become units truncated to an integer (0 for 0
// or less); units become inches (0 below 1). The painter's device gives the dots per inch.
//
// The page keeps one current print state (rectangle, point size, flags, face name, the last
// text's measured rectangle). Text calls change it: afterwards the rectangle's left and top
// are the text's column and row, and a size or flags given with a text stay current. Region,
// line, box and bitmap calls save the state and restore it, so it is the same after the call.
// Saved states stack without limit. Regions belong to the page.
//
// The painter must be active for the page's lifetime; the page restores the painter's own
// state after every drawing.
class CPrintPage {
public:
    enum MapMode : int { MM_TEXT = 1, MM_ANISOTROPIC = 8 };

    enum TextFlag : int {
        PT_BOLD = 0x001,
        PT_ITALIC = 0x002,
        PT_UNDERLINE = 0x004,
        PT_STRIKEOUT = 0x008,
        PT_LEFT = 0x020,
        PT_RIGHT = 0x040,
        PT_CENTER = 0x080,
        PT_EXPANDTABS = 0x100,
        PT_SINGLELINE = 0x200,
        PT_NOCLIP = 0x400,
        PT_VCENTER = 0x800,
        // A single line too long for its box ends in "..." instead of being cut off.
        PT_END_ELLIPSIS = 0x1000,
        // Keep the current flags (or line style).
        PT_KEEP = 0xFFFF,
    };
    enum LineFlag : int { LS_DOTTED = 0x01, LS_DASHED = 0x02, LS_DASHDOT = 0x10, LS_DASHDOTDOT = 0x20 };
    enum FillFlag : int { FILL_GRAY = 0x01, FILL_LIGHTGRAY = 0x02, FILL_DARKGRAY = 0x04, FILL_BLACK = 0x08 };

    static constexpr int kDefaultTextFlags = PT_NOCLIP | PT_LEFT;
    static constexpr int kDefaultPointSize = 10;
    static constexpr int kLogicalExtent = 1000;

    // The state the text, box and line calls work on.
    struct State {
        int left = 0, top = 0, right = 0, bottom = 0;
        int pointSize = kDefaultPointSize;
        QString text;
        int textFlags = kDefaultTextFlags;
        int fillFlags = 0;
        int lineFlags = 0;
        QString fontFace = QStringLiteral("Times New Roman");
        int pageWidth = 0, pageHeight = 0;
        // The last text as measured: its bottom is the row below it, its right the column
        // where it ended.
        int lastLeft = 0, lastTop = 0, lastRight = 0, lastBottom = 0, lastHeight = 0;
    };

    // The page rectangle is in device units; any mode other than MM_ANISOTROPIC is MM_TEXT.
    CPrintPage(int left, int top, int right, int bottom, QPainter& dc, int mapMode = MM_TEXT);
    ~CPrintPage();
    CPrintPage(const CPrintPage&) = delete;
    CPrintPage& operator=(const CPrintPage&) = delete;

    // Answers the previous face name.
    QString SetFontFace(const QString& face);
    QString GetFontFace() const { return m_state.fontFace; }

    // Prints text from (column, row) up to the current rectangle's right and bottom edges;
    // nothing when the column lies right of the right edge or the row below the bottom edge.
    // Flags PT_KEEP keep the current flags, a size of 0 or less the current size. Answers the
    // row below the printed text (the row itself when nothing was printed).
    int PrintText(int row, int column, const QString& text, int textFlags = PT_KEEP, int pointSize = 0);
    // The same in inches; column becomes the column where the text ended.
    double PrintTextAt(double row, double& column, int textFlags, int pointSize, const QString& text);

    // A region of the page, or nullptr when its top or left is negative or its right or bottom
    // lies beyond the page. Its bottom and right are limited to the current rectangle's.
    CPrintRegion* CreateRegion(double top, double left, double bottom, double right);
    CPrintRegion* CreateRegionUnits(int top, int left, int bottom, int right);
    // Prints into the region at (row, column) inches from its next row and inner left column;
    // answers the row below the text relative to the region's top, in inches (0 without region).
    double PrintInRegion(CPrintRegion* region, double row, double column, int textFlags, int pointSize,
                         const QString& text);

    // A black line between two points (inches); pen width in units.
    void Line(double row1, double column1, double row2, double column2, int penWidth, int lineFlags = PT_KEEP);
    // The bitmap file stretched into the box (inches); 1 when printed.
    int PrintBitmapFile(double top, double left, double bottom, double right, const QString& fileName);
    // A framed box over the current rectangle with the line style and fill flags.
    void DrawBox(int penWidth);

    // The column where the last text ended, in inches or units; with the gap, plus the width
    // of one blank in that text's font.
    double GetLastColumn(bool inInches = true, bool withGap = false) const;

    void SaveState();
    // False when nothing was saved.
    bool RestoreState();
    int GetStateDepth() const { return int(m_saved.size()); }
    const State& GetState() const { return m_state; }

    void SetRect(int left, int top, int right, int bottom);
    QRect GetRect() const { return QRect(QPoint(m_state.left, m_state.top), QPoint(m_state.right - 1, m_state.bottom - 1)); }
    void SetPointSize(int pointSize) { if (pointSize > 0) m_state.pointSize = pointSize; }
    int GetPointSize() const { return m_state.pointSize; }
    void SetTextFlags(int flags) { m_state.textFlags = flags; }
    int GetTextFlags() const { return m_state.textFlags; }
    void SetFillFlags(int flags) { m_state.fillFlags = flags; }
    int GetFillFlags() const { return m_state.fillFlags; }
    void SetLineFlags(int flags) { m_state.lineFlags = flags; }
    int GetLineFlags() const { return m_state.lineFlags; }
    // Above 1, every text's returned row grows by (factor - 1) x its point size.
    void SetLineSpacing(double factor) { m_lineSpacing = factor; }
    double GetLineSpacing() const { return m_lineSpacing; }

    int GetMapMode() const { return m_mapMode; }
    int GetLogPixelsX() const { return m_logPixelsX; }
    int GetLogPixelsY() const { return m_logPixelsY; }
    double GetPageWidthInches() const { return m_pageWidthInches; }
    double GetPageHeightInches() const { return m_pageHeightInches; }
    int GetPageWidth() const { return m_state.pageWidth; }
    int GetPageHeight() const { return m_state.pageHeight; }
    QPainter& GetDC() const { return m_dc; }

    int ToUnitsX(double inches) const;
    int ToUnitsY(double inches) const;
    double ToInchesX(int units) const;
    double ToInchesY(int units) const;

    // Page units to device coordinates and back.
    QPoint ToDevice(int x, int y) const;
    QRect ToDevice(int left, int top, int right, int bottom) const;
    int ToLogicalX(int deviceX) const;
    int ToLogicalY(int deviceY) const;

private:
    bool printText(int row, int column, const QString& text, int textFlags, int pointSize, int& below);
    int drawText();
    int spacedRow(int row) const;

    QPainter& m_dc;
    int m_mapMode;
    QRect m_device; // the page in device units
    State m_state;
    std::vector<State> m_saved;
    int m_logPixelsX = 96;
    int m_logPixelsY = 96;
    int m_lastColumn = 0;
    int m_lastGap = 0;
    double m_lineSpacing = 1.0;
    double m_pageWidthInches = 0;
    double m_pageHeightInches = 0;
    std::vector<std::unique_ptr<CPrintRegion>> m_regions;
};

} // namespace nb

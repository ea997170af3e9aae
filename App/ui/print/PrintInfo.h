#pragma once
#include <QRect>

class QPrinter;

namespace nb {

// What one print job knows: the pages it may print, the range the printer dialog chose, the
// page being printed and the drawing rectangle of the printer (device units).
struct CPrintInfo {
    QPrinter* printer = nullptr;
    int minPage = 1;
    int maxPage = 0xFFFF;
    // The dialog's first and last page.
    int fromPage = 1;
    int toPage = 0xFFFF;
    int currentPage = 1;
    QRect rectDraw;

    void SetMinPage(int page) { minPage = page; }
    void SetMaxPage(int page) { maxPage = page; }
    int GetMinPage() const { return minPage; }
    int GetMaxPage() const { return maxPage; }
    int GetFromPage() const { return fromPage; }
    int GetToPage() const { return toPage; }
};

} // namespace nb

#pragma once
#include "print/PrintInfo.h"

#include <QRect>

#include <functional>

class QPainter;
class QPrinter;
class QWidget;

namespace nb {

class CPrintPage;

// A printed report: never shown, it owns the print loop and hands every page to a CPrintPage
// in device units. A report's dialog makes the view, calls PrintDirect and deletes it.
//
// The loop asks the printer dialog for the printer and the page range (from = the larger of the
// dialog's first page and the minimum page, to = the larger of its last page and the minimum,
// each limited to the maximum page), starts a document named with the application title, and
// prints the pages one after the other while the printer takes them. A range that holds no page
// makes no document. The view's orientation goes into the printer for the job; afterwards the
// printer gets back the orientation it had before (or the end orientation, when one is set).
//
// The same pages draw onto any painter (RenderPage), so a report can be previewed or written to
// a PDF file (PrintToPdf) by the code that prints it.
class CPrintViewBase {
public:
    enum : int { ORIENT_PORTRAIT = 1, ORIENT_LANDSCAPE = 2 };
    // The application title, the name of every print job.
    static constexpr unsigned IDS_APP_TITLE = 57344;

    // Shows the printer dialog for a job on the printer; false when the user cancelled. It may
    // change the info's first and last page. Empty: Qt's print dialog. Tests put their own.
    using PrintDialogHook = std::function<bool(QPrinter& printer, CPrintInfo& info)>;
    static void SetPrintDialogHook(PrintDialogHook hook);

    // The printer settings every report starts from, kept for the program's lifetime.
    static QPrinter& ApplicationPrinter();

    CPrintViewBase();
    virtual ~CPrintViewBase();
    CPrintViewBase(const CPrintViewBase&) = delete;
    CPrintViewBase& operator=(const CPrintViewBase&) = delete;

    // The printer of this view's jobs; nullptr: the application's.
    void SetPrinter(QPrinter* printer) { m_printer = printer; }
    QPrinter& GetPrinter() const;
    // The printer dialog's parent.
    void SetParentWidget(QWidget* parent) { m_parent = parent; }

    int GetOrientation() const { return m_orientation; }
    void SetOrientation(int orientation) { m_orientation = orientation; }
    // 0 (the default): the orientation the printer had before the job.
    int GetEndOrientation() const { return m_endOrientation; }
    void SetEndOrientation(int orientation) { m_endOrientation = orientation; }

    // Prints the report after the printer dialog; true when the document was printed to its end.
    bool PrintDirect();
    // Writes every page of the report to a PDF file without a dialog; true when written.
    bool PrintToPdf(const QString& fileName);
    // Prepares a job without a dialog (all pages), for RenderPage.
    void Prepare(CPrintInfo& info);
    // Draws page number page onto any painter, the drawing rectangle in its coordinates.
    void RenderPage(QPainter& dc, CPrintInfo& info, const QRect& rectDraw, int page);

    // The pages a job prints: {from, to}; from > to when none.
    static std::pair<int, int> PageRange(const CPrintInfo& info);

    virtual bool OnPreparePrinting(CPrintInfo* info);
    virtual void OnBeginPrinting(QPainter* dc, CPrintInfo* info);
    // One page: a CPrintPage over the drawing rectangle with the face "Arial".
    virtual void OnPrint(QPainter* dc, CPrintInfo* info);
    virtual void OnEndPrinting(QPainter* dc, CPrintInfo* info);

    virtual void PrepareHeader(CPrintInfo* info);
    // The page's content; the base draws the page header only.
    virtual void PrintPageContent(QPainter* dc, CPrintInfo* info, CPrintPage* page);
    virtual void DrawPageHeader(QPainter* dc, CPrintInfo* info, CPrintPage* page);

protected:
    // The printer dialog (or the hook); false when cancelled.
    virtual bool DoPreparePrinting(CPrintInfo* info);

private:
    bool runJob(CPrintInfo& info);
    void applyOrientation(QPrinter& printer, int orientation) const;

    int m_orientation = ORIENT_PORTRAIT;
    int m_endOrientation = 0;
    int m_orientationBefore = ORIENT_PORTRAIT;
    bool m_withDialog = true;
    QPrinter* m_printer = nullptr;
    QWidget* m_parent = nullptr;
};

} // namespace nb

/*
 * Runs print jobs for views that draw their pages through CPrintPage. PrintDirect and PrintToPdf
 * both call OnPreparePrinting, which records the printer's orientation, lets PrepareHeader set the
 * page bounds, gets the page range from the dialog, the hook or all pages, and applies the view's
 * orientation. runJob then opens the painter, calls OnBeginPrinting, OnPrint for each page in
 * range and OnEndPrinting, and finally sets an orientation back. OnPrint wraps the painter in an
 * MM_TEXT CPrintPage using Arial and hands it to PrintPageContent, which by default only draws the
 * header.
 */
#include "print/PrintViewBase.h"

#include "ProductInfo.h"
#include "ResourceSource.h"
#include "print/PrintPage.h"

#include <QCoreApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <utility>

namespace nb {

namespace {

CPrintViewBase::PrintDialogHook& DialogHook()
{
    // One hook is shared by all views. It stays empty until SetPrintDialogHook sets it, and while
    // it is empty the Qt print dialog is used.
    static CPrintViewBase::PrintDialogHook hook;
    return hook;
}

// A laser printer's usual unprintable edge: the report edges (up to 7.7 by 10.3 inches
// portrait, 10.74 by 7.7 landscape) fit the printable area of A4 and Letter inside it.
void UsePrinterMargins(QPrinter& printer)
{
    printer.setPageMargins(QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter);
}

QString JobName()
{
    // The job name falls back from the title resource to the product's application name, then to
    // Qt's application name, whenever the previous one is empty.
    QString name = LoadResString(CPrintViewBase::IDS_APP_TITLE);
    if (name.isEmpty())
        name = CProductInfo().GetAppName();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    return name;
}

} // namespace

void CPrintViewBase::SetPrintDialogHook(PrintDialogHook hook)
{
    DialogHook() = std::move(hook);
}

QPrinter& CPrintViewBase::ApplicationPrinter()
{
    // Kept until the process ends, as the application's printer settings are.
    static QPrinter* printer = [] {
        auto* p = new QPrinter(QPrinter::HighResolution);
        UsePrinterMargins(*p);
        return p;
    }();
    return *printer;
}

CPrintViewBase::CPrintViewBase() = default;
CPrintViewBase::~CPrintViewBase() = default;

QPrinter& CPrintViewBase::GetPrinter() const
{
    return m_printer ? *m_printer : ApplicationPrinter();
}

void CPrintViewBase::applyOrientation(QPrinter& printer, int orientation) const
{
    printer.setPageOrientation(orientation == ORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait);
}

std::pair<int, int> CPrintViewBase::PageRange(const CPrintInfo& info)
{
    // Clamps the chosen range into minPage..maxPage: min 1, max 5, from 0, to 9 gives 1 to 5. A
    // from greater than to stays so, and runJob then prints nothing.
    int from = std::max(info.fromPage, info.minPage);
    int to = std::max(info.toPage, info.minPage);
    from = std::min(from, info.maxPage);
    to = std::min(to, info.maxPage);
    return {from, to};
}

bool CPrintViewBase::PrintDirect()
{
    CPrintInfo info;
    info.printer = &GetPrinter();
    // PrintDirect always gets its range through the dialog or the hook.
    m_withDialog = true;
    if (!OnPreparePrinting(&info))
        return false;
    return runJob(info);
}

bool CPrintViewBase::PrintToPdf(const QString& fileName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    // The PDF uses its own high-resolution printer, copying the page size of the view's printer
    // and using the same margins.
    printer.setPageSize(GetPrinter().pageLayout().pageSize());
    UsePrinterMargins(printer);
    CPrintInfo info;
    info.printer = &printer;
    // The dialog is off only during preparation, so DoPreparePrinting selects all pages; the flag
    // is back on before printing.
    m_withDialog = false;
    const bool prepared = OnPreparePrinting(&info);
    m_withDialog = true;
    return prepared && runJob(info);
}

void CPrintViewBase::Prepare(CPrintInfo& info)
{
    // Lets PrepareHeader set the page bounds, then selects every page, with no dialog and no
    // orientation change.
    PrepareHeader(&info);
    info.fromPage = info.minPage;
    info.toPage = info.maxPage;
}

void CPrintViewBase::RenderPage(QPainter& dc, CPrintInfo& info, const QRect& rectDraw, int page)
{
    // Prints one page onto the caller's painter, outside runJob's page loop.
    info.rectDraw = rectDraw;
    info.currentPage = page;
    OnPrint(&dc, &info);
}

bool CPrintViewBase::runJob(CPrintInfo& info)
{
    QPrinter& printer = *info.printer;
    const auto [from, to] = PageRange(info);
    QPainter dc;
    bool started = false;
    bool pageDone = true;
    // An empty range never opens the printer, and the job then reports false.
    if (from <= to) {
        printer.setDocName(JobName());
        started = dc.begin(&printer);
    }
    if (started) {
        // The draw rectangle is the printer's paint area in device units, starting at the origin.
        info.rectDraw = QRect(0, 0, printer.width(), printer.height());
        OnBeginPrinting(&dc, &info);
        for (int page = from; page <= to && pageDone; ++page) {
            // Each page after the first starts with newPage; a failure stops the loop, and the job
            // is aborted below.
            if (page > from)
                pageDone = printer.newPage();
            if (!pageDone)
                break;
            info.currentPage = page;
            OnPrint(&dc, &info);
        }
    }
    // OnEndPrinting runs even when the painter never started, and then receives a null painter.
    OnEndPrinting(started ? &dc : nullptr, &info);
    if (started) {
        if (!pageDone)
            printer.abort();
        dc.end();
    }
    // Printer settings change only outside a document.
    applyOrientation(printer, m_endOrientation ? m_endOrientation : m_orientationBefore);
    // Success needs a started painter, every newPage succeeding and no printer error.
    return started && pageDone && printer.printerState() != QPrinter::Error;
}

bool CPrintViewBase::OnPreparePrinting(CPrintInfo* info)
{
    // A missing printer in info is filled with the view's printer, so later steps can dereference
    // it.
    QPrinter& printer = info->printer ? *info->printer : GetPrinter();
    info->printer = &printer;
    m_orientationBefore =
        printer.pageLayout().orientation() == QPageLayout::Landscape ? ORIENT_LANDSCAPE : ORIENT_PORTRAIT;
    PrepareHeader(info);
    // The view's orientation is applied only after the range is accepted; a cancelled dialog
    // leaves the orientation unchanged.
    if (!DoPreparePrinting(info))
        return false;
    applyOrientation(printer, m_orientation);
    return true;
}

bool CPrintViewBase::DoPreparePrinting(CPrintInfo* info)
{
    QPrinter& printer = *info->printer;
    if (!m_withDialog) {
        info->fromPage = info->minPage;
        info->toPage = info->maxPage;
        return true;
    }
    // A set hook replaces the dialog entirely, and its answer decides whether printing goes ahead.
    if (DialogHook())
        return DialogHook()(printer, *info);
    QPrintDialog dialog(&printer, m_parent);
    // Without a system printer Qt offers only the PDF file; the title says so.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        dialog.setWindowTitle(QStringLiteral("Drucken in eine PDF-Datei"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // The dialog is bounded by, and preset to, the whole page span.
    dialog.setMinMax(info->minPage, info->maxPage);
    dialog.setFromTo(info->minPage, info->maxPage);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Only an explicit page range with a positive first page narrows the job; any other choice
    // prints all pages.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        info->fromPage = printer.fromPage();
        info->toPage = printer.toPage();
    } else {
        info->fromPage = info->minPage;
        info->toPage = info->maxPage;
    }
    return true;
}

void CPrintViewBase::OnBeginPrinting(QPainter*, CPrintInfo*) {}

void CPrintViewBase::OnPrint(QPainter* dc, CPrintInfo* info)
{
    const QRect& r = info->rectDraw;
    // Right and bottom are passed as exclusive edges (left + width), as CPrintPage expects.
    CPrintPage page(r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), *dc, CPrintPage::MM_TEXT);
    page.SetFontFace(QStringLiteral("Arial"));
    PrintPageContent(dc, info, &page);
}

void CPrintViewBase::OnEndPrinting(QPainter*, CPrintInfo*) {}

void CPrintViewBase::PrepareHeader(CPrintInfo*) {}

void CPrintViewBase::PrintPageContent(QPainter* dc, CPrintInfo* info, CPrintPage* page)
{
    DrawPageHeader(dc, info, page);
}

void CPrintViewBase::DrawPageHeader(QPainter*, CPrintInfo*, CPrintPage*) {}

} // namespace nb

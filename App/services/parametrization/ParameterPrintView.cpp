/*
 * Prints one device's parameters as a report with a name column and a value column. PrepareHeader
 * sets the page count from the number of parameters. PrintPageContent draws the base header, the
 * device sub-header with the optional file-name box, the column titles and then the rows of the
 * current page, each framed by rules.
 */
#include "parametrization/ParameterPrintView.h"

#include "FormatedString.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "print/PrintInfo.h"
#include "print/PrintPage.h"
#include "tree/BaseTool.h"
#include "values/BaseValue.h"

namespace nb {

CParameterPrintView::CParameterPrintView(CBaseTool* device, const QString& caption, const QString& fileName)
    : CReportPrintView(IDS_TITLE), m_device(device), m_caption(caption), m_fileName(fileName)
{
}

int CParameterPrintView::GetValueCount() const
{
    // A null device counts as zero values, so only the headers are printed.
    return m_device ? m_device->GetParameters().GetCount() : 0;
}

void CParameterPrintView::PrepareHeader(CPrintInfo* info)
{
    CReportPrintView::PrepareHeader(info);
    info->SetMaxPage(PageCountFor(GetValueCount()));
}

void CParameterPrintView::PrintPageContent(QPainter* dc, CPrintInfo* info, CPrintPage* page)
{
    CReportPrintView::PrintPageContent(dc, info, page);
    const double T = GetPageTop();
    const double L = GetPageLeft();
    const double R = GetPageRight();

    DrawSubHeader(page, IDS_DEVICE, m_caption);
    if (!m_fileName.isEmpty()) {
        // The name is a file's: it is inserted, never used as a format.
        DrawTextBox(page, T + kCellsBottom, L + kFileNameColumn, T + kSubHeaderBottom, R,
                    FormatTextArgs(LoadResString(IDS_FILE_NAME), {m_fileName}));
        // A vertical rule closes the left side of the file-name box, which starts kFileNameColumn
        // inches from the left.
        page->Line(T + kCellsBottom, L + kFileNameColumn, T + kSubHeaderBottom, L + kFileNameColumn, 1, 0);
    }
    DrawSubHeaderRule(page);

    // Column titles.
    DrawTextBox(page, T + kSubHeaderBottom, L, T + kFirstRowTop, L + kValueColumn, IDS_COLUMN_NAME);
    DrawTextBox(page, T + kSubHeaderBottom, L + kValueColumn, T + kFirstRowTop, R, IDS_COLUMN_VALUE);
    page->Line(T + kFirstRowTop, L, T + kFirstRowTop, R, 1, 0);
    page->Line(T + kSubHeaderBottom, L + kValueColumn, T + kFirstRowTop, L + kValueColumn, 1, 0);

    const int perPage = GetRowsPerPage();
    const int count = GetValueCount();
    // Pages count from 1, so with 30 rows per page, page 2 prints values 30 to 59.
    const int first = (info->currentPage - 1) * perPage;
    for (int i = 0; i < perPage && first + i < count; ++i) {
        // m_device is not null here: without a device the count is 0 and the loop never runs.
        CBaseValue* value = m_device->GetParameters().GetValue(first + i);
        const double top = GetRowTop(i);
        const double bottom = top + kRowHeight;
        DrawTextBox(page, top, L, bottom, L + kValueColumn, value ? value->GetName() : QString());
        QString text;
        // A value whose definition code is 0 gets only its name; its value cell stays empty.
        if (value && value->GetDefinitionCode() != 0) {
            CFormatedString formatted;
            value->GetText(formatted, 1);
            text = formatted.GetText();
        }
        DrawTextBox(page, top, L + kValueColumn, bottom, R, text);
        page->Line(bottom, L, bottom, R, 1, 0);
        page->Line(top, L + kValueColumn, bottom, L + kValueColumn, 1, 0);
    }
}

} // namespace nb

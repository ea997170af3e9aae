/*
 * Builds the protocol page of the short-term-storage sheet: a CStsProtocolList above a delete
 * button. The list shows the protocol of the recorder that belongs to the document passed to
 * SetDocument. OnInitDialog sizes the list, sets up its columns under "DialogSTSRowWidth" and then
 * fills it. Deleting empties the protocol, saves it and fills the list again.
 */
#include "shortterm/ShortTermStorageProtocolPage.h"

#include "DialogControls.h"
#include "shortterm/StsDocument.h"
#include "shortterm/StsProtocol.h"
#include "shortterm/StsProtocolList.h"
#include "shortterm/StsRecorder.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

namespace {

// Returns null when there is no document or no recorder, and every caller accepts that.
CStsProtocol* protocolOf(CStsDocument* document)
{
    CStsRecorder* recorder = document ? document->GetStsRecorder() : nullptr;
    return recorder ? &recorder->GetProtocol() : nullptr;
}

} // namespace

CShortTermStorageProtocolPage::CShortTermStorageProtocolPage(QWidget* parent) : CBasePropertyPage(IDD, parent)
{
    setWindowTitle(QStringLiteral("Protokoll"));
    auto* layout = new QVBoxLayout(this);
    m_list = new CStsProtocolList(this);
    DialogControls::SetControlId(m_list, IDC_LIST);
    m_list->setMinimumSize(520, 220);
    layout->addWidget(m_list, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_delete = new QPushButton(QStringLiteral("&Löschen"), this);
    DialogControls::SetControlId(m_delete, IDC_DELETE);
    row->addWidget(m_delete);
    layout->addLayout(row);
    connect(m_delete, &QPushButton::clicked, this, &CShortTermStorageProtocolPage::OnDelete);
}

bool CShortTermStorageProtocolPage::OnInitDialog()
{
    CBasePropertyPage::OnInitDialog();
    // The widths follow the list's size, which the layout settles when the page is shown.
    m_list->resize(m_list->size().expandedTo(m_list->minimumSize()));
    // Must follow the resize, because SetupColumns divides the list's current width among the
    // columns.
    m_list->SetupColumns(QStringLiteral("DialogSTSRowWidth"));
    m_list->Fill(protocolOf(m_document));
    return true;
}

void CShortTermStorageProtocolPage::OnDelete()
{
    CStsProtocol* protocol = protocolOf(m_document);
    if (!protocol)
        return;
    // Shows the wait cursor for both the delete and the save; restoreOverrideCursor below removes
    // it again.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    protocol->DeleteAll();
    protocol->Save();
    QGuiApplication::restoreOverrideCursor();
    // Fills the list again from the emptied protocol, which clears the rows.
    m_list->Fill(protocol);
}

} // namespace nb

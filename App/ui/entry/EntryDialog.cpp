#include "entry/EntryDialog.h"

#include "DataExchange.h"
#include "DialogControls.h"
#include "LabelCtrl.h"
#include "MessageService.h"
#include "TabOrder.h"
#include "entry/EntryController.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

CEntryDialog::CEntryDialog(unsigned templateId, const QString& caption, CEntryController& controller,
                           QWidget* parent)
    : CBaseDialog(templateId, parent), m_controller(controller)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_name = new CLabelCtrl(this);
    DialogControls::SetControlId(m_name, IDC_VALUE_NAME);
    layout->addWidget(m_name);
    m_body = new QVBoxLayout;
    layout->addLayout(m_body);
    layout->addStretch();
    QHBoxLayout* buttons = DialogControls::OkCancelRow(this, IDOK, IDCANCEL);
    auto* help = new QPushButton(QStringLiteral("&Hilfe"), this);
    DialogControls::SetControlId(help, IDC_HELP_BUTTON);
    help->setAutoDefault(false);
    buttons->addWidget(help);
    layout->addLayout(buttons);
}

bool CEntryDialog::OnInitDialog()
{
    m_name->SetLabelText(m_controller.Name()).SetBold(true);
    CBaseDialog::OnInitDialog();
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(m_controller.OkEnabled());
    // The value's control comes first and has the focus, so what is typed and Enter reach it;
    // the buttons follow.
    QList<QWidget*> chain = TabOrder::Stops(m_body);
    QWidget* first = chain.isEmpty() ? nullptr : chain.first();
    for (unsigned id : {unsigned(IDOK), unsigned(IDCANCEL), IDC_HELP_BUTTON})
        if (QWidget* button = GetDlgItem(id))
            chain << button;
    TabOrder::SetChain(chain);
    if (first) {
        first->setFocus(Qt::TabFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(first))
            edit->selectAll();
    }
    return true;
}

QLineEdit* CEntryDialog::AddValueEdit(bool hiddenInput)
{
    auto* edit = new QLineEdit(this);
    DialogControls::SetControlId(edit, IDC_VALUE_EDIT);
    if (hiddenInput)
        edit->setEchoMode(QLineEdit::Password);
    m_body->addWidget(edit);
    return edit;
}

void CEntryDialog::accept()
{
    if (!m_controller.OkEnabled())
        return;
    CBaseDialog::accept();
}

void CEntryDialog::Refuse(CDataExchange* pDX, unsigned controlId, unsigned messageId)
{
    pDX->PrepareCtrl(controlId);
    CDataExchange::ShowPromptId(messageId);
    pDX->Fail();
}

} // namespace nb

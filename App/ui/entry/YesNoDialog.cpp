/*
 * Runs the yes/no dialog for a CBaseValueBit. It shows two radio buttons in one group, IDC_NO
 * first, which are renamed with the value's texts. The checked one is exchanged as choice 0 or 1
 * with the controller.
 */
#include "entry/YesNoDialog.h"

#include "DataExchange.h"
#include "DialogControls.h"
#include "DialogDataExchange.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace nb {

CYesNoDialog::CYesNoDialog(CBaseValueBit& value, QWidget* parent)
    : CEntryDialog(IDD, QStringLiteral("Ja/Nein eingeben"), m_entry, parent), m_entry(value)
{
    auto* group = new QButtonGroup(this);
    int number = 0;
    // The buttons are numbered in the group in list order, 0 for IDC_NO and 1 for IDC_YES,
    // matching the controller's choice numbers.
    for (auto [id, text] : {std::pair{IDC_NO, "&Nein"}, std::pair{IDC_YES, "&Ja"}}) {
        auto* radio = new QRadioButton(QString::fromUtf8(text), this);
        DialogControls::SetControlId(radio, id);
        group->addButton(radio, number++);
        Body()->addWidget(radio);
    }
    resize(280, 150);
}

bool CYesNoDialog::OnInitDialog()
{
    m_choice = m_entry.Choice();
    // The placeholder captions from the constructor are replaced here by the value's own texts for
    // the cleared and set bit.
    DialogControls::SetControlText(GetDlgItem(IDC_NO), m_entry.ClearText());
    DialogControls::SetControlText(GetDlgItem(IDC_YES), m_entry.SetText());
    return CEntryDialog::OnInitDialog();
}

void CYesNoDialog::DoDataExchange(CDataExchange* pDX)
{
    // DDX_Radio starts at IDC_NO, so the first button stands for choice 0. When saving, a choice
    // that Accept refuses with -1 fails the exchange, and the value keeps its bit.
    DDX_Radio(pDX, IDC_NO, m_choice);
    if (pDX->m_bSaveAndValidate && m_entry.Accept(m_choice) != 0)
        pDX->Fail();
}

} // namespace nb

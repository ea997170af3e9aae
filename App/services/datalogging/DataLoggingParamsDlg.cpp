/*
 * Builds the parameter dialog: a spin box for the sampling rate (1 to 120 s), one for the span (1
 * to 32767 min) and a label with the storage estimate. Every change of either spin box runs
 * UpdateSize, which asks the caller's estimate function for the kB and rewrites the label.
 * OnInitDialog then only widens the dialog so its title fits. The getters read the spin boxes
 * directly, so they return the values as they are currently edited.
 */
#include "datalogging/DataLoggingParamsDlg.h"

#include "DialogControls.h"
#include "MessageService.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace nb {

CDataLoggingParamsDlg::CDataLoggingParamsDlg(int rate, int minutes, SizeEstimate estimate, QWidget* parent)
    : CBaseDialog(IDD, parent)
    , m_estimate(std::move(estimate))
{
    setWindowTitle(QStringLiteral("Datenaufzeichnung - Parameter"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    m_rate = new QSpinBox(this);
    m_rate->setRange(1, 120);
    m_rate->setSuffix(QStringLiteral(" s"));
    // A rate outside the range starts at the nearest bound: 0 shows as 1, 500 as 120.
    m_rate->setValue(std::clamp(rate, 1, 120));
    DialogControls::SetControlId(m_rate, IDC_RATE);
    m_minutes = new QSpinBox(this);
    m_minutes->setRange(1, 32767);
    m_minutes->setSuffix(QStringLiteral(" min"));
    // The same for the span: 0 starts at 1 minute.
    m_minutes->setValue(std::clamp(minutes, 1, 32767));
    DialogControls::SetControlId(m_minutes, IDC_SPAN);
    m_size = new QLabel(this);
    DialogControls::SetControlId(m_size, IDC_SIZE);
    form->addRow(QStringLiteral("Abtastrate :"), m_rate);
    form->addRow(QStringLiteral("Aufzeichnungs&zeitraum :"), m_minutes);
    form->addRow(QStringLiteral("Speicherbedarf :"), m_size);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    DialogControls::SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    DialogControls::SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDataLoggingParamsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDataLoggingParamsDlg::reject);
    layout->addWidget(buttons);
    // Connected after the initial values are set, so the setup itself does not recompute; the
    // explicit UpdateSize call below fills the label the first time.
    connect(m_rate, &QSpinBox::valueChanged, this, &CDataLoggingParamsDlg::UpdateSize);
    connect(m_minutes, &QSpinBox::valueChanged, this, &CDataLoggingParamsDlg::UpdateSize);
    UpdateSize();
}

bool CDataLoggingParamsDlg::OnInitDialog()
{
    const bool result = CBaseDialog::OnInitDialog();
    // The fields are narrow, the title long: the dialog is made wide enough for the whole title
    // in a bold title-bar font beside the title bar's icon and buttons.
    QFont title = font();
    title.setBold(true);
    constexpr int titleBarControls = 140;
    const int wanted = QFontMetrics(title).horizontalAdvance(windowTitle()) + titleBarControls;
    // The dialog only ever grows here: both its minimum and its current width are raised to the
    // title's width plus the title-bar allowance, and a wider dialog is left as it is.
    if (minimumWidth() < wanted)
        setMinimumWidth(wanted);
    if (width() < wanted)
        resize(wanted, height());
    return result;
}

int CDataLoggingParamsDlg::GetRate() const
{
    return m_rate->value();
}

int CDataLoggingParamsDlg::GetMinutes() const
{
    return m_minutes->value();
}

QString CDataLoggingParamsDlg::GetSizeText() const
{
    return m_size->text();
}

void CDataLoggingParamsDlg::UpdateSize()
{
    // Without an estimate function the label reads "0 kB".
    const int kb = m_estimate ? m_estimate(GetRate(), GetMinutes()) : 0;
    m_size->setText(QString::number(kb) + QStringLiteral(" kB"));
}

} // namespace nb

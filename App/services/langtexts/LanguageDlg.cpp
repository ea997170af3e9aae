/*
 * Builds the widgets of the "Sprache laden" dialog and connects them to a CLanguageController that
 * holds all the state. The dialog wraps the caller's update and selectRow hooks, so each
 * controller change first updates the enables and the list selection and then calls the outer
 * hook. The button handlers pass their work to the controller, and the range values reach it
 * through DoDataExchange inside the StartTransfer callback. Closing by button, by Escape or by the
 * window frame is refused while a transfer runs.
 */
#include "langtexts/LanguageDlg.h"

#include "AppSettings.h"
#include "DataExchange.h"
#include "DialogControls.h"
#include "DialogDataExchange.h"
#include "FileFilter.h"
#include "ResourceSource.h"
#include "TabOrder.h"
#include "langtexts/LanguagePrintView.h"
#include "tree/ModelSettings.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace nb {

namespace {

QPushButton* makeButton(QWidget* parent, const QString& text, unsigned id)
{
    auto* button = new QPushButton(text, parent);
    // The control id lets GetDlgItem and the data exchange find this button.
    DialogControls::SetControlId(button, id);
    // Without auto-default, a focused button doesn't become the default, so Enter doesn't press
    // it.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CLanguageDlg::CLanguageDlg(CBasePlant* plant, CComManager* manager, CLanguageController::Hooks hooks, QWidget* parent)
    : CBaseDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Sprache laden"));
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left, 1);

    auto* deviceRow = new QHBoxLayout;
    deviceRow->addWidget(new QLabel(QStringLiteral("Gerät:"), this));
    m_device = new QComboBox(this);
    DialogControls::SetControlId(m_device, IDC_DEVICE);
    m_device->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_device->setMinimumContentsLength(24);
    deviceRow->addWidget(m_device, 1);
    left->addLayout(deviceRow);

    m_list = new QListWidget(this);
    DialogControls::SetControlId(m_list, IDC_LIST);
    m_list->setMinimumSize(360, 260);
    // Single selection matches selectRow, which marks one transferred line at a time.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    left->addWidget(m_list, 1);

    auto* range = new QGroupBox(QStringLiteral("Übertragen"), this);
    auto* grid = new QGridLayout(range);
    m_all = new QRadioButton(QStringLiteral("&Alle Texte"), range);
    DialogControls::SetControlId(m_all, IDC_ALL);
    m_range = new QRadioButton(QStringLiteral("Te&xte"), range);
    DialogControls::SetControlId(m_range, IDC_RANGE);
    m_from = new QLineEdit(range);
    DialogControls::SetControlId(m_from, IDC_FROM);
    m_to = new QLineEdit(range);
    DialogControls::SetControlId(m_to, IDC_TO);
    for (QLineEdit* edit : {m_from, m_to})
        edit->setMaximumWidth(70);
    // The all-texts radio spans the whole row; the second row holds the range radio, the two
    // labels and the two edits.
    grid->addWidget(m_all, 0, 0, 1, 5);
    grid->addWidget(m_range, 1, 0);
    auto* fromLabel = new QLabel(QStringLiteral("&von"), range);
    // The buddy lets the label's mnemonic move the focus to its edit.
    fromLabel->setBuddy(m_from);
    auto* toLabel = new QLabel(QStringLiteral("&bis"), range);
    toLabel->setBuddy(m_to);
    grid->addWidget(fromLabel, 1, 1);
    grid->addWidget(m_from, 1, 2);
    grid->addWidget(toLabel, 1, 3);
    grid->addWidget(m_to, 1, 4);
    // The empty stretching column keeps the edits narrow and to the left.
    grid->setColumnStretch(5, 1);
    left->addWidget(range);

    auto* buttons = new QVBoxLayout;
    m_load = makeButton(this, QStringLiteral("Sprachdatei &laden..."), IDC_LOAD);
    m_transfer = makeButton(this, QStringLiteral("&Sprache übertragen"), IDC_TRANSFER);
    m_stop = makeButton(this, QStringLiteral("St&op"), IDC_STOP);
    m_print = makeButton(this, QStringLiteral("&Drucken"), IDC_PRINT);
    m_close = makeButton(this, QStringLiteral("Schließe&n"), IDC_CLOSE);
    m_help = makeButton(this, QStringLiteral("&Hilfe"), IDC_HELP_BUTTON);
    for (QPushButton* b : {m_load, m_transfer, m_stop, m_print})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    buttons->addWidget(m_help);
    top->addLayout(buttons);
    // The tab order differs from the layout: the load and range controls come first, then the
    // buttons, and the device and list come last.
    TabOrder::SetChain({m_load, m_all, m_range, m_from, m_to, m_transfer, m_stop, m_print, m_device, m_list, m_close,
                 m_help});
    TabOrder::ToCheckedRadio({m_all, m_range});

    // The caller's hook is captured as outer, so the dialog's own reaction runs first. This must
    // happen before the controller is built, because the controller takes the hooks by value.
    hooks.update = [this, outer = hooks.update](unsigned focusId) {
        UpdateControls(focusId);
        if (outer)
            outer(focusId);
    };
    hooks.selectRow = [this, outer = hooks.selectRow](int row) {
        // The list selection follows the transfer's progress.
        m_list->setCurrentRow(row);
        if (outer)
            outer(row);
    };
    // The controller is created only after every widget its hooks touch exists.
    m_controller = std::make_unique<CLanguageController>(plant, manager, std::move(hooks));

    connect(m_load, &QPushButton::clicked, this, &CLanguageDlg::OnLoad);
    connect(m_transfer, &QPushButton::clicked, this, &CLanguageDlg::OnTransfer);
    connect(m_stop, &QPushButton::clicked, this, &CLanguageDlg::OnStop);
    connect(m_print, &QPushButton::clicked, this, &CLanguageDlg::OnPrint);
    // The Close button goes through reject, which refuses while a transfer runs.
    connect(m_close, &QPushButton::clicked, this, &CLanguageDlg::reject);
    // Choosing all texts resets the controller, the member values and both edits to 0 together.
    connect(m_all, &QRadioButton::clicked, this, [this] {
        m_controller->SetRangeMode(0);
        m_fromValue = m_toValue = 0;
        m_from->setText(QStringLiteral("0"));
        m_to->setText(QStringLiteral("0"));
    });
    // In range mode the range values reach the controller only when a transfer starts.
    connect(m_range, &QRadioButton::clicked, this, [this] { m_controller->SetRangeMode(1); });
    // Clearing the combo gives index -1, which the controller turns into no selection.
    connect(m_device, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { m_controller->SelectDevice(index); });
}

CLanguageDlg::~CLanguageDlg()
{
    // The worker goes before the widgets it reports to.
    m_controller.reset();
}

bool CLanguageDlg::OnInitDialog()
{
    {
        // The blocker stops filling the combo from firing currentIndexChanged and changing the
        // controller's selection.
        const QSignalBlocker block(m_device);
        m_device->clear();
        for (const QString& name : m_controller->GetDeviceNames())
            m_device->addItem(name);
        m_device->setCurrentIndex(m_controller->GetSelectedDevice());
    }
    // The controller and the dialog's members both start on all texts with the range 0..0.
    m_controller->SetRangeMode(0);
    m_rangeMode = 0;
    m_fromValue = m_toValue = 0;
    CBaseDialog::OnInitDialog();
    // The enables are set once the base initialization has finished.
    UpdateControls();
    return true;
}

void CLanguageDlg::DoDataExchange(CDataExchange* pDX)
{
    // The radio index counts from IDC_ALL: 0 means all texts, 1 means a range.
    DDX_Radio(pDX, IDC_ALL, m_rangeMode);
    DDX_Text(pDX, IDC_FROM, m_fromValue);
    DDV_MinMaxInt(pDX, m_fromValue, 0, CLanguageController::kMaxNumber);
    DDX_Text(pDX, IDC_TO, m_toValue);
    // "bis" below "von" would send nothing: the range message names the numbers allowed.
    DDV_MinMaxInt(pDX, m_toValue, m_rangeMode == 1 ? m_fromValue : 0, CLanguageController::kMaxNumber);
}

void CLanguageDlg::fillList()
{
    // Item row i stores the controller's text number i under UserRole, so the list data stays
    // parallel to the controller's lines.
    m_list->clear();
    m_list->addItems(m_controller->GetLines());
    for (int row = 0; row < m_list->count(); ++row)
        m_list->item(row)->setData(Qt::UserRole, qlonglong(m_controller->GetLineData(row)));
}

void CLanguageDlg::LoadFile(const QString& path)
{
    // The list is rebuilt from the controller whether or not the file was read.
    m_controller->LoadFile(path);
    fillList();
    UpdateControls();
}

void CLanguageDlg::OnLoad()
{
    QString folder;
    if (const CAppSettings* settings = CModelSettings::Installed())
        folder = settings->GetLanguagePath();
    QFileDialog dialog(this, QString(), folder, QtFileFilter(LoadResString(IDS_FILTER)));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(LoadResString(IDS_EXTENSION));
    // A cancelled dialog or an empty selection keeps the file loaded now.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    LoadFile(dialog.selectedFiles().constFirst());
}

void CLanguageDlg::OnTransfer()
{
    m_controller->StartTransfer([this] {
        // The data exchange runs only after the right check; if it fails, StartTransfer returns
        // RangeRefused.
        if (!UpdateData(true))
            return false;
        m_controller->SetRangeMode(m_rangeMode);
        // The range is passed only in range mode; mode 0 already set it to 0..0 in the controller.
        if (m_rangeMode == 1)
            m_controller->SetRange(m_fromValue, m_toValue);
        return true;
    });
}

void CLanguageDlg::OnStop()
{
    m_controller->Stop();
}

void CLanguageDlg::OnPrint()
{
    // MayPrint can ask for a login through the right hook.
    if (!m_controller->MayPrint())
        return;
    CLanguagePrintView view(m_controller->GetLines(), m_controller->GetFileName());
    view.SetParentWidget(this);
    view.PrintDirect();
}

void CLanguageDlg::UpdateControls(unsigned focusId)
{
    const CLanguageController::Enables e = m_controller->GetEnables();
    m_transfer->setEnabled(e.transfer);
    m_load->setEnabled(e.load);
    m_device->setEnabled(e.device);
    for (QWidget* w : {static_cast<QWidget*>(m_all), static_cast<QWidget*>(m_range)})
        w->setEnabled(e.range);
    // The edits are usable only in range mode, and only with texts loaded.
    const bool edits = e.range && m_controller->GetRangeMode() == 1;
    m_from->setEnabled(edits);
    m_to->setEnabled(edits);
    m_print->setEnabled(e.print);
    m_stop->setEnabled(e.stop);
    // Close is disabled under the same CanClose test that reject and closeEvent use.
    m_close->setEnabled(m_controller->CanClose());
    if (focusId)
        if (QWidget* focus = GetDlgItem(focusId))
            focus->setFocus();
}

void CLanguageDlg::reject()
{
    // Escape and the Close button both end up here and are refused while a transfer runs.
    if (!m_controller->CanClose())
        return;
    CBaseDialog::reject();
}

void CLanguageDlg::closeEvent(QCloseEvent* event)
{
    if (!m_controller->CanClose()) {
        // The ignored event keeps the window open.
        event->ignore();
        return;
    }
    CBaseDialog::closeEvent(event);
}

} // namespace nb

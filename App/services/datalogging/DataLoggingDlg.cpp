/*
 * Builds the data-logging dialog's widgets and wires them to a CDataLoggingController that holds
 * all the logic. Widget signals call controller methods, and the controller's changed signal
 * brings every widget back in line through UpdateControls. While FillCombos repopulates, m_filling
 * keeps the combos' and radios' own signals from feeding state back into the controller. Button
 * handlers check a right where they do so themselves, ask the user for a path or parameters in
 * modal dialogs, and hand the answers on. The controller is closed on done and in the destructor,
 * and its timer is paused around printing.
 */
#include "datalogging/DataLoggingDlg.h"

#include "AppSettings.h"
#include "CheckButton.h"
#include "DialogControls.h"
#include "FileFilter.h"
#include "MenuButton.h"
#include "MessageService.h"
#include "datalogging/DataLoggingGraphView.h"
#include "datalogging/DataLoggingParamsDlg.h"
#include "datalogging/DataLoggingPrintView.h"
#include "datalogging/DataLoggingScaleDlg.h"
#include "datalogging/LinePropertiesDlg.h"
#include "datalogging/LineSampleStatic.h"
#include "ResourceSource.h"
#include "TabOrder.h"
#include "datalog/DataLoggingSettings.h"
#include "tree/ModelSettings.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QDir>
#include <QVBoxLayout>

namespace nb {

namespace {

// DT_CENTER | DT_END_ELLIPSIS: a long caption ends in an ellipsis on one line.
constexpr unsigned curveTextFormat = 32769;

// Gives the widget its dialog control id and returns it, so creating and numbering fit in one
// expression.
template <class W>
W* withId(W* widget, unsigned id)
{
    DialogControls::SetControlId(widget, id);
    return widget;
}

// The wait cursor for the time of a file operation.
class WaitCursor {
public:
    // Each instance pushes one override cursor and its destructor pops it, so the cursor comes
    // back on every way out of the scope.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The extension of the first pattern of the chosen filter ("... (*.csv)" gives "csv").
QString extensionOf(const QString& filter)
{
    // Example: "Recording (*.llo)" gives "llo", and "Table (*.csv;*.txt)" stops at ";" and gives
    // "csv". A filter without "*." gives an empty string, which clears the default suffix.
    const qsizetype star = filter.indexOf(QLatin1String("*."));
    if (star < 0)
        return QString();
    QString ext = filter.mid(star + 2);
    const qsizetype end = ext.indexOf(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
    return end < 0 ? ext : ext.left(end);
}

} // namespace

// SetChart and Init come last, after every widget and connection exists, so whatever the
// controller reports through changed reaches built widgets.
CDataLoggingDlg::CDataLoggingDlg(DataLoggingHost& host, QWidget* parent)
    : CBaseDialog(IDD, parent)
    , m_controller(host)
{
    setWindowTitle(QStringLiteral("Datenaufzeichnung"));
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();
    top->addLayout(left, 1);

    // Mode and choice.
    auto* choice = new QGridLayout();
    m_single = withId(new QRadioButton(QStringLiteral("Ein&zelne Linie anzeigen"), this), IDC_SINGLE);
    m_multiple = withId(new QRadioButton(QStringLiteral("&Mehrere Linien anzeigen"), this), IDC_MULTIPLE);
    m_device = withId(new QComboBox(this), IDC_DEVICE);
    m_value = withId(new QComboBox(this), IDC_VALUE);
    m_device->setMinimumWidth(200);
    m_value->setMinimumWidth(200);
    choice->addWidget(m_single, 0, 0);
    choice->addWidget(m_multiple, 1, 0);
    auto* deviceLabel = new QLabel(QStringLiteral("&Gerät:"), this);
    deviceLabel->setBuddy(m_device);
    auto* valueLabel = new QLabel(QStringLiteral("&Wert:"), this);
    valueLabel->setBuddy(m_value);
    choice->addWidget(deviceLabel, 0, 1);
    choice->addWidget(m_device, 0, 2);
    choice->addWidget(valueLabel, 1, 1);
    choice->addWidget(m_value, 1, 2);
    choice->setColumnStretch(3, 1);
    left->addLayout(choice);

    // The eight curves, each with its line sample, and the curve menu.
    auto* curves = new QGridLayout();
    for (int i = 0; i < CDataLoggingController::curveCount; ++i) {
        // Curve i gets id IDC_FIRST_CURVE + i and its sample IDC_FIRST_SAMPLE + i, so both id
        // ranges must stay free for eight consecutive ids.
        m_curves[size_t(i)] = withId(new CCheckButton(this), IDC_FIRST_CURVE + unsigned(i));
        m_curves[size_t(i)]->SetTextFormat(curveTextFormat);
        m_curves[size_t(i)]->setMinimumWidth(70);
        // Enter is no click on a curve: the dialog has no default button.
        m_curves[size_t(i)]->setAutoDefault(false);
        m_samples[size_t(i)] = withId(new CLineSampleStatic(this), IDC_FIRST_SAMPLE + unsigned(i));
        m_samples[size_t(i)]->setFixedHeight(8);
        curves->addWidget(m_curves[size_t(i)], 0, i);
        curves->addWidget(m_samples[size_t(i)], 1, i);
        // i is captured by value, so each button reports its own index.
        connect(m_curves[size_t(i)], &QPushButton::clicked, this, [this, i] { m_controller.ClickCurve(i); });
    }
    m_curveMenu = withId(new CMenuButton(this), IDC_CURVE_MENU);
    m_curveMenu->setText(QStringLiteral(">"));
    m_curveMenu->setFixedWidth(24);
    m_curveMenu->setAutoDefault(false);
    curves->addWidget(m_curveMenu, 0, CDataLoggingController::curveCount);
    left->addLayout(curves);

    // The chart inside its frame.
    auto* frame = withId(new QGroupBox(this), IDC_CHART_FRAME);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(3, 3, 3, 3);
    m_chart = withId(new CDataLoggingGraphView(frame), IDC_CHART);
    m_chart->setFocusPolicy(Qt::NoFocus); // it shows no focus and answers no key: no Tab stop
    m_chart->setMinimumSize(560, 320);
    frameLayout->addWidget(m_chart);
    left->addWidget(frame, 1);

    // Rate, span and status.
    auto* info = new QHBoxLayout();
    m_rate = withId(new QLineEdit(this), IDC_RATE);
    m_span = withId(new QLineEdit(this), IDC_SPAN);
    // Rate and span are display only; they change through the parameters dialog.
    for (QLineEdit* edit : {m_rate, m_span}) {
        edit->setReadOnly(true);
        edit->setMaximumWidth(70);
    }
    m_status = withId(new QLabel(this), IDC_STATUS);
    info->addWidget(new QLabel(QStringLiteral("Abtastrate :"), this));
    info->addWidget(m_rate);
    info->addWidget(new QLabel(QStringLiteral("s"), this));
    info->addSpacing(12);
    auto* spanLabel = new QLabel(QStringLiteral("Aufzeichnungs&zeitraum :"), this);
    spanLabel->setBuddy(m_span);
    info->addWidget(spanLabel);
    info->addWidget(m_span);
    info->addWidget(new QLabel(QStringLiteral("min"), this));
    info->addSpacing(12);
    info->addWidget(m_status, 1);
    left->addLayout(info);

    // The buttons.
    auto* buttons = new QVBoxLayout();
    // Every button is made non-auto-default, so Enter presses none of them.
    auto addButton = [&](unsigned id, const char* text) {
        auto* button = withId(new QPushButton(QString::fromUtf8(text), this), id);
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    m_parameters = addButton(IDC_PARAMETERS, "&Parameter...");
    m_start = addButton(IDC_START, "S&tarten");
    m_stop = addButton(IDC_STOP, "St&oppen");
    buttons->addSpacing(12);
    m_load = addButton(IDC_LOAD, "&Laden...");
    m_unload = addButton(IDC_UNLOAD, "&Entladen");
    m_save = addButton(IDC_SAVE, "&Speichern...");
    buttons->addSpacing(12);
    m_print = addButton(IDC_PRINT, "&Drucken...");
    m_scaling = addButton(IDC_SCALING, "S&kalierung...");
    buttons->addStretch(1);
    // Close calls reject, which ends in done and so closes the controller.
    QPushButton* close = addButton(IDC_CLOSE, "Schließe&n");
    top->addLayout(buttons);
    // The chart's choices first, then the recorder's buttons and its figures, as the template has them.
    TabOrder::SetChain({m_scaling, m_rate, m_span, close});
    TabOrder::ToCheckedRadio({m_single, m_multiple});

    connect(m_parameters, &QPushButton::clicked, this, &CDataLoggingDlg::OnParameters);
    connect(m_start, &QPushButton::clicked, this, &CDataLoggingDlg::OnStart);
    connect(m_stop, &QPushButton::clicked, this, &CDataLoggingDlg::OnStop);
    connect(m_load, &QPushButton::clicked, this, &CDataLoggingDlg::OnLoad);
    connect(m_unload, &QPushButton::clicked, this, &CDataLoggingDlg::OnUnload);
    connect(m_save, &QPushButton::clicked, this, &CDataLoggingDlg::OnSave);
    connect(m_print, &QPushButton::clicked, this, &CDataLoggingDlg::OnPrint);
    connect(m_scaling, &QPushButton::clicked, this, &CDataLoggingDlg::OnScaling);
    connect(m_curveMenu, &QPushButton::clicked, this, &CDataLoggingDlg::OnCurveMenu);
    connect(close, &QPushButton::clicked, this, &CDataLoggingDlg::reject);
    // toggled fires for the radio turned off as well; only the one turned on forwards, and neither
    // does while FillCombos sets them.
    connect(m_single, &QRadioButton::toggled, this, [this](bool on) {
        if (!m_filling && on)
            m_controller.SetSingleLine(true);
    });
    connect(m_multiple, &QRadioButton::toggled, this, [this](bool on) {
        if (!m_filling && on)
            m_controller.SetSingleLine(false);
    });
    // Only the user's changes reach SelectDevice; the controller then offers the device's values
    // and reports through changed.
    connect(m_device, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            m_controller.SelectDevice(index);
    });
    connect(m_value, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling)
            m_controller.SelectValue(index);
    });
    // Every change the controller reports redraws the whole dialog state.
    connect(&m_controller, &CDataLoggingController::changed, this, &CDataLoggingDlg::UpdateControls);

    m_controller.SetChart(m_chart);
    m_controller.Init();
}

// Close runs here too for a dialog destroyed without passing through done.
CDataLoggingDlg::~CDataLoggingDlg()
{
    m_controller.Close();
    // The controller outlives the chart's widgets only as a member; it must not draw any more.
    m_controller.SetChart(nullptr);
}

// The widgets are filled after the base setup, so they show the state Init produced.
bool CDataLoggingDlg::OnInitDialog()
{
    const bool result = CBaseDialog::OnInitDialog();
    UpdateControls();
    return result;
}

// Every way the dialog ends passes here, so the controller is closed before the base class
// finishes.
void CDataLoggingDlg::done(int result)
{
    m_controller.Close();
    CBaseDialog::done(result);
}

// An empty string without installed settings; the file dialogs then start in a folder of their own
// choosing.
QString CDataLoggingDlg::DataFolder() const
{
    const CAppSettings* settings = CModelSettings::Installed();
    return settings ? settings->GetDataLoggingPath() : QString();
}

// Items are compared by their pointers, not their texts, and a combo is rebuilt only when its list
// or order changed. Example: the same three devices mean no clear, only setCurrentIndex. The
// current index is set on every call, and -1 leaves the combo without a selection.
void CDataLoggingDlg::FillCombos()
{
    m_filling = true;
    const auto& devices = m_controller.GetDevices();
    bool same = m_device->count() == int(devices.size());
    for (int i = 0; same && i < m_device->count(); ++i)
        same = m_device->itemData(i).value<quintptr>() == quintptr(devices[size_t(i)].item);
    if (!same) {
        m_device->clear();
        for (const auto& device : devices)
            m_device->addItem(device.text, QVariant::fromValue(quintptr(device.item)));
    }
    m_device->setCurrentIndex(m_controller.GetDeviceIndex());
    const auto& values = m_controller.GetValues();
    same = m_value->count() == int(values.size());
    for (int i = 0; same && i < m_value->count(); ++i)
        same = m_value->itemData(i).value<quintptr>() == quintptr(values[size_t(i)].item);
    if (!same) {
        m_value->clear();
        for (const auto& value : values)
            m_value->addItem(value.text, QVariant::fromValue(quintptr(value.item)));
    }
    m_value->setCurrentIndex(m_controller.GetValueIndex());
    m_single->setChecked(m_controller.IsSingleLine());
    m_multiple->setChecked(!m_controller.IsSingleLine());
    // Reset only after the radios are set, so later user toggles reach the controller again.
    m_filling = false;
}

// FillCombos runs first so the combos match before the buttons and captions follow the control
// state.
void CDataLoggingDlg::UpdateControls()
{
    FillCombos();
    const CDataLoggingController::ControlState state = m_controller.GetControlState();
    m_parameters->setEnabled(state.parameters);
    m_start->setEnabled(state.start);
    m_stop->setEnabled(state.stop);
    m_unload->setEnabled(state.unload);
    m_save->setEnabled(state.save);
    m_print->setEnabled(state.print);
    m_curveMenu->setEnabled(state.curveMenu);
    m_rate->setText(QString::number(state.rate));
    m_span->setText(QString::number(state.spanMinutes));
    m_status->setText(state.status);
    for (int i = 0; i < CDataLoggingController::curveCount; ++i) {
        CCheckButton* button = m_curves[size_t(i)];
        const QString caption = m_controller.GetCurveCaption(i);
        button->setText(caption);
        button->setToolTip(caption);
        button->setEnabled(state.curves);
        // In single-line mode no curve button shows as checked, whatever curve the controller
        // holds.
        button->SetCheck(!m_controller.IsSingleLine() && m_controller.GetCheckedCurve() == i ? 1 : 0);
        // A curve without attributes gets a default pen, so its sample shows no stale line.
        if (const CLineAttributes* line = m_controller.GetCurveLine(i))
            m_samples[size_t(i)]->SetPen(*line);
        else
            m_samples[size_t(i)]->SetPen(CLineAttributes());
    }
}

// The stored span is in seconds and the dialog works in minutes, truncated: 300 s gives 5, 90 s
// gives 1.
void CDataLoggingDlg::OnParameters()
{
    if (!m_controller.CheckRight(CDataLoggingController::RIGHT_PARAMETERS))
        return;
    int rate = 0;
    int span = 0;
    GetDataLoggingSettings(&rate, &span);
    int minutes = span / 60;
    // Until the buffers could be made for the values given, or the user gives up.
    for (;;) {
        CDataLoggingParamsDlg dialog(rate, minutes,
                                     [this](int r, int m) { return m_controller.ExpectedKilobytes(r, m); }, this);
        if (dialog.DoModal() != IDOK)
            return;
        rate = dialog.GetRate();
        minutes = dialog.GetMinutes();
        if (m_controller.ApplyParameters(rate, minutes))
            return;
    }
}

void CDataLoggingDlg::OnStart()
{
    // No right is checked here because Start and Stop check their own.
    m_controller.Start();
}

void CDataLoggingDlg::OnStop()
{
    m_controller.Stop();
}

QString CDataLoggingDlg::AskOpenPath(const QString& filter, const QString& folder)
{
    QFileDialog dialog(this, QString(), folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only an existing file can be chosen; Cancel or no selection gives an empty string.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("llo"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString CDataLoggingDlg::AskSavePath(const QString& filter, const QString& folder)
{
    QFileDialog dialog(this, QString(), folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("llo"));
    // A name without extension takes the one of the chosen type.
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog](const QString& chosen) { dialog.setDefaultSuffix(extensionOf(chosen)); });
    // filterSelected fires only when the filter changes, so the initial filter's extension is set
    // here by hand.
    dialog.setDefaultSuffix(extensionOf(dialog.selectedNameFilter()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString path = dialog.selectedFiles().constFirst();
    // The folder must exist; the dialog asked before overwriting.
    return QFileInfo(path).absoluteDir().exists() ? path : QString();
}

void CDataLoggingDlg::OnLoad()
{
    if (!m_controller.CheckRight(CDataLoggingController::RIGHT_LOAD))
        return;
    const QString path = AskOpenPath(
        QtFileFilter(ResourceSource::module().string(CDataLoggingController::IDS_LOAD_FILTER)),
        DataFolder());
    if (path.isEmpty())
        return;
    // The cursor stays until the function ends, so it covers the whole Load.
    WaitCursor wait;
    m_controller.Load(path);
}

void CDataLoggingDlg::OnUnload()
{
    if (!m_controller.CheckRight(CDataLoggingController::RIGHT_UNLOAD))
        return;
    m_controller.Unload();
}

void CDataLoggingDlg::OnSave()
{
    if (!m_controller.CheckRight(CDataLoggingController::RIGHT_SAVE))
        return;
    // The choice of types depends on whether a recording is loaded; Save picks its format by the
    // chosen name's extension.
    const QString path = AskSavePath(QtFileFilter(m_controller.GetSaveFilter()), DataFolder());
    if (path.isEmpty())
        return;
    WaitCursor wait;
    m_controller.Save(path);
}

void CDataLoggingDlg::OnPrint()
{
    if (!m_controller.CheckRight(CDataLoggingController::RIGHT_PRINT))
        return;
    CDataLoggingPrintView print(m_chart);
    print.SetCaption(m_controller.GetPrintTitle());
    print.SetParentWidget(this);
    // The refresh timer is stopped so it cannot rebuild the chart while it is printed; StartTimer
    // resumes it afterwards.
    m_controller.KillTimer();
    print.PrintDirect();
    m_controller.StartTimer();
}

void CDataLoggingDlg::OnScaling()
{
    if (!m_controller.CheckRight(CDataLoggingController::RIGHT_SCALING))
        return;
    // The scaling dialog gets the current settings, whether there is data, the oldest and newest
    // times and the unit text; only an OK result is applied.
    CDataLoggingScaleDlg dialog(m_controller.GetScaleSettings(), m_controller.HasData(), m_controller.GetOldest(),
                                m_controller.GetNewest(), m_controller.GetUnitText(), this);
    if (dialog.DoModal() == IDOK)
        m_controller.ApplyScale(dialog.GetSettings());
}

void CDataLoggingDlg::OnCurveMenu()
{
    // The menu opens only while a curve is checked; the command it returns goes to OnCurveCommand.
    if (m_controller.GetCheckedCurve() < 0)
        return;
    OnCurveCommand(m_curveMenu->TrackMenu(IDR_CURVE_MENU));
}

void CDataLoggingDlg::OnCurveCommand(int command)
{
    // The checked curve is read once; insert and delete act on the controller's own checked curve.
    const int curve = m_controller.GetCheckedCurve();
    switch (command) {
    case ID_CURVE_INSERT:
        m_controller.InsertCurveValue();
        break;
    case ID_CURVE_DELETE:
        m_controller.DeleteCurveValue();
        break;
    case ID_CURVE_SETTINGS:
        // The line dialog gets the curve's attributes by pointer, and CurveEdited informs the
        // controller only after OK.
        if (CLineAttributes* line = m_controller.GetCurveLine(curve)) {
            CLinePropertiesDlg dialog(this);
            dialog.SetLine(line, curve);
            if (dialog.DoModal() == IDOK)
                m_controller.CurveEdited(curve);
        }
        break;
    // Any other command does nothing.
    default:
        break;
    }
}

} // namespace nb

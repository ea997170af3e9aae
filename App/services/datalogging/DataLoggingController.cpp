/*
 * Drives the data-logging view from one source, either a recording loaded from a file or the
 * document's live logger. It holds the device and value picks, single-line or multi-curve mode and
 * the chart settings, and pushes them all into the chart. Each action changes this state, rebuilds
 * the chart or reapplies its ranges, and emits changed so the view reads GetControlState again.
 * While the logger runs, a timer asks it for new samples and redraws the live chart. A loaded
 * recording replaces the document's plant, rate and span as the source.
 */
#include "datalogging/DataLoggingController.h"

#include "MessageService.h"
#include "ResourceSource.h"
#include "SystemErrorText.h"
#include "TemplateText.h"
#include "datalog/DataLogger.h"
#include "datalog/DataLoggingFile.h"
#include "datalog/DataLoggingSettings.h"
#include "datalog/RecordingDocument.h"
#include "datalog/WriterFile.h"
#include "datalogging/DataLoggingCsvExport.h"
#include "datalogging/DataLoggingGraphView.h"
#include "recording/RecordingBufferInfo.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "tree/ChoiceList.h"
#include "values/BaseValue.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace nb {

namespace {

// Collects what the model puts into a combo box.
class ChoiceCollector : public CChoiceList {
public:
    // The collector writes straight into the controller's vector, which must outlive it; item data
    // is kept untyped and cast back by whoever reads it.
    explicit ChoiceCollector(std::vector<CDataLoggingController::Choice>& choices) : m_choices(choices) {}
    void ResetContent() override { m_choices.clear(); }
    int AddString(const QString& text, intptr_t itemData) override
    {
        m_choices.push_back({text, reinterpret_cast<void*>(itemData)});
        return int(m_choices.size()) - 1;
    }
    int GetCount() const override { return int(m_choices.size()); }
    void SetCurSel(int) override {}

private:
    std::vector<CDataLoggingController::Choice>& m_choices;
};

QString appTitle()
{
    return QCoreApplication::applicationName();
}

} // namespace

CDataLoggingController::CDataLoggingController(DataLoggingHost& host, QObject* parent)
    : QObject(parent)
    , m_host(host)
{
    connect(&m_timer, &QTimer::timeout, this, &CDataLoggingController::OnTimer);
}

CDataLoggingController::~CDataLoggingController()
{
    // The timer stops first, so no timeout reaches the controller while it is torn down.
    m_timer.stop();
    // The chart keeps copies of the points only; the selection points into the recording.
    ClearSelection();
}

void CDataLoggingController::SetChart(CDataLoggingGraphView* chart)
{
    // A new chart is filled at once; with nullptr, every chart update is skipped.
    m_chart = chart;
    RebuildChart();
}

void CDataLoggingController::Init()
{
    // The registry's rate and span apply whenever no recording is loaded.
    GetDataLoggingSettings(&m_registryRate, &m_registrySpan);
    m_settings.Load();
    // A logger that is already running gets its timer now; StartTimer does nothing while the
    // logger is idle.
    if (IsRunning())
        StartTimer();
    m_singleLine = true;
    m_checkedCurve = -1;
    FillDevices();
    RebuildChart();
    emit changed();
}

void CDataLoggingController::Close()
{
    KillTimer();
}

CBasePlant* CDataLoggingController::GetDocumentPlant() const
{
    CRecordingDocument* document = m_host.GetDocument();
    return document ? document->GetPlant() : nullptr;
}

CBasePlant* CDataLoggingController::GetSourcePlant() const
{
    // A loaded recording's plant takes the place of the document's, so devices, values and curves
    // all come from it.
    return m_recording ? m_recording->GetPlant() : GetDocumentPlant();
}

bool CDataLoggingController::IsRunning() const
{
    const CDataLogger* logger = m_host.GetDataLogger();
    return logger && logger->IsRunning() != 0;
}

int CDataLoggingController::GetRate() const
{
    // A recording's interval is at least 1 second, e.g. an interval of 0 reads as 1.
    return m_recording ? std::max(1, int(m_recording->GetInterval())) : m_registryRate;
}

int CDataLoggingController::GetSpan() const
{
    return m_recording ? std::max(1, int(m_recording->GetSpan())) : m_registrySpan;
}

QString CDataLoggingController::StorageText() const
{
    RecordingBufferInfo info;
    InitDataLoggingBufferInfo(info);
    int kind = 0;
    if (const CBasePlant* plant = GetDocumentPlant()) {
        plant->GetRecordingBufferInfo(RECORDING_DATALOG, info);
        kind = info.storageKind;
    }
    // The plant's storage kind picks the text; without a plant the kind stays 0 and the unknown
    // text is shown.
    if (kind == 2)
        return ResourceSource::module().string(IDS_STORAGE_FILE);
    if (kind == 1)
        return ResourceSource::module().string(IDS_STORAGE_PAGING);
    return ResourceSource::module().string(IDS_STORAGE_UNKNOWN);
}

CDataLoggingController::ControlState CDataLoggingController::GetControlState() const
{
    ControlState state;
    const bool running = IsRunning();
    const bool plant = GetDocumentPlant() != nullptr;
    // Parameters and saving are locked while the logger runs; start and stop also need a document
    // plant.
    state.parameters = !running;
    state.start = !running && plant;
    state.stop = running && plant;
    state.unload = m_recording != nullptr;
    state.save = !running && plant;
    if (m_singleLine) {
        state.print = GetSelectedDevice() && GetSelectedValue();
    } else {
        // In multi-curve mode one curve with a value is enough to print, and the loop ends at the
        // first such curve.
        for (int curve = 0; curve < curveCount && !state.print; ++curve) {
            const CLineAttributes* line = GetCurveLine(curve);
            state.print = line && line->GetValue();
        }
    }
    state.curves = !m_singleLine;
    state.curveMenu = !m_singleLine && m_checkedCurve >= 0;
    state.rate = GetRate();
    // The span is kept in seconds and shown in whole minutes, e.g. 150 seconds shows as 2.
    state.spanMinutes = GetSpan() / 60;
    state.status = m_recording ? m_status : StorageText();
    return state;
}

CBaseTool* CDataLoggingController::GetSelectedDevice() const
{
    // The device list holds each tool as FillToolCombo passed it; an index outside the list gives
    // nullptr.
    return m_deviceIndex >= 0 && m_deviceIndex < int(m_devices.size())
               ? static_cast<CBaseTool*>(m_devices[size_t(m_deviceIndex)].item)
               : nullptr;
}

CBaseValue* CDataLoggingController::GetSelectedValue() const
{
    return m_valueIndex >= 0 && m_valueIndex < int(m_values.size())
               ? static_cast<CBaseValue*>(m_values[size_t(m_valueIndex)].item)
               : nullptr;
}

void CDataLoggingController::ClearSelection()
{
    // The choices are raw pointers into the source plant, so they are dropped whenever the source
    // changes.
    m_devices.clear();
    m_values.clear();
    m_deviceIndex = -1;
    m_valueIndex = -1;
}

void CDataLoggingController::FillDevices()
{
    ClearSelection();
    if (const CBasePlant* plant = GetSourcePlant()) {
        ChoiceCollector collector(m_devices);
        plant->FillToolCombo(collector);
    }
    // The first device is chosen, and its values are filled at once with the first of them chosen.
    m_deviceIndex = m_devices.empty() ? -1 : 0;
    FillValues();
}

void CDataLoggingController::FillValues()
{
    m_values.clear();
    if (const CBaseTool* tool = GetSelectedDevice()) {
        ChoiceCollector collector(m_values);
        tool->FillRecordedValueCombo(collector, 0);
    }
    m_valueIndex = m_values.empty() ? -1 : 0;
}

void CDataLoggingController::SelectDevice(int index)
{
    // An index outside the list clears the choice instead of clamping it; the new device's values
    // are refilled and the first is chosen.
    m_deviceIndex = index >= 0 && index < int(m_devices.size()) ? index : -1;
    FillValues();
    SelectValue(m_valueIndex);
}

void CDataLoggingController::SelectValue(int index)
{
    m_valueIndex = index >= 0 && index < int(m_values.size()) ? index : -1;
    // Only single-line mode draws the chosen value; multi-curve charts follow the curves' line
    // attributes.
    if (m_singleLine)
        RebuildChart();
    emit changed();
}

void CDataLoggingController::SetSingleLine(bool single)
{
    m_singleLine = single;
    // Leaving multi-curve mode drops the checked curve, so the curve menu stays off.
    if (single)
        m_checkedCurve = -1;
    RebuildChart();
    emit changed();
}

void CDataLoggingController::ClickCurve(int curve)
{
    if (m_singleLine || curve < 0 || curve >= curveCount)
        return;
    m_checkedCurve = curve;
    RebuildChart();
    emit changed();
}

CLineAttributes* CDataLoggingController::GetCurveLine(int curve) const
{
    const CBasePlant* plant = GetSourcePlant();
    // Curves are the source plant's line attributes, so a loaded recording brings its own.
    return plant ? plant->GetLineAttributes(curve) : nullptr;
}

QString CDataLoggingController::GetCurveCaption(int curve) const
{
    const CLineAttributes* line = GetCurveLine(curve);
    if (line && line->GetValue())
        return line->GetValue()->GetName();
    return ResourceSource::module().string(IDS_EMPTY_CURVE);
}

bool CDataLoggingController::InsertCurveValue()
{
    CLineAttributes* line = GetCurveLine(m_checkedCurve);
    if (!line)
        return false;
    CBaseValue* value = GetSelectedValue();
    // Without a chosen value the user is told, and the curve keeps its current value.
    if (!value) {
        ShowMessage(ResourceSource::module().string(IDS_NO_VALUE), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    line->SetValue(value);
    CurveEdited(m_checkedCurve);
    return true;
}

bool CDataLoggingController::DeleteCurveValue()
{
    CLineAttributes* line = GetCurveLine(m_checkedCurve);
    if (!line)
        return false;
    // Value out and pens back in one step (Load clears the value).
    line->Load(m_checkedCurve);
    CurveEdited(m_checkedCurve);
    return true;
}

void CDataLoggingController::CurveEdited(int /*curve*/)
{
    RebuildChart();
    emit changed();
}

void CDataLoggingController::ShowMessage(const QString& text, unsigned type) const
{
    MessageService::instance().messageBox(text, appTitle(), type);
}

bool CDataLoggingController::Start()
{
    if (!m_host.CheckRight(RIGHT_START))
        return false;
    CDataLogger* logger = m_host.GetDataLogger();
    if (!logger || !GetDocumentPlant())
        return false;
    // Yes starts a new buffer; No reuses the existing one.
    const int answer = MessageService::instance().messageBox(ResourceSource::module().string(IDS_NEW_BUFFER_QUESTION),
                                                             appTitle(), MB_YESNO | MB_ICONQUESTION);
    const bool started = logger->Start(answer == IDYES ? RECORDING_NEW : RECORDING_REUSE) != 0;
    // The timer and chart are refreshed even when the start failed, and StartTimer then does
    // nothing.
    StartTimer();
    RebuildChart();
    // The X range is reset to the data's extent before it is applied, and a dates setting becomes
    // the full view.
    ResetXRange();
    ApplyXRange();
    emit changed();
    m_host.UpdateDataLoggingPane();
    return started;
}

bool CDataLoggingController::Stop()
{
    if (!m_host.CheckRight(RIGHT_STOP))
        return false;
    if (CDataLogger* logger = m_host.GetDataLogger())
        logger->Stop();
    KillTimer();
    RebuildChart();
    emit changed();
    m_host.UpdateDataLoggingPane();
    return true;
}

int CDataLoggingController::ExpectedKilobytes(int rate, int minutes) const
{
    const CBasePlant* plant = GetDocumentPlant();
    if (!plant)
        return 0;
    RecordingBufferInfo info;
    info.interval = std::max(1, rate);
    // Minutes are turned into seconds in 64 bits and capped at INT32_MAX, and negative minutes
    // count as 0; e.g. 40000000 minutes would be 2400000000 seconds, capped at 2147483647.
    info.span = int(std::min<qint64>(qint64(std::max(0, minutes)) * 60, INT32_MAX));
    plant->GetRecordingBufferInfo(RECORDING_DATALOG, info);
    // Whole kilobytes, rounded down: 5000 bytes give 4.
    return info.totalBytes / 1024;
}

bool CDataLoggingController::ApplyParameters(int rate, int minutes)
{
    // The rate is clamped to 1 to 120 seconds and the minutes to 1 to 32767 before they become
    // seconds; e.g. 0 and 0 store 1 and 60.
    SetDataLoggingSettings(std::clamp(rate, 1, 120), std::clamp(minutes, 1, 32767) * 60);
    // Read back, so the controller holds what the registry now has.
    GetDataLoggingSettings(&m_registryRate, &m_registrySpan);
    if (const CBasePlant* plant = GetDocumentPlant()) {
        RecordingBufferInfo info;
        InitDataLoggingBufferInfo(info);
        // The buffers are set up again for a new recording with the settings just written; when
        // this fails the settings stay stored and the chart is left as it was.
        if (plant->SetupRecordingBuffers(RECORDING_DATALOG, RECORDING_NEW, info) == 0) {
            ShowMessage(ResourceSource::module().string(IDS_BUFFER_FAILED), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    RebuildChart();
    ResetXRange();
    ApplyXRange();
    emit changed();
    return true;
}

void CDataLoggingController::ForgetSource()
{
    // Nothing may point into a recording that goes.
    ClearSelection();
    if (m_chart) {
        for (int curve = 0; curve < curveCount; ++curve)
            m_chart->ClearCurve(curve);
    }
}

bool CDataLoggingController::Load(const QString& path)
{
    // Selections and curves are dropped before the old recording goes, since both point into it.
    ForgetSource();
    // Resetting before the read means only one recording is held in memory at a time.
    m_recording.reset();
    m_recording = ReadDataLoggingFile(path);
    // A file that cannot be read leaves no recording and an empty status, so the document becomes
    // the source again.
    m_status = m_recording ? QFileInfo(path).fileName() : QString();
    m_singleLine = true;
    m_checkedCurve = -1;
    FillDevices();
    RebuildChart();
    ResetXRange();
    ApplyXRange();
    emit changed();
    return m_recording != nullptr;
}

void CDataLoggingController::Unload()
{
    ForgetSource();
    m_recording.reset();
    m_status.clear();
    m_singleLine = true;
    m_checkedCurve = -1;
    FillDevices();
    RebuildChart();
    ResetXRange();
    ApplyXRange();
    emit changed();
}

QString CDataLoggingController::GetSaveFilter() const
{
    if (m_recording)
        return ResourceSource::module().string(IDS_SAVE_FILTER_CSV);
    return ResourceSource::module().string(IDS_SAVE_FILTER);
}

bool CDataLoggingController::Save(const QString& path)
{
    // The timer is halted for the write; it starts again at the end only while the logger runs.
    KillTimer();
    bool saved = false;
    const QString suffix = QFileInfo(path).suffix();
    // The suffix, in any case, picks the format: llo writes the document's recording, csv writes
    // the chosen device's values, and any other suffix is refused.
    if (suffix.compare(QLatin1String("llo"), Qt::CaseInsensitive) == 0) {
        // A loaded recording is unloaded first, so the view shows the document again.
        if (m_recording)
            Unload();
        if (CRecordingDocument* document = m_host.GetDocument()) {
            RecordingBufferInfo info;
            InitDataLoggingBufferInfo(info);
            WriteDataLoggingFile(path, *document, CWriterFile::MODE_DATALOG, info, &saved);
        }
        emit changed();
    } else if (suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0) {
        if (CBaseTool* device = GetSelectedDevice())
            saved = ExportCsv(path, device) != 0;
        else
            ShowMessage(ResourceSource::module().string(IDS_SELECT_DEVICE), MB_OK | MB_ICONEXCLAMATION);
    } else {
        MessageService::instance().messageBox(CTemplateText().ExpandResourceString(IDS_FORMAT_NOT_SUPPORTED),
                                              appTitle(), MB_OK | MB_ICONEXCLAMATION);
    }
    StartTimer(); // again while the logger runs
    return saved;
}

int CDataLoggingController::ExportCsv(const QString& path, CBaseTool* device)
{
    // A missing device counts as a failure with no system error.
    const FileWriteResult written =
        device ? WriteDataLoggingCsv(path, *device, DataLoggingCsvOptions::FromRegistry()) : FileWriteResult::Failed(0);
    if (!written) {
        QString text = ResourceSource::module().string(IDS_FILE_NOT_CREATED);
        // Why, where the system said it (another user's link on the way is named).
        if (written.Error() != 0 || !written.Link().isEmpty())
            text += QStringLiteral("\n\n") + FileErrorText(path, written.Error(), written.Link());
        ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

QString CDataLoggingController::GetPrintTitle() const
{
    const CBaseValue* value = nullptr;
    if (m_singleLine) {
        value = GetSelectedValue();
    } else {
        for (int curve = 0; curve < curveCount && !value; ++curve) {
            const CLineAttributes* line = GetCurveLine(curve);
            value = line ? line->GetValue() : nullptr;
        }
    }
    if (!value)
        return QString();
    // A single-line title uses the chosen device; a multi-curve title uses the owner of the first
    // curve value found.
    const CBaseTool* device = m_singleLine ? GetSelectedDevice() : value->GetOwner();
    const QString name = device ? device->GetName() : QString();
    // E.g. device "Pump" and value "Pressure" give "Pump - Pressure"; without a device the title
    // starts with " - ".
    return name + QStringLiteral(" - ") + value->GetName();
}

bool CDataLoggingController::HasData() const
{
    return m_recording != nullptr || IsRunning();
}

double CDataLoggingController::GetOldest() const
{
    // Without a chart both ends read 0.
    return m_chart ? m_chart->GetOldest() : 0.0;
}

double CDataLoggingController::GetNewest() const
{
    return m_chart ? m_chart->GetNewest() : 0.0;
}

QString CDataLoggingController::GetUnitText() const
{
    const CBaseValue* value = nullptr;
    if (m_singleLine) {
        value = GetSelectedValue();
    } else if (const CLineAttributes* line = GetCurveLine(m_checkedCurve)) {
        value = line->GetValue();
    }
    return value ? value->GetUnitText() : QString();
}

DataLoggingChartSettings CDataLoggingController::GetScaleSettings() const
{
    DataLoggingChartSettings settings = m_settings;
    // The X range starts as the chart's visible range; when there is data and the setting is not
    // dates, it becomes the data's extent instead.
    if (m_chart)
        settings.xDates = m_chart->GetXRange();
    if (HasData() && settings.xSetting != DataLoggingChartSettings::X_DATES)
        settings.xDates = {GetOldest(), GetNewest()};
    if (!m_singleLine) {
        // In multi-curve mode the Y fields show the checked curve's scale, not the stored
        // single-line values.
        if (const CLineAttributes* line = GetCurveLine(m_checkedCurve)) {
            settings.ySetting = line->GetOwnScale() != 0 ? DataLoggingChartSettings::Y_GIVEN
                                                         : DataLoggingChartSettings::Y_VALUE_RANGE;
            settings.yStart = line->GetScaleMin();
            settings.yEnd = line->GetScaleMax();
        }
    }
    return settings;
}

void CDataLoggingController::ApplyScale(const DataLoggingChartSettings& settings)
{
    m_settings.xSetting = settings.xSetting;
    // The stored dates change only with the dates setting, so switching away keeps the last dates
    // given.
    if (settings.xSetting == DataLoggingChartSettings::X_DATES)
        m_settings.xDates = settings.xDates;
    m_settings.lastNSeconds = settings.lastNSeconds;
    if (m_singleLine) {
        m_settings.ySetting = settings.ySetting;
        m_settings.yStart = settings.yStart;
        m_settings.yEnd = settings.yEnd;
    } else if (CLineAttributes* line = GetCurveLine(m_checkedCurve)) {
        line->SetOwnScale(settings.ySetting == DataLoggingChartSettings::Y_GIVEN ? 1 : 0);
        line->SetScaleMin(settings.yStart);
        line->SetScaleMax(settings.yEnd);
    }
    // The settings are saved on every apply, so the next Load reads them.
    m_settings.Save();
    ApplyYRange();
    ApplyXRange();
    emit changed();
}

void CDataLoggingController::RebuildChart()
{
    if (!m_chart)
        return;
    if (m_singleLine) {
        m_chart->SetCurveAttributes(0, m_singleAttributes);
        // Curve 0 carries the single line with the controller's own attributes, and every other
        // curve is cleared.
        m_chart->FillCurve(0, GetSelectedValue(), true);
        for (int curve = 1; curve < curveCount; ++curve)
            m_chart->ClearCurve(curve);
    } else {
        for (int curve = 0; curve < curveCount; ++curve) {
            const CLineAttributes* line = GetCurveLine(curve);
            if (!line) {
                m_chart->ClearCurve(curve);
                continue;
            }
            m_chart->SetCurveAttributes(curve, *line);
            m_chart->FillCurve(curve, line->GetValue(), curve == m_checkedCurve);
        }
    }
    // The ranges follow the refilled data, whose oldest and newest points may have changed.
    ApplyYRange();
    ApplyXRange();
}

void CDataLoggingController::ApplyXRange()
{
    if (!m_chart)
        return;
    // GetSpan gives seconds, as spanSeconds expects.
    m_chart->SetXRange(ComputeXRange(m_settings.xSetting, GetOldest(), GetNewest(), GetSpan(), m_settings.lastNSeconds,
                                     m_settings.xDates));
}

void CDataLoggingController::ApplyYRange()
{
    if (!m_chart)
        return;
    if (m_singleLine) {
        m_chart->SetYRange(ComputeSingleYRange(m_settings.ySetting, m_settings.yStart, m_settings.yEnd,
                                               GetSelectedValue()));
        return;
    }
    // Without a checked curve, curve 0's scale is used.
    const CLineAttributes* line = GetCurveLine(m_checkedCurve);
    if (!line)
        line = GetCurveLine(0);
    if (line)
        m_chart->SetYRange(ComputeCurveYRange(*line));
}

void CDataLoggingController::ResetXRange()
{
    // Given dates would no longer fit new data, so a dates setting becomes the full view.
    if (m_settings.xSetting == DataLoggingChartSettings::X_DATES)
        m_settings.xSetting = DataLoggingChartSettings::X_FULL;
    m_settings.xDates = {GetOldest(), GetNewest()};
}

int CDataLoggingController::TimerPeriodMs(int seconds)
{
    // The rate comes from a file or the registry: at least a second, at most what a timer counts
    // (about 24 days).
    return int(std::clamp<qint64>(qint64(seconds) * 1000, 1000, std::numeric_limits<int>::max()));
}

void CDataLoggingController::StartTimer()
{
    // A timer that is already running keeps its period; a new rate only takes effect after
    // KillTimer and a fresh start.
    if (!IsRunning() || m_timer.isActive())
        return;
    m_timer.start(TimerPeriodMs(GetRate()));
}

void CDataLoggingController::KillTimer()
{
    m_timer.stop();
}

void CDataLoggingController::OnTimer()
{
    if (CDataLogger* logger = m_host.GetDataLogger())
        logger->TestNewSample(1);
    // A loaded recording does not change, so only the live chart is redrawn on each tick.
    if (!m_recording)
        RebuildChart();
}

} // namespace nb

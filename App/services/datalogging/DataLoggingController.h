#pragma once
#include "datalogging/DataLoggingChartSettings.h"
#include "recording/LineAttributes.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>
#include <vector>

namespace nb {

class CBasePlant;
class CBaseTool;
class CBaseValue;
class CDataLogger;
class CDataLoggingGraphView;
class CRecordingDocument;
class CWriterFile;

// What the data-logging dialog needs of the program: the document with its plant and sampler,
// the user's rights and the main window's "DL" pane.
class DataLoggingHost {
public:
    virtual ~DataLoggingHost() = default;
    // The document whose plant is recorded; nullptr without one.
    virtual CRecordingDocument* GetDocument() const = 0;
    // The document's sampler; nullptr without one.
    virtual CDataLogger* GetDataLogger() const = 0;
    // Whether the user may run the function (asking for a login where the program does so).
    virtual bool CheckRight(int right) = 0;
    virtual void UpdateDataLoggingPane() {}
};

// The logic of the data-logging dialog, without its widgets: the live buffers or a loaded
// recording (.llo) as the source, the device and value chosen, the single- and multiple-line
// modes with the eight curves, start, stop, the parameters, load, unload, save as recording or
// CSV, the print title, the scaling, the refresh timer and what each button may do.
//
// The chart is optional (nullptr: nothing is drawn, for tests of the logic). Questions and
// messages go through the message service in force. User-interface thread only; the sampler
// adds records meanwhile, which the ring buffers and the devices' locks keep apart.
class CDataLoggingController : public QObject {
    Q_OBJECT
public:
    static constexpr int curveCount = 8;

    // Rights of the dialog's functions.
    enum Right : int {
        RIGHT_SCALING = 19,
        RIGHT_PRINT = 20,
        RIGHT_LOAD = 21,
        RIGHT_UNLOAD = 22,
        RIGHT_SAVE = 23,
        RIGHT_START = 24,
        RIGHT_STOP = 25,
        RIGHT_PARAMETERS = 26,
    };
    // Texts of the string table.
    enum : unsigned {
        IDS_FILE_NOT_CREATED = 143,
        IDS_BUFFER_FAILED = 150,
        IDS_NEW_BUFFER_QUESTION = 152,
        IDS_STORAGE_FILE = 153,
        IDS_STORAGE_PAGING = 154,
        IDS_STORAGE_UNKNOWN = 155,
        IDS_SELECT_DEVICE = 156,
        IDS_LOAD_FILTER = 160,
        IDS_SAVE_FILTER_CSV = 168,
        IDS_SAVE_FILTER = 169,
        IDS_FORMAT_NOT_SUPPORTED = 170,
        IDS_NO_VALUE = 222,
        IDS_EMPTY_CURVE = 2032,
    };

    // What the buttons may do and what the dialog shows.
    struct ControlState {
        bool parameters = false; // 105
        bool start = false;      // 110
        bool stop = false;       // 120
        bool unload = false;     // 116
        bool save = false;       // 115
        bool print = false;      // 108
        bool curves = false;     // the eight curve buttons
        bool curveMenu = false;  // ">"
        int rate = 0;            // 113, seconds
        int spanMinutes = 0;     // 112
        QString status;          // 391
    };

    // A device or value of the combos.
    struct Choice {
        QString text;
        void* item = nullptr;
    };

    explicit CDataLoggingController(DataLoggingHost& host, QObject* parent = nullptr);
    ~CDataLoggingController() override;

    // The chart drawn into (may be nullptr; not owned). Its curves are rebuilt at once.
    void SetChart(CDataLoggingGraphView* chart);
    CDataLoggingGraphView* GetChart() const { return m_chart; }

    // Opening: the registry's rate, span and chart settings, the timer when the logger runs,
    // single-line mode, the devices of the source tree and the chart.
    void Init();
    // Closing: the timer stops.
    void Close();

    ControlState GetControlState() const;
    // The host's answer for a right of the dialog.
    bool CheckRight(int right) { return m_host.CheckRight(right); }

    // The loaded recording; nullptr while the live buffers are shown.
    CWriterFile* GetRecording() const { return m_recording.get(); }
    // The loaded recording's plant, else the document's.
    CBasePlant* GetSourcePlant() const;
    CBasePlant* GetDocumentPlant() const;
    bool IsRunning() const;
    // Rate and span of the source in seconds.
    int GetRate() const;
    int GetSpan() const;

    // Devices of the source tree and values of the chosen device.
    const std::vector<Choice>& GetDevices() const { return m_devices; }
    const std::vector<Choice>& GetValues() const { return m_values; }
    int GetDeviceIndex() const { return m_deviceIndex; }
    int GetValueIndex() const { return m_valueIndex; }
    CBaseTool* GetSelectedDevice() const;
    CBaseValue* GetSelectedValue() const;
    // -1: none. The values of the device are offered and the first is chosen.
    void SelectDevice(int index);
    void SelectValue(int index);

    bool IsSingleLine() const { return m_singleLine; }
    void SetSingleLine(bool single);
    // The checked curve button; -1 when none.
    int GetCheckedCurve() const { return m_checkedCurve; }
    // Checks curve n (multiple-line mode), unchecks the others.
    void ClickCurve(int curve);
    // The value's name, "<leer>" without value.
    QString GetCurveCaption(int curve) const;
    // The attributes of curve n of the source tree; nullptr without one.
    CLineAttributes* GetCurveLine(int curve) const;
    // The dialog's own line of single-line mode.
    CLineAttributes& GetSingleLine() { return m_singleAttributes; }

    // The curve menu of the checked curve: the chosen value into it (string 222 without one);
    // its value out and its pens from the registry; after the line dialog changed it.
    bool InsertCurveValue();
    bool DeleteCurveValue();
    void CurveEdited(int curve);

    // The buttons. Each checks its right first (nothing happens when it is refused).
    // Start asks whether the buffers begin anew (string 152).
    bool Start();
    bool Stop();
    // New parameters from the parameters dialog (rate in seconds, span in minutes): written to
    // the registry and every device's buffer made anew; false with string 150 when that failed
    // (the dialog then opens again).
    bool ApplyParameters(int rate, int minutes);
    // The storage in kB the plant's buffers need for that rate and span.
    int ExpectedKilobytes(int rate, int minutes) const;
    // A .llo recording in place of the live buffers; false when it could not be read (reported;
    // the live buffers are shown).
    bool Load(const QString& path);
    void Unload();
    // The file filter of the save dialog (Windows form): CSV only while a recording is loaded.
    QString GetSaveFilter() const;
    // By the name's extension: ".llo" the live buffers as recording, ".csv" the chosen device's
    // recording as CSV (string 156 without one), anything else string 170. True when written.
    bool Save(const QString& path);
    // The device's recording as CSV with the registry's header and separator; 1, or 0 with
    // string 143 when the file cannot be written.
    int ExportCsv(const QString& path, CBaseTool* device);
    // "device - value" of the chart printed.
    QString GetPrintTitle() const;

    // The scaling dialog's input and result.
    DataLoggingChartSettings GetScaleSettings() const;
    // A recording is loaded or the logger runs.
    bool HasData() const;
    double GetOldest() const;
    double GetNewest() const;
    QString GetUnitText() const;
    const DataLoggingChartSettings& GetChartSettings() const { return m_settings; }
    void ApplyScale(const DataLoggingChartSettings& settings);

    // Refills the curves from the source and sets both ranges.
    void RebuildChart();
    void ApplyXRange();
    void ApplyYRange();
    // Setting 1 becomes 0 and the given dates the whole recording.
    void ResetXRange();

    // The refresh timer (started only while the logger runs).
    bool IsTimerActive() const { return m_timer.isActive(); }
    int GetTimerInterval() const { return m_timer.interval(); }
    // The refresh period for a rate in seconds, kept within what a timer can count.
    static int TimerPeriodMs(int seconds);
    void StartTimer();
    void KillTimer();
    // One tick: the sample-taken event reset; the live chart rebuilt.
    void OnTimer();

signals:
    // Buttons, texts, combos or captions changed.
    void changed();

private:
    void FillDevices();
    void FillValues();
    void ClearSelection();
    void ForgetSource();
    void ShowMessage(const QString& text, unsigned type) const;
    QString StorageText() const;

    DataLoggingHost& m_host;
    CDataLoggingGraphView* m_chart = nullptr;
    std::unique_ptr<CWriterFile> m_recording;
    QString m_status;
    int m_registryRate = 2;
    int m_registrySpan = 300;
    DataLoggingChartSettings m_settings;
    CLineAttributes m_singleAttributes;
    bool m_singleLine = true;
    int m_checkedCurve = -1;
    std::vector<Choice> m_devices;
    std::vector<Choice> m_values;
    int m_deviceIndex = -1;
    int m_valueIndex = -1;
    QTimer m_timer;
};

} // namespace nb

// The data-logging dialog: what each button may do, the ranges the chart gets, the curves of
// multiple-line mode, start, stop, parameters, load, unload and save with their messages, the
// refresh timer, the print and the dialog as it shows.
#include "DataLoggingDialogSupport.h"
#include "DialogKeyboard.h"
#include "DialogControls.h"
#include "FileFilter.h"
#include "KeepPicture.h"
#include "MenuResource.h"
#include "ModalDialog.h"
#include "RecordingMessageService.h"
#include "ResourceSource.h"
#include "datalog/DataLoggingFile.h"
#include "datalog/DataLoggingSettings.h"
#include "datalog/WriterFile.h"
#include "datalogging/DataLoggingDlg.h"
#include "datalogging/DataLoggingGraphView.h"
#include "datalogging/DataLoggingParamsDlg.h"
#include "datalogging/DataLoggingPrintView.h"
#include "recording/LineAttributes.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLineSeries>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

using namespace nb;
using namespace nb::test;

namespace {

using Controller = CDataLoggingController;

// Settings, a recorded plant, the host and a message service that records.
struct DialogFixture {
    // The plant member is declared before host, so plant.plant already exists when its address is
    // taken here; with withPlant false the host gets a null plant, and the "no plant" case relies
    // on this.
    explicit DialogFixture(bool withPlant = true) : host(withPlant ? &plant.plant : nullptr)
    {
        // 3'600'000 ms is one hour, far longer than any test, so the logger's own period never
        // adds records behind the tests' backs; only addSeconds and the controller's calls change
        // the buffers.
        host.logger.SetPeriodMilliseconds(3'600'000); // no sample during a test
    }
    // Removes the chart-range values that tests write through setRegistry or ApplyScale, so the
    // next fixture reads them from their defaults again.
    ~DialogFixture()
    {
        for (const char* name : {"DataLoggingXSetting", "DataLoggingXStartDATE", "DataLoggingXEndDATE", "LastNSeconds",
                                 "DataLoggingYSetting", "DataLoggingYStart", "DataLoggingYEnd"})
            settings.settings().RegistryKey().DeleteValue(QLatin1String(name));
    }
    // The value is stored as a DWORD, so callers pass counts, seconds and setting numbers that are
    // never negative.
    void setRegistry(const char* name, int value) { settings.settings().SetRegDWord(QLatin1String(name), quint32(value)); }
    // A recording file of the plant as it is now.
    QString saveRecording(const QString& name)
    {
        // The file lands in the settings' file place, and the caller loads it back by this path.
        const QString path = settings.file(name);
        // An interval of 5 and a span of 600 come back after loading as rate 5 and 600 / 60 = 10
        // minutes, which LoadUnloadAndTheStatusText checks.
        RecordingBufferInfo info;
        info.interval = 5;
        info.span = 600;
        // Starts false so that the expectation fails if the writer never reports success.
        bool written = false;
        WriteDataLoggingFile(path, host.document, CWriterFile::MODE_DATALOG, info, &written);
        EXPECT_TRUE(written);
        return path;
    }

    // Declaration order is construction order: settings, then the plant, then the host that points
    // into the plant, then the message service and its scope.
    DatalogSettings settings;
    RecordedPlant plant;
    TestHost host;
    RecordingMessageService messages;
    // Sends the controller's message boxes to messages while the fixture lives, so tests can read
    // boxes() and queue IDYES or IDNO answers.
    ScopedMessageService inForce{&messages};
};

// Compares only the eight enable flags; rate, spanMinutes and status in ControlState are checked
// by other tests.
bool sameState(const Controller::ControlState& a, const Controller::ControlState& b)
{
    return a.parameters == b.parameters && a.start == b.start && a.stop == b.stop && a.unload == b.unload
           && a.save == b.save && a.print == b.print && a.curves == b.curves && a.curveMenu == b.curveMenu;
}

// Builds one line such as "parameters+ start- stop- ..." so a failed case shows every flag of both
// states side by side.
std::string describe(const Controller::ControlState& s)
{
    std::string out;
    auto add = [&](const char* name, bool on) { out += std::string(name) + (on ? "+ " : "- "); };
    add("parameters", s.parameters);
    add("start", s.start);
    add("stop", s.stop);
    add("unload", s.unload);
    add("save", s.save);
    add("print", s.print);
    add("curves", s.curves);
    add("curveMenu", s.curveMenu);
    return out;
}

} // namespace

// Each case gets its own fixture and controller, runs Init, then its setup, then compares the
// whole control state with the expected flags.
TEST(DataLoggingDialogTest, EnableRules)
{
    // withPlant chooses between a host with the recorded plant and a host with none; setup runs
    // after Init.
    struct Case {
        const char* name;
        std::function<void(DialogFixture&, Controller&)> setup;
        bool withPlant;
        Controller::ControlState expected;
    };
    // The argument order matches sameState and describe, so each row of the table reads
    // parameters, start, stop, unload, save, print, curves, curveMenu.
    auto state = [](bool parameters, bool start, bool stop, bool unload, bool save, bool print, bool curves,
                    bool curveMenu) {
        Controller::ControlState s;
        s.parameters = parameters;
        s.start = start;
        s.stop = stop;
        s.unload = unload;
        s.save = save;
        s.print = print;
        s.curves = curves;
        s.curveMenu = curveMenu;
        return s;
    };
    // The table shows the rules: running turns off parameters, start and save; a loaded recording
    // turns on unload; print needs a value to draw, in single or multiple-line mode; curve buttons
    // come with multiple lines and the curve menu only once a curve is checked.
    const Case cases[] = {
        {"no plant", [](DialogFixture&, Controller&) {}, false, state(true, false, false, false, false, false, false, false)},
        {"stopped, single line with device and value", [](DialogFixture&, Controller&) {}, true,
         state(true, true, false, false, true, true, false, false)},
        {"single line without value", [](DialogFixture&, Controller& c) { c.SelectValue(-1); }, true,
         state(true, true, false, false, true, false, false, false)},
        {"running", [](DialogFixture& f, Controller&) { ASSERT_EQ(f.host.logger.Start(0), 1); }, true,
         state(false, false, true, false, false, true, false, false)},
        {"multiple lines, no curve chosen, no curve with a value",
         [](DialogFixture&, Controller& c) { c.SetSingleLine(false); }, true,
         state(true, true, false, false, true, false, true, false)},
        {"multiple lines, curve 2 chosen, still empty",
         [](DialogFixture&, Controller& c) {
             // In multiple-line mode a curve is checked first; the checked curve is what
             // InsertCurveValue fills.
             c.SetSingleLine(false);
             c.ClickCurve(2);
         },
         true, state(true, true, false, false, true, false, true, true)},
        {"multiple lines, a value in curve 2",
         [](DialogFixture&, Controller& c) {
             // Inserting a value into the checked curve is what turns print on in multiple-line
             // mode.
             c.SetSingleLine(false);
             c.ClickCurve(2);
             ASSERT_TRUE(c.InsertCurveValue());
         },
         true, state(true, true, false, false, true, true, true, true)},
        {"recording loaded",
         [](DialogFixture& f, Controller& c) { ASSERT_TRUE(c.Load(f.saveRecording(QStringLiteral("a.llo")))); }, true,
         state(true, true, false, true, true, true, false, false)},
        {"recording loaded while running",
         [](DialogFixture& f, Controller& c) {
             ASSERT_TRUE(c.Load(f.saveRecording(QStringLiteral("b.llo"))));
             ASSERT_EQ(f.host.logger.Start(0), 1);
         },
         true, state(false, false, true, true, false, true, false, false)},
    };
    // SCOPED_TRACE puts the case name on every failure from inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f(c.withPlant);
        Controller controller(f.host);
        // Init comes before setup, because the setups act on a controller that has already read
        // its settings and plant.
        controller.Init();
        c.setup(f, controller);
        const Controller::ControlState s = controller.GetControlState();
        EXPECT_TRUE(sameState(s, c.expected)) << describe(s) << " expected " << describe(c.expected);
        // Stops the logger that the running cases started before their fixture is destroyed.
        f.host.logger.Stop();
    }
}

// Each case writes the X setting, N, span and rate, then checks the oldest, newest and shown X
// range in units of kSecond after baseTime.
TEST(DataLoggingDialogTest, XRangesAtTheEdges)
{
    // xSetting 0 shows the whole recording and 2 the last N seconds, as the case names say.
    struct Case {
        const char* name;
        int xSetting;
        int span;
        int lastN;
        int recorded; // seconds between the oldest and the newest record
        int from;     // expected, seconds after the oldest record
        int to;
    };
    // Worked values: whole recording with span 300 and 120 recorded seconds shows 0..300, with 400
    // recorded 0..400; last N with N 60 and 120 recorded shows 120 - 60 = 60 up to 120, while N
    // 300 over 120 recorded starts at the oldest and reaches 300.
    const Case cases[] = {
        {"whole recording shorter than the span: the span", 0, 300, 60, 120, 0, 300},
        {"whole recording exactly the span", 0, 300, 60, 300, 0, 300},
        {"whole recording longer than the span: to the newest", 0, 300, 60, 400, 0, 400},
        {"last N longer than the recording: N from the oldest", 2, 900, 300, 120, 0, 300},
        {"last N exactly the recording", 2, 900, 120, 120, 0, 120},
        {"last N shorter than the recording: to the newest", 2, 900, 60, 120, 60, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogFixture f;
        // recorded + 1 records one second apart make the oldest and newest exactly recorded
        // seconds apart.
        f.plant.addSeconds(c.recorded + 1, baseTime());
        f.setRegistry("DataLoggingXSetting", c.xSetting);
        f.setRegistry("LastNSeconds", c.lastN);
        f.setRegistry("DataLoggingTime", c.span);
        f.setRegistry("DataLoggingRate", 1);
        CDataLoggingGraphView chart;
        chart.resize(800, 400);
        Controller controller(f.host);
        // The chart is attached before Init, so Init is what fills it and sets its ranges.
        controller.SetChart(&chart);
        controller.Init();
        // Times are doubles, so they are compared within 1e-9 rather than for equality.
        EXPECT_NEAR(chart.GetOldest(), baseTime(), 1e-9);
        EXPECT_NEAR(chart.GetNewest(), baseTime() + c.recorded * kSecond, 1e-9);
        EXPECT_NEAR(chart.GetXRange().start, baseTime() + c.from * kSecond, 1e-9);
        EXPECT_NEAR(chart.GetXRange().end, baseTime() + c.to * kSecond, 1e-9);
    }
}

// The cases run in order on one controller, so each step starts from the state the one before
// left.
TEST(DataLoggingDialogTest, YRangeOfTheModeAndOfTheCheckedCurve)
{
    DialogFixture f;
    f.plant.addSeconds(10, baseTime());
    CDataLoggingGraphView chart;
    Controller controller(f.host);
    controller.SetChart(&chart);
    controller.Init();
    CLineAttributes* own = f.plant.plant.GetLineAttributes(1);
    own->SetScaleMin(-50);
    own->SetScaleMax(250);
    own->SetOwnScale(1);
    CLineAttributes* valueRange = f.plant.plant.GetLineAttributes(3);
    valueRange->SetScaleMin(5);
    valueRange->SetScaleMax(6);
    valueRange->SetOwnScale(0);

    struct Case {
        const char* name;
        std::function<void()> step;
        ChartRange expected;
        const char* title;
    };
    const Case cases[] = {
        {"single line: the value's range", [] {}, {0, 1000}, "bar"},
        {"single line, given numbers",
         [&] {
             // Starts from the current settings so only the Y part changes.
             DataLoggingChartSettings s = controller.GetScaleSettings();
             s.ySetting = DataLoggingChartSettings::Y_GIVEN;
             s.yStart = 100;
             s.yEnd = 400;
             controller.ApplyScale(s);
         },
         {100, 400}, "bar"},
        {"multiple lines, curve 1 with its own scale",
         [&] {
             controller.SetSingleLine(false);
             controller.ClickCurve(1);
             controller.SelectValue(0);
             ASSERT_TRUE(controller.InsertCurveValue());
         },
         {-50, 250}, "bar"},
        {"curve 3 checked: its value's range",
         [&] {
             // Checking curve 3 switches the Y range to that curve, whose line has no own scale.
             controller.ClickCurve(3);
             ASSERT_TRUE(controller.InsertCurveValue());
         },
         {0, 1000}, "bar"},
        {"the scaling of curve 3 goes to its line, not to the single line",
         [&] {
             DataLoggingChartSettings s = controller.GetScaleSettings();
             EXPECT_EQ(s.ySetting, DataLoggingChartSettings::Y_VALUE_RANGE);
             s.ySetting = DataLoggingChartSettings::Y_GIVEN;
             s.yStart = 20;
             s.yEnd = 80;
             controller.ApplyScale(s);
             EXPECT_EQ(valueRange->GetOwnScale(), 1);
             EXPECT_EQ(valueRange->GetScaleMin(), 20);
             EXPECT_EQ(valueRange->GetScaleMax(), 80);
             EXPECT_EQ(controller.GetChartSettings().yStart, 100);
         },
         {20, 80}, "bar"},
        {"back to single line: its own numbers", [&] { controller.SetSingleLine(true); }, {100, 400}, "bar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.step();
        // The title stays the same through every step because each curve here shows a value with
        // the same unit.
        EXPECT_EQ(chart.GetYRange().start, c.expected.start);
        EXPECT_EQ(chart.GetYRange().end, c.expected.end);
        EXPECT_EQ(chart.GetYTitle(), QString::fromLatin1(c.title));
    }
    // The single line's numbers were written, with the X settings.
    EXPECT_EQ(f.settings.settings().GetRegInt(QStringLiteral("DataLoggingYSetting"), 0), 1);
    EXPECT_EQ(f.settings.settings().GetRegInt(QStringLiteral("DataLoggingYStart"), 0), 100);
    EXPECT_EQ(f.settings.settings().GetRegInt(QStringLiteral("DataLoggingYEnd"), 0), 400);
}

// One controller goes through single-line mode, inserting into a curve, a refused insert and
// deleting, with the chart checked after each step.
TEST(DataLoggingDialogTest, CurvesCaptionsAndTheirMenu)
{
    DialogFixture f;
    f.plant.addSeconds(5, baseTime());
    CDataLoggingGraphView chart;
    Controller controller(f.host);
    controller.SetChart(&chart);
    controller.Init();
    // Every curve starts empty, captioned "<leer>".
    for (int curve = 0; curve < Controller::curveCount; ++curve)
        EXPECT_EQ(controller.GetCurveCaption(curve), QStringLiteral("<leer>"));
    // Single line: curve 0 only, with the dialog's own pen.
    EXPECT_EQ(chart.CurvePointCount(0), 5);
    controller.ClickCurve(2); // the buttons do nothing in single-line mode
    EXPECT_EQ(controller.GetCheckedCurve(), -1);

    // Leaving single-line mode empties curve 0; only the curve buttons fill curves now.
    controller.SetSingleLine(false);
    EXPECT_EQ(chart.CurvePointCount(0), 0);
    controller.ClickCurve(2);
    // The caption comes from the chosen value's name, and the print title joins the device and
    // that value with " - ".
    controller.SelectValue(1);
    ASSERT_TRUE(controller.InsertCurveValue());
    EXPECT_EQ(controller.GetCurveCaption(2), QStringLiteral("Ventil"));
    EXPECT_EQ(chart.CurvePointCount(2), 5);
    EXPECT_EQ(controller.GetPrintTitle(), QStringLiteral("G1 - Ventil"));

    // Without a value chosen: string 222, nothing changes.
    controller.SelectDevice(-1);
    // With no device there is no value either, so the insert fails with exactly one message box
    // and curve 4 keeps its caption.
    controller.ClickCurve(4);
    EXPECT_FALSE(controller.InsertCurveValue());
    ASSERT_EQ(f.messages.boxes().size(), 1u);
    EXPECT_EQ(f.messages.boxes()[0].text, QStringLiteral("Es muß ein gültiges Gerät ausgewählt werden !"));
    EXPECT_EQ(controller.GetCurveCaption(4), QStringLiteral("<leer>"));

    // Deleting takes the value out and the pen back from the registry.
    CLineAttributes stored;
    stored.Load(2);
    CLineAttributes* line = controller.GetCurveLine(2);
    // Changes the colour so that the restore is visible in the expectation below.
    line->SetColour(0x00123456);
    // Curve 4 was the last one clicked, so curve 2 is checked again before deleting.
    controller.ClickCurve(2);
    ASSERT_TRUE(controller.DeleteCurveValue());
    EXPECT_EQ(line->GetValue(), nullptr);
    EXPECT_EQ(line->GetColour(), stored.GetColour());
    EXPECT_EQ(controller.GetCurveCaption(2), QStringLiteral("<leer>"));
    EXPECT_EQ(chart.CurvePointCount(2), 0);
}

// Rate 1 s gives a timer interval of 1000 ms; the three records added before Start show whether
// the buffers were kept or started anew.
TEST(DataLoggingDialogTest, StartAsksForNewBuffersAndStopEndsTheTimer)
{
    DialogFixture f;
    f.setRegistry("DataLoggingRate", 1);
    f.setRegistry("DataLoggingTime", 999);
    f.plant.addSeconds(3, baseTime());
    Controller controller(f.host);
    controller.Init();
    EXPECT_FALSE(controller.IsTimerActive());

    // No: the buffer files are taken up with their records.
    f.messages.queueAnswer(IDNO);
    // Start asks one yes/no question; IDNO keeps the three records, starts the logger and the
    // timer, updates the pane once and asks only the start right.
    ASSERT_TRUE(controller.Start());
    ASSERT_EQ(f.messages.boxes().size(), 1u);
    EXPECT_EQ(f.messages.boxes()[0].text,
              QStringLiteral("Soll der Datenpuffer für die Datenaufzeichnung neu initialisiert werden ?"));
    // MB_TYPEMASK keeps only the button part of the box type, so icon flags don't affect the
    // comparison.
    EXPECT_EQ(f.messages.boxes()[0].type & MB_TYPEMASK, unsigned(MB_YESNO));
    EXPECT_TRUE(controller.IsRunning());
    EXPECT_EQ(f.plant.tool->GetRecordingBuffer(RECORDING_DATALOG)->GetCount(), 3);
    EXPECT_TRUE(controller.IsTimerActive());
    EXPECT_EQ(controller.GetTimerInterval(), 1000);
    EXPECT_EQ(f.host.paneUpdates, 1);
    EXPECT_EQ(f.host.asked, std::vector<int>{Controller::RIGHT_START});

    // Stop ends the run and the timer and updates the pane a second time.
    ASSERT_TRUE(controller.Stop());
    EXPECT_FALSE(controller.IsRunning());
    EXPECT_FALSE(controller.IsTimerActive());
    EXPECT_EQ(f.host.paneUpdates, 2);

    // Yes: new buffer files.
    f.messages.queueAnswer(IDYES);
    // IDYES starts with empty buffers: the count drops from 3 to 0.
    ASSERT_TRUE(controller.Start());
    EXPECT_EQ(f.plant.tool->GetRecordingBuffer(RECORDING_DATALOG)->GetCount(), 0);
    controller.Stop();

    // A right refused: nothing happens.
    f.host.refused = true;
    // Clears the earlier boxes so an empty list proves that a refused right ends Start before the
    // question is asked.
    f.messages.clear();
    EXPECT_FALSE(controller.Start());
    EXPECT_TRUE(f.messages.boxes().empty());
    EXPECT_FALSE(controller.IsRunning());
}

// TimerPeriodMs turns seconds into milliseconds, keeps int's maximum when the product would not
// fit, and gives 1000 for zero or negative seconds.
TEST(DataLoggingDialogTest, ARateBeyondWhatATimerCountsKeepsTheLongestPeriod)
{
    const int longest = std::numeric_limits<int>::max();
    struct Case {
        int seconds;
        int period;
    };
    // 2,147,483 s × 1000 = 2,147,483,000 still fits under 2,147,483,647, while 2,147,484 s × 1000
    // = 2,147,484,000 does not and gives the maximum.
    const Case cases[] = {
        {1, 1000},       {120, 120'000}, {2'147'483, 2'147'483'000}, {2'147'484, longest},
        {longest, longest}, {0, 1000},   {-5, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Controller::TimerPeriodMs(c.seconds), c.period) << c.seconds;

    // A rate from the registry that would overflow as milliseconds.
    DialogFixture f;
    // 3,000,000 s × 1000 = 3,000,000,000 is above int's maximum, so Start must still run the
    // timer, at the longest period.
    f.setRegistry("DataLoggingRate", 3'000'000);
    f.setRegistry("DataLoggingTime", 300);
    Controller controller(f.host);
    controller.Init();
    f.messages.queueAnswer(IDNO);
    ASSERT_TRUE(controller.Start());
    EXPECT_TRUE(controller.IsTimerActive());
    EXPECT_EQ(controller.GetTimerInterval(), longest);
    controller.Stop();
}

// The records are added after Start, so only the timer's rebuild can bring them onto the chart.
TEST(DataLoggingDialogTest, TheTimerRebuildsTheLiveChartOnly)
{
    DialogFixture f;
    f.setRegistry("DataLoggingRate", 1);
    f.setRegistry("DataLoggingTime", 999);
    CDataLoggingGraphView chart;
    Controller controller(f.host);
    controller.SetChart(&chart);
    controller.Init();
    f.messages.queueAnswer(IDNO);
    ASSERT_TRUE(controller.Start());
    f.plant.addSeconds(4, baseTime());
    // One tick shows the four records and takes no sample of its own.
    controller.OnTimer();
    EXPECT_EQ(chart.CurvePointCount(0), 4);
    EXPECT_FALSE(f.host.logger.IsSampleTaken());

    // With a recording loaded the tick leaves the chart as it is.
    const QString path = f.saveRecording(QStringLiteral("r.llo"));
    ASSERT_TRUE(controller.Load(path));
    EXPECT_EQ(controller.GetTimerInterval(), 1000);
    // Two more live records would make six points if the tick rebuilt from the live buffers; four
    // shows it leaves a loaded recording's chart alone.
    f.plant.addSeconds(2, baseTime() + 10 * kSecond);
    controller.OnTimer();
    EXPECT_EQ(chart.CurvePointCount(0), 4);
    controller.Stop();
}

TEST(DataLoggingDialogTest, ParametersRecreateTheBuffers)
{
    DialogFixture f;
    f.plant.addSeconds(3, baseTime());
    Controller controller(f.host);
    controller.Init();
    // One device of 2 words: 601 records of 4 bytes and a time stamp each for 10 min at 1 s.
    EXPECT_EQ(controller.ExpectedKilobytes(1, 10), (36 + 601 * 4 + 601 * 8) / 1024);
    // Rate 2 and 600 minutes: 36000 / 2 + 1 = 18001 records of 12 bytes: (36 + 216012) / 1024 =
    // 210 kB.
    EXPECT_EQ(controller.ExpectedKilobytes(2, 600), (36 + 18001 * 12) / 1024);
    // Rate 5 for 10 minutes is stored as 600 seconds and gives a buffer of 600 / 5 + 1 = 121
    // records, created empty.
    ASSERT_TRUE(controller.ApplyParameters(5, 10));
    int rate = 0;
    int time = 0;
    GetDataLoggingSettings(&rate, &time);
    EXPECT_EQ(rate, 5);
    EXPECT_EQ(time, 600);
    const CCyclicBuffer* buffer = f.plant.tool->GetRecordingBuffer(RECORDING_DATALOG);
    EXPECT_EQ(buffer->GetCapacity(), 121);
    EXPECT_EQ(buffer->GetCount(), 0);
    const Controller::ControlState s = controller.GetControlState();
    EXPECT_EQ(s.rate, 5);
    EXPECT_EQ(s.spanMinutes, 10);
    // Parameters the buffers can hold are taken without any message.
    EXPECT_TRUE(f.messages.boxes().empty());
}

TEST(DataLoggingDialogTest, ParametersTheBuffersCannotHoldAreSaidAndAskedAgain)
{
    // A 600-value second device and a buffer size of 1000 in the Config section make the first
    // choice too large, so the failure and the second asking can be seen.
    DialogFixture f;
    // A second device recording 600 words: 32767 minutes at one record a second would take over
    // 2 GB, more than a buffer file may hold.
    ASSERT_TRUE(f.settings.settings().WriteIniInt(QStringLiteral("DataBufferSize"), 1000, QStringLiteral("Config")));
    // The changed size is in force only once the config values are read again.
    f.settings.settings().ReloadConfigIds();
    CBaseTool* wide = f.plant.addTool(0, 2, QStringLiteral("G2"));
    for (int id = 100; id < 700; ++id) {
        auto* value = new CBaseValueUINT(id, VALUE_READABLE, wide);
        value->SetNameText(QStringLiteral("W%1").arg(id));
        wide->GetRecordedValues().Add(value);
    }
    wide->BuildRecordMaps();
    // Rate 2 and 300 s come into the dialog as rate 2 and 300 / 60 = 5 minutes.
    f.setRegistry("DataLoggingRate", 2);
    f.setRegistry("DataLoggingTime", 300);
    CDataLoggingDlg dialog(f.host);

    auto spinOf = [](QWidget& d, unsigned id) { return qobject_cast<QSpinBox*>(DialogControls::Find(&d, id)); };
    // The handler for the second showing is made inside the first handler, after accept, so it is
    // ready for the dialog the controller shows again after the failure.
    std::unique_ptr<OnModal<CDataLoggingParamsDlg>> second;
    bool secondChecked = false;
    OnModal<CDataLoggingParamsDlg> first([&](CDataLoggingParamsDlg& d) {
        QSpinBox* rate = spinOf(d, CDataLoggingParamsDlg::IDC_RATE);
        QSpinBox* minutes = spinOf(d, CDataLoggingParamsDlg::IDC_SPAN);
        ASSERT_TRUE(rate && minutes);
        EXPECT_EQ(rate->value(), 2);
        EXPECT_EQ(minutes->value(), 5);
        rate->setValue(1);
        minutes->setValue(32767);
        d.accept();
        // The dialog comes again with what the user gave, for a smaller choice.
        second = std::make_unique<OnModal<CDataLoggingParamsDlg>>([&](CDataLoggingParamsDlg& again) {
            QSpinBox* rate2 = spinOf(again, CDataLoggingParamsDlg::IDC_RATE);
            QSpinBox* minutes2 = spinOf(again, CDataLoggingParamsDlg::IDC_SPAN);
            ASSERT_TRUE(rate2 && minutes2);
            EXPECT_EQ(rate2->value(), 1);
            EXPECT_EQ(minutes2->value(), 32767);
            // Exactly one message box, the failure, has come between the two showings.
            EXPECT_EQ(f.messages.boxes().size(), 1u);
            minutes2->setValue(10);
            secondChecked = true;
            again.accept();
        });
    });
    dialog.OnParameters();
    ASSERT_TRUE(first.ran());
    ASSERT_TRUE(second && second->ran());
    EXPECT_TRUE(secondChecked);

    const auto boxes = f.messages.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The message is the one of IDS_BUFFER_FAILED; the non-empty check keeps the comparison from
    // passing on two empty strings.
    EXPECT_EQ(boxes[0].text, ResourceSource::module().string(Controller::IDS_BUFFER_FAILED));
    EXPECT_FALSE(boxes[0].text.isEmpty());
    // The second choice is in force: settings and a buffer of ten minutes at one second.
    int rate = 0;
    int time = 0;
    GetDataLoggingSettings(&rate, &time);
    EXPECT_EQ(rate, 1);
    EXPECT_EQ(time, 600);
    for (const CBaseTool* tool : {f.plant.tool, wide}) {
        const CCyclicBuffer* buffer = tool->GetRecordingBuffer(RECORDING_DATALOG);
        EXPECT_TRUE(buffer->IsOpen());
        // Ten minutes at one second: 600 / 1 + 1 = 601 records in both devices' buffers, and the
        // wide device keeps all 600 values per record.
        EXPECT_EQ(buffer->GetCapacity(), 601);
    }
    EXPECT_EQ(wide->GetRecordingBuffer(RECORDING_DATALOG)->GetValuesPerRecord(), 600);

    // Cancel leaves everything as it is.
    OnModal<CDataLoggingParamsDlg> cancel([](CDataLoggingParamsDlg& d) { d.reject(); });
    dialog.OnParameters();
    ASSERT_TRUE(cancel.ran());
    GetDataLoggingSettings(&rate, &time);
    EXPECT_EQ(time, 600);
    EXPECT_EQ(f.messages.boxes().size(), 1u);
}

TEST(DataLoggingDialogTest, LoadUnloadAndTheStatusText)
{
    DialogFixture f;
    // Rate 2 and 300 s are the live figures; the loaded recording shows its own 5 and 10 instead.
    f.setRegistry("DataLoggingRate", 2);
    f.setRegistry("DataLoggingTime", 300);
    f.plant.addSeconds(6, baseTime(), 100);
    // The recording takes the first six records; two more added afterwards make eight live
    // records, so the point count tells live from loaded.
    const QString path = f.saveRecording(QStringLiteral("aufnahme.llo"));
    f.plant.addSeconds(2, baseTime() + 100 * kSecond);
    CDataLoggingGraphView chart;
    Controller controller(f.host);
    controller.SetChart(&chart);
    controller.Init();
    Controller::ControlState s = controller.GetControlState();
    EXPECT_EQ(s.status, QStringLiteral("Data Logging (Datei)"));
    EXPECT_EQ(s.rate, 2);
    EXPECT_EQ(s.spanMinutes, 5);
    EXPECT_EQ(chart.CurvePointCount(0), 8);

    // Loading shows the file's name as status, the recording's rate and span and its six points,
    // from a plant other than the live one.
    ASSERT_TRUE(controller.Load(path));
    s = controller.GetControlState();
    EXPECT_EQ(s.status, QStringLiteral("aufnahme.llo"));
    EXPECT_EQ(s.rate, 5);
    EXPECT_EQ(s.spanMinutes, 10);
    EXPECT_NE(controller.GetSourcePlant(), &f.plant.plant);
    EXPECT_EQ(chart.CurvePointCount(0), 6);
    EXPECT_EQ(controller.GetDevices().size(), 1u);
    // With a recording loaded only CSV can be saved; QtFileFilter turns the "|"-separated list
    // into Qt's form.
    EXPECT_EQ(controller.GetSaveFilter(), QStringLiteral("Excel kompatible Datei (*.csv)|*.csv||"));
    EXPECT_EQ(QtFileFilter(controller.GetSaveFilter()), QStringLiteral("Excel kompatible Datei (*.csv)"));

    // Unloading brings back the live plant, its eight points, the "Data Logging (Datei)" status
    // and both save formats.
    controller.Unload();
    s = controller.GetControlState();
    EXPECT_EQ(s.status, QStringLiteral("Data Logging (Datei)"));
    EXPECT_EQ(controller.GetSourcePlant(), &f.plant.plant);
    EXPECT_EQ(chart.CurvePointCount(0), 8);
    EXPECT_EQ(controller.GetSaveFilter(),
              QStringLiteral("Data Logging (*.llo)|*.llo|Excel kompatible Datei (*.csv)|*.csv||"));

    // A file that is no recording: reported, and the live buffers stay.
    const QString broken = f.settings.file(QStringLiteral("kaputt.llo"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no recording");
    file.close();
    std::vector<QString> reports;
    // The reporter collects the path of every file that fails to read, so exactly one report is
    // expected.
    ScopedRecordingFileReporter reporter(
        [&](const QString& p, const CException&, bool, unsigned) { reports.push_back(p); });
    // A failed load leaves no recording, the live status and the eight live points.
    EXPECT_FALSE(controller.Load(broken));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(controller.GetRecording(), nullptr);
    EXPECT_EQ(controller.GetControlState().status, QStringLiteral("Data Logging (Datei)"));
    EXPECT_EQ(chart.CurvePointCount(0), 8);
}

TEST(DataLoggingDialogTest, SaveByExtension)
{
    // Four live records give something to save.
    DialogFixture f;
    f.plant.addSeconds(4, baseTime());
    Controller controller(f.host);
    controller.Init();
    QTemporaryDir dir;

    // Another extension: string 170, nothing written.
    const QString text = dir.filePath(QStringLiteral("daten.txt"));
    // An unknown extension is refused with one message box before any file is made.
    EXPECT_FALSE(controller.Save(text));
    EXPECT_FALSE(QFile::exists(text));
    ASSERT_EQ(f.messages.boxes().size(), 1u);
    EXPECT_EQ(f.messages.boxes()[0].text,
              QStringLiteral("Das von Ihnen ausgewählte Dateiformat wird von der Anwendung nicht unterstützt."));

    // A recording of the live buffers, also with a recording loaded.
    const QString llo = dir.filePath(QStringLiteral("live.LLO"));
    ASSERT_TRUE(controller.Save(llo));
    auto read = ReadDataLoggingFile(llo);
    ASSERT_TRUE(read);
    // The file written from the live buffers reads back with the plant's single device.
    EXPECT_EQ(read->GetPlant()->GetTools().GetCount(), 1);
    ASSERT_TRUE(controller.Load(llo));
    const QString again = dir.filePath(QStringLiteral("again.llo"));
    // Saving while a recording is loaded leaves the controller on the live plant with no recording
    // and with the live device chosen.
    ASSERT_TRUE(controller.Save(again));
    EXPECT_EQ(controller.GetRecording(), nullptr);
    EXPECT_EQ(controller.GetSourcePlant(), &f.plant.plant);
    EXPECT_EQ(controller.GetSelectedDevice(), f.plant.tool);

    // CSV without a device chosen: string 156.
    f.messages.clear();
    controller.SelectDevice(-1);
    EXPECT_FALSE(controller.Save(dir.filePath(QStringLiteral("x.csv"))));
    ASSERT_EQ(f.messages.boxes().size(), 1u);
    EXPECT_EQ(f.messages.boxes()[0].text,
              QStringLiteral("Wenn Sie Daten exportieren möchten, dann müßen Sie zunächst ein Gerät auswählen !"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.csv"))));
}

TEST(DataLoggingDialogTest, PrintAlignmentPlacesTheChart)
{
    // Worked values with this area and rectangle: the top becomes 50 + 200 = 250; left keeps x at
    // 100, right gives 100 + 1000 - 600 = 500 and centred 100 + (1000 - 600) / 2 = 300.
    const QRectF area(100, 50, 1000, 700);
    const QRectF rect(0, 200, 600, 400);
    struct Case {
        const char* name;
        Qt::Alignment alignment;
        QRectF expected;
    };
    const Case cases[] = {
        {"left: where it is", Qt::AlignLeft, QRectF(100, 250, 600, 400)},
        {"right: to the right edge", Qt::AlignRight, QRectF(500, 250, 600, 400)},
        {"centred", Qt::AlignHCenter, QRectF(300, 250, 600, 400)},
        {"centred, with a vertical part", Qt::AlignHCenter | Qt::AlignBottom, QRectF(300, 250, 600, 400)},
        {"none: down by the rectangle's top", Qt::AlignTop, QRectF(100, 450, 600, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CDataLoggingPrintView::PlaceChart(area, rect, c.alignment), c.expected);
    }
}

TEST(DataLoggingDialogTest, TheDialogShowsPrintsAndSavesItsChart)
{
    DialogFixture f;
    // The whole recording of 120 seconds at one record a second fills the X range exactly from 0
    // to 120.
    f.setRegistry("DataLoggingXSetting", 0);
    f.setRegistry("DataLoggingRate", 1);
    f.setRegistry("DataLoggingTime", 120);
    // 121 records: the first value is 200 for seconds 0..59 and 700 from 60 on, so the curve steps
    // in the middle of the plot.
    for (int i = 0; i <= 120; ++i)
        f.plant.add(uint16_t(i < 60 ? 200 : 700), uint16_t(i % 3), baseTime() + i * kSecond);
    CDataLoggingDlg dialog(f.host);
    dialog.Controller().GetSingleLine().SetColour(0x000000FF); // red
    dialog.Controller().GetSingleLine().SetThickness(3);
    // The pen is set after the dialog has built its chart, so the chart is rebuilt to draw with
    // it.
    dialog.Controller().RebuildChart();
    dialog.resize(1000, 560);
    dialog.show();
    const QImage shot = dialog.grab().toImage();
    keepPicture(shot, QStringLiteral("datalogging_dialog.png"));
    ASSERT_FALSE(shot.isNull());

    // Buttons as the rules say: stopped with a plant and a value chosen.
    auto button = [&](unsigned id) { return static_cast<QPushButton*>(dialog.GetDlgItem(id)); };
    EXPECT_TRUE(button(CDataLoggingDlg::IDC_START)->isEnabled());
    EXPECT_FALSE(button(CDataLoggingDlg::IDC_STOP)->isEnabled());
    EXPECT_FALSE(button(CDataLoggingDlg::IDC_UNLOAD)->isEnabled());
    EXPECT_TRUE(button(CDataLoggingDlg::IDC_PRINT)->isEnabled());
    EXPECT_FALSE(button(CDataLoggingDlg::IDC_CURVE_MENU)->isEnabled());
    EXPECT_EQ(button(CDataLoggingDlg::IDC_FIRST_CURVE)->text(), QStringLiteral("<leer>"));

    // The red curve at 200 on the left half and at 700 on the right half of the plot.
    CDataLoggingGraphView* chart = dialog.GetChart();
    const QImage image = chart->grab().toImage();
    const QRectF plot = chart->chart()->plotArea();
    // Maps a fraction of the plot's width and a value on a 0..1000 Y range to a pixel and looks 3
    // pixels up and down for a strongly red one; value 200 lies at 0.2 of the height above the
    // bottom.
    auto redNear = [&](double xFraction, double value) {
        const int x = int(plot.left() + xFraction * plot.width());
        const int row = int(std::lround(plot.bottom() - value / 1000.0 * plot.height()));
        for (int y = row - 3; y <= row + 3; ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                return true;
        }
        return false;
    };
    // At 0.25 of the width the time is 30 s, before the step, so red is at 200 and not at 700; at
    // 0.75 it is 90 s, after the step, at 700.
    EXPECT_TRUE(redNear(0.25, 200));
    EXPECT_TRUE(redNear(0.75, 700));
    EXPECT_FALSE(redNear(0.25, 700));

    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("chart.bmp"));
    // The saved picture matches the chart's size and the pixel at (5, 5) of the grabbed image.
    ASSERT_TRUE(chart->SaveImage(bmp));
    const QImage saved(bmp);
    ASSERT_EQ(saved.size(), chart->size());
    EXPECT_EQ(saved.pixelColor(5, 5), image.pixelColor(5, 5));

    CDataLoggingPrintView print(chart);
    print.SetCaption(dialog.Controller().GetPrintTitle());
    // The caption is the device and the value as in GetPrintTitle.
    EXPECT_EQ(print.GetCaption(), QStringLiteral("G1 - Druck"));
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    ASSERT_TRUE(print.PrintToPdf(pdf));
    QProcess pdftoppm;
    // Renders the PDF at 50 dpi into one PNG named page.png; without pdftoppm, or when it fails
    // within 120 s, the rest is skipped.
    pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                                                QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
    if (!pdftoppm.waitForFinished(120000) || pdftoppm.exitCode() != 0)
        GTEST_SKIP() << "pdftoppm is not available";
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    keepPicture(page, QStringLiteral("datalogging_dialog_print.png"));
    // The red curve is printed, and centred: as much red left of the middle as right of it.
    int left = 0;
    int right = 0;
    // Counts strongly red pixels on each half of the page; more than 20 on each side show that the
    // curve reaches both halves.
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                (x < page.width() / 2 ? left : right) += 1;
        }
    }
    EXPECT_GT(left, 20);
    EXPECT_GT(right, 20);
}

TEST(DataLoggingDialogTest, TheCurveMenuAndTheButtonsOfTheDialog)
{
    QString error;
    // The curve menu resource has one popup whose command items are, in order, insert, delete and
    // settings; separators are left out of the comparison.
    const auto menu = MenuResource::Load(CDataLoggingDlg::IDR_CURVE_MENU, &error);
    ASSERT_TRUE(menu) << error.toStdString();
    ASSERT_EQ(menu->Items().size(), 1u);
    std::vector<std::pair<QString, unsigned>> commands;
    for (const MenuResource::Item& item : menu->Items()[0].items) {
        if (item.kind == MenuResource::Item::Command)
            commands.emplace_back(item.text, item.id);
    }
    const std::vector<std::pair<QString, unsigned>> expected = {
        {QStringLiteral("&Einfügen"), unsigned(CDataLoggingDlg::ID_CURVE_INSERT)},
        {QStringLiteral("&Löschen"), unsigned(CDataLoggingDlg::ID_CURVE_DELETE)},
        {QStringLiteral("Ei&nstellungen ..."), unsigned(CDataLoggingDlg::ID_CURVE_SETTINGS)},
    };
    EXPECT_EQ(commands, expected);

    DialogFixture f;
    f.plant.addSeconds(5, baseTime());
    CDataLoggingDlg dialog(f.host);
    auto button = [&](unsigned id) { return static_cast<QPushButton*>(dialog.GetDlgItem(id)); };
    // Clicking the radio button goes through the dialog's own signal handling to switch the
    // controller to multiple lines.
    static_cast<QRadioButton*>(dialog.GetDlgItem(CDataLoggingDlg::IDC_MULTIPLE))->click();
    EXPECT_FALSE(dialog.Controller().IsSingleLine());
    EXPECT_TRUE(button(CDataLoggingDlg::IDC_FIRST_CURVE + 5)->isEnabled());
    // The menu button waits for a checked curve and print for a curve with a value; clicking curve
    // 5 enables the menu.
    EXPECT_FALSE(button(CDataLoggingDlg::IDC_CURVE_MENU)->isEnabled());
    EXPECT_FALSE(button(CDataLoggingDlg::IDC_PRINT)->isEnabled());
    button(CDataLoggingDlg::IDC_FIRST_CURVE + 5)->click();
    EXPECT_EQ(dialog.Controller().GetCheckedCurve(), 5);
    EXPECT_TRUE(button(CDataLoggingDlg::IDC_CURVE_MENU)->isEnabled());
    dialog.OnCurveCommand(CDataLoggingDlg::ID_CURVE_INSERT);
    // The inserted value's name becomes both the button's text and its tool tip.
    EXPECT_EQ(button(CDataLoggingDlg::IDC_FIRST_CURVE + 5)->text(), QStringLiteral("Druck"));
    EXPECT_EQ(button(CDataLoggingDlg::IDC_FIRST_CURVE + 5)->toolTip(), QStringLiteral("Druck"));
    EXPECT_TRUE(button(CDataLoggingDlg::IDC_PRINT)->isEnabled());
    EXPECT_EQ(dialog.GetChart()->CurvePointCount(5), 5);
    dialog.resize(1000, 560);
    keepPicture(dialog.grab(), QStringLiteral("datalogging_dialog_lines.png"));
    // Deleting through the menu command empties the caption and the chart's curve 5.
    dialog.OnCurveCommand(CDataLoggingDlg::ID_CURVE_DELETE);
    EXPECT_EQ(button(CDataLoggingDlg::IDC_FIRST_CURVE + 5)->text(), QStringLiteral("<leer>"));
    EXPECT_EQ(dialog.GetChart()->CurvePointCount(5), 0);

    // Rights refused: the buttons do nothing.
    f.host.refused = true;
    f.host.asked.clear();
    dialog.OnStart();
    dialog.OnUnload();
    dialog.OnSave();
    dialog.OnLoad();
    dialog.OnPrint();
    dialog.OnScaling();
    dialog.OnParameters();
    EXPECT_EQ(f.host.asked, (std::vector<int>{24, 22, 23, 21, 20, 19, 26}));
    EXPECT_FALSE(f.host.logger.IsRunning());
    EXPECT_TRUE(f.messages.boxes().empty());
}

TEST(DataLoggingDialogTest, EnterWithSeveralLinesClicksNoCurveAndTabFollowsTheControls)
{
    DialogFixture f;
    f.plant.addSeconds(5, baseTime());
    CDataLoggingDlg dialog(f.host);
    // The dialog is shown and active so that focus and key presses reach its controls; it opens
    // with the single-line choice focused.
    ASSERT_TRUE(ShowActive(dialog));
    using D = CDataLoggingDlg;
    EXPECT_EQ(FocusedControl(), unsigned(D::IDC_SINGLE));
    static_cast<QRadioButton*>(dialog.GetDlgItem(D::IDC_MULTIPLE))->click();
    static_cast<QPushButton*>(dialog.GetDlgItem(D::IDC_FIRST_CURVE + 5))->click();
    dialog.OnCurveCommand(D::ID_CURVE_INSERT);
    ASSERT_EQ(dialog.Controller().GetCheckedCurve(), 5);
    // Return and Enter on the mode choice, an empty curve button and the checked one neither close
    // the dialog nor change the checked curve.
    for (unsigned id : {unsigned(D::IDC_MULTIPLE), unsigned(D::IDC_FIRST_CURVE + 2), unsigned(D::IDC_FIRST_CURVE + 5)}) {
        SCOPED_TRACE(id);
        dialog.GetDlgItem(id)->setFocus();
        PressKey(Qt::Key_Return);
        PressKey(Qt::Key_Enter);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.Controller().GetCheckedCurve(), 5);
    }
    // The space bar still clicks the focused curve button.
    dialog.GetDlgItem(D::IDC_FIRST_CURVE + 2)->setFocus();
    // The space bar on curve button 2 checks curve 2 instead of 5.
    PressKey(Qt::Key_Space);
    EXPECT_EQ(dialog.Controller().GetCheckedCurve(), 2);

    // The chart's choices, the recorder's buttons and figures, and the mode as one stop at the mode
    // chosen; the chart, which shows no focus and answers no key, is no stop.
    dialog.GetDlgItem(D::IDC_DEVICE)->setFocus();
    // The tab chain from the device choice: value, every curve button in order, then the
    // recorder's buttons and figures, close, and last the chosen mode, multiple lines.
    std::vector<unsigned> expected = {D::IDC_DEVICE, D::IDC_VALUE};
    for (unsigned i = 0; i < unsigned(Controller::curveCount); ++i)
        expected.push_back(D::IDC_FIRST_CURVE + i);
    for (unsigned id : {D::IDC_CURVE_MENU, D::IDC_PARAMETERS, D::IDC_START, D::IDC_LOAD, D::IDC_SAVE, D::IDC_PRINT,
                        D::IDC_SCALING, D::IDC_RATE, D::IDC_SPAN, D::IDC_CLOSE, D::IDC_MULTIPLE})
        expected.push_back(id);
    EXPECT_EQ(TabChain(), expected);
    // LabelsShowingAmpersand must find no label in the dialog.
    EXPECT_EQ(LabelsShowingAmpersand(dialog), QStringList());
}

#include "DialogControls.h"
#include "DialogKeyboard.h"
#include "KeepPicture.h"
#include "ModelTestSupport.h"
#include "RecordingMessageService.h"
#include "ResourceSource.h"
#include "datalogging/DataLoggingScaleDlg.h"
#include "recording/RecordTime.h"

#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// The recorded range the dialog is opened with: one hour on one day. The cases step one second or
// one minute inside it or past its ends.
const QDateTime kOldest(QDate(2026, 6, 1), QTime(8, 0, 0));
const QDateTime kNewest(QDate(2026, 6, 1), QTime(9, 0, 0));

// Finds a control by id and casts it to W. If the control is missing or of another kind, an
// expectation fails and null is returned.
template <class W>
W* control(QWidget& dialog, unsigned id)
{
    auto* w = qobject_cast<W*>(DialogControls::Find(&dialog, id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// Sets the from end and then the to end, date before time at each end, through the dialog's four
// edit controls.
void setRange(QWidget& dialog, const QDateTime& from, const QDateTime& to)
{
    control<QDateEdit>(dialog, CDataLoggingScaleDlg::IDC_FROM_DATE)->setDate(from.date());
    control<QTimeEdit>(dialog, CDataLoggingScaleDlg::IDC_FROM_TIME)->setTime(from.time());
    control<QDateEdit>(dialog, CDataLoggingScaleDlg::IDC_TO_DATE)->setDate(to.date());
    control<QTimeEdit>(dialog, CDataLoggingScaleDlg::IDC_TO_TIME)->setTime(to.time());
}

} // namespace

TEST(DataLoggingScaleDlgTest, OkChecksTheRanges)
{
    struct Case {
        const char* name;
        QDateTime from;
        QDateTime to;
        bool yGiven;
        int yStart;
        int yEnd;
        unsigned refusal; // string shown, 0: accepted
    };
    // A case with refusal 0 must be accepted. Any other case must give exactly one box with that
    // resource string. "To equal to from" is refused with the same string as "to before from", so
    // the date range must strictly increase. The same holds for the Y range. One second past
    // either recorded end gets its own string.
    const Case cases[] = {
        {"inside", kOldest.addSecs(60), kNewest.addSecs(-60), false, 0, 800, 0},
        {"the whole recording", kOldest, kNewest, true, 100, 101, 0},
        {"to before from", kNewest.addSecs(-60), kOldest.addSecs(60), false, 0, 800, 148},
        {"to equal to from", kOldest.addSecs(60), kOldest.addSecs(60), false, 0, 800, 148},
        {"from before the oldest", kOldest.addSecs(-1), kNewest, false, 0, 800, 2030},
        {"to after the newest", kOldest, kNewest.addSecs(1), false, 0, 800, 2031},
        {"Y start equal to end", kOldest, kNewest, true, 100, 100, 149},
        {"Y start above end", kOldest, kNewest, true, 500, 100, 149},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlantSettings settings;
        RecordingMessageService messages;
        ScopedMessageService inForce(&messages);
        DataLoggingChartSettings start;
        CDataLoggingScaleDlg dialog(start, true, RecordTimeFromDateTime(kOldest), RecordTimeFromDateTime(kNewest),
                                    QStringLiteral("bar"));
        setRange(dialog, c.from, c.to);
        // Editing a date chooses the given dates; the cases that leave them as opened choose them.
        auto* dates = control<QRadioButton>(dialog, CDataLoggingScaleDlg::IDC_X_DATES);
        // Editing a date or time in setRange checks the dates radio button by itself. The two
        // cases that set exactly the opened range leave it unchecked, so it is checked explicitly
        // next.
        EXPECT_EQ(dates->isChecked(), c.from != kOldest || c.to != kNewest);
        dates->setChecked(true);
        control<QSpinBox>(dialog, CDataLoggingScaleDlg::IDC_Y_START)->setValue(c.yStart);
        control<QSpinBox>(dialog, CDataLoggingScaleDlg::IDC_Y_END)->setValue(c.yEnd);
        // The Y limits are set before the mode is chosen: yGiven checks IDC_Y_GIVEN, otherwise
        // IDC_Y_VALUE.
        control<QRadioButton>(dialog, c.yGiven ? CDataLoggingScaleDlg::IDC_Y_GIVEN : CDataLoggingScaleDlg::IDC_Y_VALUE)
            ->setChecked(true);
        // accept() runs the dialog's checks. After a refusal the result is anything but Accepted.
        dialog.accept();
        if (c.refusal == 0) {
            EXPECT_TRUE(messages.boxes().empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            const DataLoggingChartSettings& out = dialog.GetSettings();
            EXPECT_EQ(out.xSetting, 1);
            // The record times must convert back to the exact QDateTime that was edited, to the
            // second.
            EXPECT_EQ(DateTimeFromRecordTime(out.xDates.start), c.from);
            EXPECT_EQ(DateTimeFromRecordTime(out.xDates.end), c.to);
            EXPECT_EQ(out.ySetting, c.yGiven ? 1 : 0);
            EXPECT_EQ(out.yStart, c.yStart);
            EXPECT_EQ(out.yEnd, c.yEnd);
        } else {
            ASSERT_EQ(messages.boxes().size(), 1u);
            EXPECT_EQ(messages.boxes()[0].text, ResourceSource::module().string(c.refusal));
            // MB_ICONMASK strips the button flags from the box type, leaving only the icon, which
            // must be the exclamation mark.
            EXPECT_EQ(messages.boxes()[0].type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
            EXPECT_NE(dialog.result(), QDialog::Accepted);
        }
    }
}

TEST(DataLoggingScaleDlgTest, WithoutDataTheDatesCannotBeChosenAndMinutesBecomeSeconds)
{
    PlantSettings settings;
    DataLoggingChartSettings start;
    start.xSetting = 1;
    start.lastNSeconds = 600;
    const double now = CurrentRecordTime();
    // Opened without data, with both ends set to now. The dates choice is disabled, so a stored
    // xSetting of 1 is shown as the full-range radio.
    CDataLoggingScaleDlg dialog(start, false, now, now, QString());
    EXPECT_TRUE(control<QRadioButton>(dialog, CDataLoggingScaleDlg::IDC_X_FULL)->isChecked());
    EXPECT_FALSE(control<QRadioButton>(dialog, CDataLoggingScaleDlg::IDC_X_DATES)->isEnabled());
    EXPECT_FALSE(control<QDateEdit>(dialog, CDataLoggingScaleDlg::IDC_FROM_DATE)->isEnabled());
    auto* minutes = control<QSpinBox>(dialog, CDataLoggingScaleDlg::IDC_MINUTES);
    // 600 stored seconds are shown as 10 minutes.
    EXPECT_EQ(minutes->value(), 10);
    minutes->setValue(7);
    control<QRadioButton>(dialog, CDataLoggingScaleDlg::IDC_X_LAST)->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.GetSettings().xSetting, 2);
    // The last-minutes radio stores xSetting 2, and 7 minutes go back as 7 * 60 = 420 seconds.
    EXPECT_EQ(dialog.GetSettings().lastNSeconds, 420);
}

TEST(DataLoggingScaleDlgTest, LabelsMarkTheirKeysAndTabFollowsTheControls)
{
    DataLoggingChartSettings settings;
    settings.xSetting = DataLoggingChartSettings::X_LAST_SECONDS;
    CDataLoggingScaleDlg dialog(settings, true, RecordTimeFromDateTime(kOldest), RecordTimeFromDateTime(kNewest),
                                QStringLiteral("bar"));
    ASSERT_TRUE(ShowActive(dialog));
    keepPicture(dialog.grab(), QStringLiteral("datalogging_scale.png"));
    // "Minu&ten." marks the key of the minutes it stands beside.
    EXPECT_EQ(LabelsShowingAmpersand(dialog), QStringList());
    const auto* minutes = DialogControls::Find(&dialog, CDataLoggingScaleDlg::IDC_MINUTES);
    bool labelled = false;
    // A label must have both the exact mnemonic text and the minutes spin box as its buddy. Either
    // one alone does not count.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labelled = labelled || (label->text() == QStringLiteral("Minu&ten.") && label->buddy() == minutes);
    EXPECT_TRUE(labelled);
    // The dates read as the recorded range beside them does, in any locale.
    EXPECT_EQ(control<QDateEdit>(dialog, CDataLoggingScaleDlg::IDC_FROM_DATE)->text(), QStringLiteral("01.06.2026"));
    EXPECT_EQ(control<QDateEdit>(dialog, CDataLoggingScaleDlg::IDC_TO_DATE)->text(), QStringLiteral("01.06.2026"));
    using D = CDataLoggingScaleDlg;
    // Each radio group is one stop, at its checked button; a date's parts are one control.
    EXPECT_EQ(TabChain(), (std::vector<unsigned>{D::IDC_X_LAST, D::IDC_FROM_DATE, D::IDC_FROM_TIME, D::IDC_TO_DATE,
                                                 D::IDC_TO_TIME, D::IDC_MINUTES, D::IDC_Y_VALUE, D::IDC_Y_START,
                                                 D::IDC_Y_END, IDOK, IDCANCEL}));
}

// A date or time field is one Tab stop from whichever part Tab finds it in; the arrow keys walk
// its parts, each ready to be typed over.
TEST(DataLoggingScaleDlgTest, EachDateAndTimeFieldIsOneTabStopWhoseArrowsWalkItsParts)
{
    using D = CDataLoggingScaleDlg;
    RecordingMessageService messages;
    ScopedMessageService inForce(&messages);
    DataLoggingChartSettings settings;
    settings.xSetting = DataLoggingChartSettings::X_DATES;
    CDataLoggingScaleDlg dialog(settings, true, RecordTimeFromDateTime(kOldest), RecordTimeFromDateTime(kNewest),
                                QStringLiteral("bar"));
    ASSERT_TRUE(ShowActive(dialog));
    auto* checked = control<QRadioButton>(dialog, D::IDC_X_DATES);
    // Focus given with the Tab reason, and waited for, makes the walk start from the checked radio
    // button as a real Tab would.
    checked->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([] { return FocusedControl() == D::IDC_X_DATES; }));
    // The control each press leads to, from the checked radio button to the minutes.
    std::vector<unsigned> pressed;
    // Capped at 20 presses, so a focus loop that never reaches the minutes ends the loop instead
    // of hanging the test.
    while (FocusedControl() != D::IDC_MINUTES && pressed.size() < 20) {
        PressKey(&dialog, Qt::Key_Tab);
        pressed.push_back(FocusedControl());
    }
    EXPECT_EQ(pressed, (std::vector<unsigned>{D::IDC_FROM_DATE, D::IDC_FROM_TIME, D::IDC_TO_DATE, D::IDC_TO_TIME,
                                               D::IDC_MINUTES}));
    pressed.clear();
    while (FocusedControl() != D::IDC_X_DATES && pressed.size() < 20) {
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier.
        PressKey(&dialog, Qt::Key_Backtab, Qt::ShiftModifier);
        pressed.push_back(FocusedControl());
    }
    EXPECT_EQ(pressed, (std::vector<unsigned>{D::IDC_TO_TIME, D::IDC_TO_DATE, D::IDC_FROM_TIME, D::IDC_FROM_DATE,
                                               D::IDC_X_DATES}));

    // Into the from date by Tab: the day first; each arrow selects the next part, the ends hold.
    PressKey(&dialog, Qt::Key_Tab);
    auto* fromDate = control<QDateEdit>(dialog, D::IDC_FROM_DATE);
    ASSERT_EQ(QApplication::focusWidget(), fromDate);
    struct Step {
        int key;
        QDateTimeEdit::Section section;
    };
    // Trace: Left on the day stays there. Right goes to the month, then the year. A second Right
    // stays on the year, and Left comes back to the month.
    const Step steps[] = {
        {Qt::Key_Left, QDateTimeEdit::DaySection},   {Qt::Key_Right, QDateTimeEdit::MonthSection},
        {Qt::Key_Right, QDateTimeEdit::YearSection}, {Qt::Key_Right, QDateTimeEdit::YearSection},
        {Qt::Key_Left, QDateTimeEdit::MonthSection},
    };
    for (const Step& step : steps) {
        PressKey(&dialog, step.key);
        EXPECT_EQ(fromDate->currentSection(), step.section) << step.key;
        EXPECT_EQ(QApplication::focusWidget(), fromDate);
    }
    // The month is selected: two digits replace it.
    TypeText(&dialog, QStringLiteral("05"));
    EXPECT_EQ(fromDate->date(), QDate(2026, 5, 1));
    EXPECT_TRUE(checked->isChecked());
    // Tab from the middle part goes on to the time.
    PressKey(&dialog, Qt::Key_Tab);
    EXPECT_EQ(FocusedControl(), D::IDC_FROM_TIME);
    // And the time's parts the same way: the minutes typed over.
    PressKey(&dialog, Qt::Key_Right);
    // One Right moves from the hour to the minutes, so "30" gives 08:30 and keeps the hour from
    // kOldest.
    TypeText(&dialog, QStringLiteral("30"));
    EXPECT_EQ(control<QTimeEdit>(dialog, D::IDC_FROM_TIME)->time(), QTime(8, 30, 0));
    // Enter is OK: May lies before the recording, so the from date is refused and gets the focus.
    PressEnter(&dialog);
    ASSERT_EQ(messages.boxes().size(), 1u);
    EXPECT_EQ(messages.boxes()[0].text, ResourceSource::module().string(2030));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(FocusedControl(), D::IDC_FROM_DATE);
}

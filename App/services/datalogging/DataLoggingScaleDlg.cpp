/*
 * Builds the scaling dialog on a copy of the caller's settings and shows them: the X mode (whole
 * recording, given dates, last N minutes) and the Y mode (value range or given numbers). Dates
 * travel between record stamps and the date and time edits through the RecordTime conversions.
 * Editing a date, time or Y number checks the radio button it belongs to. OK checks the chosen
 * ranges; a failed check shows a resource message, focuses the field at fault and keeps the dialog
 * open. Only when every check passes are the edits written into the copy, which the caller then
 * reads with GetSettings.
 */
#include "datalogging/DataLoggingScaleDlg.h"

#include "DateTimeField.h"
#include "DialogControls.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "TabOrder.h"
#include "recording/RecordTime.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace nb {

namespace {

// Resource string ids of the messages Refuse shows.
constexpr unsigned xRangeWrongText = 148;
constexpr unsigned yRangeWrongText = 149;
constexpr unsigned leftOutsideText = 2030;
constexpr unsigned rightOutsideText = 2031;
// Stamps are compared to the second the edits show.
constexpr double halfSecond = 0.5 / 86400.0;

// Sets the control id and hands the widget back, so that creating a widget and registering its id
// fit in one expression.
template <class W>
W* withId(W* widget, unsigned id)
{
    DialogControls::SetControlId(widget, id);
    return widget;
}

// When the stamp does not convert to a valid time, the current time is used, so the edits always
// receive a usable value.
QDateTime timeOf(double stamp)
{
    QDateTime time = DateTimeFromRecordTime(stamp);
    return time.isValid() ? time : QDateTime::currentDateTime();
}

} // namespace

CDataLoggingScaleDlg::CDataLoggingScaleDlg(const DataLoggingChartSettings& settings, bool hasData, double oldest,
                                           double newest, const QString& unit, QWidget* parent)
    : CBaseDialog(IDD, parent)
    , m_settings(settings)
    , m_oldest(oldest)
    , m_newest(newest)
{
    setWindowTitle(QStringLiteral("Datenaufzeichnung - Skalierung"));
    // Without data the dates choice is disabled further down, so a stored dates setting starts as
    // the whole recording instead.
    if (!hasData && m_settings.xSetting == DataLoggingChartSettings::X_DATES)
        m_settings.xSetting = DataLoggingChartSettings::X_FULL;
    auto* layout = new QVBoxLayout(this);

    auto* xBox = new QGroupBox(QStringLiteral("X-Achse"), this);
    auto* x = new QGridLayout(xBox);
    m_xFull = withId(new QRadioButton(QStringLiteral("Vo&llständiger Aufzeichnungszeitraum"), xBox), IDC_X_FULL);
    m_xDates = withId(new QRadioButton(QStringLiteral("&Individuelle Einstellung"), xBox), IDC_X_DATES);
    m_xLast = withId(new QRadioButton(QStringLiteral("Anzeige &der letzten"), xBox), IDC_X_LAST);
    // The stored dates fill the edits only when there is data and they form a range with its end
    // after its start; otherwise the edits show the recorded range from oldest to newest.
    const QDateTime from = timeOf(hasData && m_settings.xDates.end > m_settings.xDates.start ? m_settings.xDates.start : oldest);
    const QDateTime to = timeOf(hasData && m_settings.xDates.end > m_settings.xDates.start ? m_settings.xDates.end : newest);
    // Each field one Tab stop; the arrow keys walk its parts.
    m_fromDate = withId(new CDateTimeField<QDateEdit>(from.date(), xBox), IDC_FROM_DATE);
    m_fromTime = withId(new CDateTimeField<QTimeEdit>(from.time(), xBox), IDC_FROM_TIME);
    m_toDate = withId(new CDateTimeField<QDateEdit>(to.date(), xBox), IDC_TO_DATE);
    m_toTime = withId(new CDateTimeField<QTimeEdit>(to.time(), xBox), IDC_TO_TIME);
    // As the recorded range below them shows dates, whatever the system's locale.
    for (QDateEdit* edit : {m_fromDate, m_toDate})
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    for (QTimeEdit* edit : {m_fromTime, m_toTime})
        edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_minutes = withId(new QSpinBox(xBox), IDC_MINUTES);
    m_minutes->setRange(1, 32767);
    // N is stored in seconds and shown in whole minutes, rounded down and at least 1: 150 s shows
    // as 2, 30 s as 1.
    m_minutes->setValue(std::clamp(m_settings.lastNSeconds / 60, 1, 32767));
    auto* recorded = withId(new QLabel(DataLoggingChartSettings::FormatDate(oldest) + QStringLiteral(" ... ")
                                           + DataLoggingChartSettings::FormatDate(newest),
                                       xBox),
                            IDC_RECORDED);
    x->addWidget(m_xFull, 0, 0, 1, 3);
    x->addWidget(m_xDates, 1, 0, 1, 3);
    x->addWidget(new QLabel(QStringLiteral("von:"), xBox), 2, 0);
    x->addWidget(m_fromDate, 2, 1);
    x->addWidget(m_fromTime, 2, 2);
    x->addWidget(new QLabel(QStringLiteral("bis:"), xBox), 3, 0);
    x->addWidget(m_toDate, 3, 1);
    x->addWidget(m_toTime, 3, 2);
    x->addWidget(m_xLast, 4, 0);
    x->addWidget(m_minutes, 4, 1);
    auto* minutesLabel = new QLabel(QStringLiteral("Minu&ten."), xBox);
    minutesLabel->setBuddy(m_minutes);
    x->addWidget(minutesLabel, 4, 2);
    x->addWidget(recorded, 5, 0, 1, 3);
    layout->addWidget(xBox);

    auto* yBox = new QGroupBox(QStringLiteral("Y-Achse"), this);
    auto* y = new QGridLayout(yBox);
    m_yValue = withId(new QRadioButton(QStringLiteral("Vollständiger &Wertebereich"), yBox), IDC_Y_VALUE);
    m_yGiven = withId(new QRadioButton(QStringLiteral("Individuelle &Einstellung"), yBox), IDC_Y_GIVEN);
    m_yStart = withId(new QSpinBox(yBox), IDC_Y_START);
    m_yStart->setRange(-10000, 32767);
    // The start may go negative down to -10000; the end is at least 1.
    m_yStart->setValue(std::clamp(m_settings.yStart, -10000, 32767));
    m_yEnd = withId(new QSpinBox(yBox), IDC_Y_END);
    m_yEnd->setRange(1, 32767);
    m_yEnd->setValue(std::clamp(m_settings.yEnd, 1, 32767));
    y->addWidget(m_yValue, 0, 0, 1, 3);
    y->addWidget(m_yGiven, 1, 0, 1, 3);
    y->addWidget(m_yStart, 2, 0);
    y->addWidget(withId(new QLabel(unit, yBox), IDC_UNIT_START), 2, 1);
    y->addWidget(m_yEnd, 3, 0);
    y->addWidget(withId(new QLabel(unit, yBox), IDC_UNIT_END), 3, 1);
    layout->addWidget(yBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    DialogControls::SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    DialogControls::SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDataLoggingScaleDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDataLoggingScaleDlg::reject);
    layout->addWidget(buttons);

    (m_settings.xSetting == DataLoggingChartSettings::X_FULL    ? m_xFull
     : m_settings.xSetting == DataLoggingChartSettings::X_DATES ? m_xDates
                                                               : m_xLast)
        ->setChecked(true);
    (m_settings.ySetting == DataLoggingChartSettings::Y_GIVEN ? m_yGiven : m_yValue)->setChecked(true);
    // Without data the given-dates choice and its four edits cannot be used.
    for (QWidget* w : {static_cast<QWidget*>(m_xDates), static_cast<QWidget*>(m_fromDate),
                       static_cast<QWidget*>(m_fromTime), static_cast<QWidget*>(m_toDate),
                       static_cast<QWidget*>(m_toTime)})
        w->setEnabled(hasData);

    // Runs after the radios are checked, so it works with the choice as shown.
    TabOrder::ToCheckedRadio({m_xFull, m_xDates, m_xLast});
    TabOrder::ToCheckedRadio({m_yValue, m_yGiven});

    // Editing a part of a range chooses that range.
    for (QDateEdit* edit : {m_fromDate, m_toDate})
        connect(edit, &QDateEdit::dateChanged, m_xDates, [this] { m_xDates->setChecked(true); });
    // These connections are made after every edit has its initial value, so filling the dialog
    // does not switch the choice.
    for (QTimeEdit* edit : {m_fromTime, m_toTime})
        connect(edit, &QTimeEdit::timeChanged, m_xDates, [this] { m_xDates->setChecked(true); });
    for (QSpinBox* edit : {m_yStart, m_yEnd})
        connect(edit, &QSpinBox::valueChanged, m_yGiven, [this] { m_yGiven->setChecked(true); });
}

// The date and time edits are joined into one local time and turned into a record stamp.
double CDataLoggingScaleDlg::FromStamp() const
{
    return RecordTimeFromDateTime(QDateTime(m_fromDate->date(), m_fromTime->time()));
}

double CDataLoggingScaleDlg::ToStamp() const
{
    return RecordTimeFromDateTime(QDateTime(m_toDate->date(), m_toTime->time()));
}

// Always returns false; accept does not use the result and simply returns after calling it, which
// keeps the dialog open.
bool CDataLoggingScaleDlg::Refuse(unsigned textId, QWidget* focus)
{
    MessageService::instance().messageBox(ResourceSource::module().string(textId),
                                          QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION);
    focus->setFocus();
    return false;
}

void CDataLoggingScaleDlg::accept()
{
    // Read in every mode but used only when the given dates are chosen.
    const double from = FromStamp();
    const double to = ToStamp();
    if (m_xDates->isChecked()) {
        // Equal times are refused too: the range must have its end after its start.
        if (!(to > from)) {
            Refuse(xRangeWrongText, m_toDate);
            return;
        }
        // The edits show whole seconds; the recorded times may hold a fraction.
        if (from < m_oldest - halfSecond) {
            // Reached when From lies more than half a second before the oldest record: with the
            // oldest at 10:00:00.4, a From of 10:00:00 passes, while 09:59:59 is refused.
            Refuse(leftOutsideText, m_fromDate);
            return;
        }
        // Likewise at the newest end: with the newest at 12:00:00.3, a To of 12:00:00 passes and
        // 12:00:01 is refused.
        if (to > m_newest + halfSecond) {
            Refuse(rightOutsideText, m_toDate);
            return;
        }
    }
    // Only checked in the given mode; an equal start and end is refused as well.
    if (m_yGiven->isChecked() && !(m_yStart->value() < m_yEnd->value())) {
        Refuse(yRangeWrongText, m_yStart);
        return;
    }
    // When neither of the first two is checked, the last-N-minutes choice applies.
    m_settings.xSetting = m_xFull->isChecked()    ? DataLoggingChartSettings::X_FULL
                          : m_xDates->isChecked() ? DataLoggingChartSettings::X_DATES
                                                  : DataLoggingChartSettings::X_LAST_SECONDS;
    // In the other modes the stored dates stay unchanged.
    if (m_settings.xSetting == DataLoggingChartSettings::X_DATES)
        m_settings.xDates = {from, to};
    // N is written in every mode, in seconds: 5 minutes gives 300.
    m_settings.lastNSeconds = m_minutes->value() * 60;
    m_settings.ySetting = m_yGiven->isChecked() ? DataLoggingChartSettings::Y_GIVEN
                                                : DataLoggingChartSettings::Y_VALUE_RANGE;
    // The Y numbers are kept even in the value-range mode, so they are still there the next time
    // the dialog opens.
    m_settings.yStart = m_yStart->value();
    m_settings.yEnd = m_yEnd->value();
    // Reached only when every check above has passed.
    CBaseDialog::accept();
}

} // namespace nb

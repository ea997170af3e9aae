#include "DataExchangeHelpers.h"

#include "DataExchange.h"
#include "DateTimeText.h"
#include "DialogControls.h"
#include "DialogDataExchange.h"
#include "ResourceSource.h"
#include "SafeFormat.h"

#include <QComboBox>
#include <QDateTime>
#include <QWidget>

#include <cmath>

namespace nb {

namespace {

// An edit's text as a 64-character buffer holds it.
constexpr qsizetype kTimeTextMax = 63;

const QDate kOleEpoch(1899, 12, 30);
constexpr int kSecondsPerDay = 86400;

QDateTime localTime(time_t value)
{
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(value));
}

QDateTime fromOleDate(double ole)
{
    if (!std::isfinite(ole) || std::abs(ole) > 3000000.0)
        return QDateTime();
    // The whole days count from the epoch; the fraction is the time of day on either side.
    const double whole = std::trunc(ole);
    int seconds = int(std::lround(std::abs(ole - whole) * kSecondsPerDay));
    if (seconds >= kSecondsPerDay)
        seconds = kSecondsPerDay - 1;
    return QDateTime(kOleEpoch.addDays(qint64(whole)), QTime(0, 0).addSecs(seconds));
}

double toOleDate(const QDate& date, const QTime& time)
{
    const double days = double(kOleEpoch.daysTo(date));
    const double fraction = double(QTime(0, 0).secsTo(time)) / kSecondsPerDay;
    return days >= 0 ? days + fraction : days - fraction;
}

void refuseDate(CDataExchange* pDX)
{
    CDataExchange::ShowPromptId(IDS_DDX_INVALID_DATE);
    pDX->Fail();
}

QString editText(QWidget* control)
{
    return CDataExchange::ControlText(control).left(kTimeTextMax);
}

uint32_t itemData32(const QComboBox* combo, int index)
{
    const QVariant data = combo->itemData(index, Qt::UserRole);
    return data.isValid() ? static_cast<uint32_t>(data.toLongLong()) : 0u;
}

template <class T>
void exchangeItemData(CDataExchange* pDX, unsigned id, T& value, bool showMessage)
{
    auto* combo = qobject_cast<QComboBox*>(pDX->PrepareCtrl(id));
    if (!combo) {
        qWarning("data exchange: control %u is no combo box", id);
        pDX->Fail();
    }
    if (pDX->m_bSaveAndValidate) {
        const int selected = combo->currentIndex();
        if (selected >= 0)
            value = static_cast<T>(itemData32(combo, selected));
        return;
    }
    const uint32_t wanted = static_cast<uint32_t>(value);
    for (int i = 0; i < combo->count(); ++i) {
        if (itemData32(combo, i) == wanted) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    if (showMessage)
        CDataExchange::ShowPromptId(IDS_DDX_ITEM_NOT_FOUND);
    pDX->Fail();
}

} // namespace

void DDX_TextWord(CDataExchange* pDX, unsigned id, uint16_t& value)
{
    uint64_t wide = value;
    DDX_TextUnsigned(pDX, id, wide, 0xFFFF);
    value = static_cast<uint16_t>(wide);
}

void DDX_EditTime(CDataExchange* pDX, unsigned id, time_t& value, int kind, bool enable)
{
    QWidget* control = pDX->PrepareEditCtrl(id);
    control->setEnabled(enable);
    const QDateTime current = localTime(value);
    if (!pDX->m_bSaveAndValidate) {
        CDataExchange::SetControlText(control, FormatTimeText(current.time(), kind));
        return;
    }
    const std::optional<QTime> time = ParseTimeText(editText(control), kind);
    if (!time)
        refuseDate(pDX);
    const QDateTime result(current.date(), *time);
    if (!result.isValid())
        refuseDate(pDX);
    value = static_cast<time_t>(result.toSecsSinceEpoch());
}

void DDX_EditDate(CDataExchange* pDX, unsigned id, time_t& value, bool enable)
{
    QWidget* control = pDX->PrepareEditCtrl(id);
    control->setEnabled(enable);
    const QDateTime current = localTime(value);
    if (!pDX->m_bSaveAndValidate) {
        CDataExchange::SetControlText(control, FormatDateText(current.date()));
        return;
    }
    const std::optional<QDate> date = ParseDateText(editText(control));
    if (!date)
        refuseDate(pDX);
    const QDateTime result(*date, current.time());
    if (!result.isValid())
        refuseDate(pDX);
    value = static_cast<time_t>(result.toSecsSinceEpoch());
}

void DDX_DateAndTime(CDataExchange* pDX, unsigned dateId, unsigned timeId, double& oleDate, int kind)
{
    if (!pDX->m_bSaveAndValidate) {
        const QDateTime current = fromOleDate(oleDate);
        QWidget* dateEdit = pDX->PrepareEditCtrl(dateId);
        dateEdit->setEnabled(true);
        CDataExchange::SetControlText(dateEdit, current.isValid() ? FormatDateText(current.date()) : QString());
        QWidget* timeEdit = pDX->PrepareEditCtrl(timeId);
        timeEdit->setEnabled(true);
        CDataExchange::SetControlText(timeEdit, current.isValid() ? FormatTimeText(current.time(), kind) : QString());
        return;
    }
    QWidget* dateEdit = pDX->PrepareEditCtrl(dateId);
    dateEdit->setEnabled(true);
    const std::optional<QDate> date = ParseDateText(editText(dateEdit));
    if (!date)
        refuseDate(pDX);
    QWidget* timeEdit = pDX->PrepareEditCtrl(timeId);
    timeEdit->setEnabled(true);
    const std::optional<QTime> time = ParseTimeText(editText(timeEdit), kind);
    if (!time)
        refuseDate(pDX);
    oleDate = toOleDate(*date, *time);
}

void DDX_CBItemData(CDataExchange* pDX, unsigned id, int32_t& value, bool showMessage)
{
    exchangeItemData(pDX, id, value, showMessage);
}

void DDX_CBItemDataDword(CDataExchange* pDX, unsigned id, uint32_t& value, bool showMessage)
{
    exchangeItemData(pDX, id, value, showMessage);
}

void DDV_MinMaxWord(CDataExchange* pDX, uint16_t value, uint16_t minVal, uint16_t maxVal)
{
    DDV_MinMaxUInt(pDX, value, minVal, maxVal);
}

void DDV_MinLength(CDataExchange* pDX, const QString& value, int minLength)
{
    if (!pDX->m_bSaveAndValidate || value.size() >= minLength)
        return;
    CDataExchange::ShowPrompt(FormatTextArgs(LoadResString(IDS_DDX_TEXT_TOO_SHORT), {QString::number(minLength)}));
    pDX->Fail();
}

int AddComboItem(QComboBox* combo, const QString& text, int64_t itemData)
{
    int at = combo->count();
    if (combo->insertPolicy() == QComboBox::InsertAlphabetically) {
        // After the items that sort before or equal to it, as a sorted list box inserts.
        at = 0;
        while (at < combo->count() && combo->itemText(at).compare(text, Qt::CaseInsensitive) <= 0)
            ++at;
    }
    combo->insertItem(at, text, QVariant::fromValue<qlonglong>(itemData));
    return at;
}

int FillComboFromStringTable(QWidget* dialog, unsigned comboId, std::span<const ComboStringEntry> table)
{
    auto* combo = qobject_cast<QComboBox*>(DialogControls::Find(dialog, comboId));
    if (!combo)
        return 0;
    combo->clear();
    for (const ComboStringEntry& entry : table)
        AddComboItem(combo, LoadResString(entry.stringId), entry.itemData);
    // A freshly filled combo box has no selection until the exchange makes one.
    combo->setCurrentIndex(-1);
    return 1;
}

int FillComboFromStringTable(QWidget* dialog, unsigned comboId, const ComboStringEntry* table, int count)
{
    if (!table || count <= 0)
        return FillComboFromStringTable(dialog, comboId, std::span<const ComboStringEntry>());
    return FillComboFromStringTable(dialog, comboId, std::span<const ComboStringEntry>(table, size_t(count)));
}

} // namespace nb

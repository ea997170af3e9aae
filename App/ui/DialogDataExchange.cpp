#include "DialogDataExchange.h"

#include "DataExchange.h"
#include "Numbers.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace nb {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The text without the blanks and tabs around it; nullopt when anything but digits (after an
// optional sign) is left.
std::optional<QStringView> numberBody(QStringView text, bool allowMinus)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    const QStringView body = text.mid(b, e - b);
    qsizetype i = 0;
    if (i < body.size() && (body[i] == u'+' || (allowMinus && body[i] == u'-')))
        ++i;
    if (i == body.size())
        return std::nullopt;
    for (; i < body.size(); ++i)
        if (body[i] < u'0' || body[i] > u'9')
            return std::nullopt;
    return body;
}

// A signed decimal integer; nullopt when it does not read or lies outside [minVal, maxVal]
// (then rangeError is set).
std::optional<int64_t> readSigned(const QString& text, int64_t minVal, int64_t maxVal, bool& rangeError)
{
    rangeError = false;
    const auto body = numberBody(text, true);
    if (!body)
        return std::nullopt;
    const std::optional<int64_t> v = Numbers::parseInt(*body);
    if (!v || *v < minVal || *v > maxVal) {
        rangeError = true;
        return std::nullopt;
    }
    return v;
}

std::optional<uint64_t> readUnsigned(const QString& text, uint64_t maxVal, bool& rangeError)
{
    rangeError = false;
    const auto body = numberBody(text, false);
    if (!body)
        return std::nullopt;
    bool ok = false;
    const qulonglong v = body->toULongLong(&ok, 10);
    if (!ok || v > maxVal) {
        rangeError = true;
        return std::nullopt;
    }
    return v;
}

QString formatG(double value, int digits)
{
    return QString::number(value, 'g', digits);
}

template <class T>
void exchangeSigned(CDataExchange* pDX, unsigned id, T& value)
{
    QWidget* control = pDX->PrepareEditCtrl(id);
    if (!pDX->m_bSaveAndValidate) {
        CDataExchange::SetControlText(control, Numbers::fromInt(value));
        return;
    }
    constexpr int64_t lo = std::numeric_limits<T>::min();
    constexpr int64_t hi = std::numeric_limits<T>::max();
    bool rangeError = false;
    const auto v = readSigned(CDataExchange::ControlText(control), lo, hi, rangeError);
    if (!v) {
        if (rangeError)
            CDataExchange::ShowPromptId(CDataExchange::IDS_PARSE_INT_RANGE, {Numbers::fromInt(lo), Numbers::fromInt(hi)});
        else
            CDataExchange::ShowPromptId(CDataExchange::IDS_PARSE_INT);
        pDX->Fail();
    }
    value = static_cast<T>(*v);
}

template <class T>
void exchangeReal(CDataExchange* pDX, unsigned id, T& value, int digits)
{
    QWidget* control = pDX->PrepareEditCtrl(id);
    if (!pDX->m_bSaveAndValidate) {
        CDataExchange::SetControlText(control, formatG(double(value), digits));
        return;
    }
    const std::optional<double> v = Numbers::parseDouble(CDataExchange::ControlText(control));
    if (!v || std::abs(*v) > double(std::numeric_limits<T>::max())) {
        CDataExchange::ShowPromptId(CDataExchange::IDS_PARSE_REAL);
        pDX->Fail();
    }
    value = static_cast<T>(*v);
}

// The radio buttons of the group that starts at first.
std::vector<QAbstractButton*> radioGroup(QAbstractButton* first)
{
    std::vector<QAbstractButton*> group;
    if (QButtonGroup* buttons = first->group()) {
        const QList<QAbstractButton*> all = buttons->buttons();
        const qsizetype start = all.indexOf(first);
        for (qsizetype i = start < 0 ? 0 : start; i < all.size(); ++i)
            group.push_back(all[i]);
        return group;
    }
    QObject* parent = first->parent();
    if (!parent) {
        group.push_back(first);
        return group;
    }
    bool started = false;
    for (QObject* child : parent->children()) {
        auto* radio = qobject_cast<QRadioButton*>(child);
        if (!radio)
            continue;
        if (radio == first)
            started = true;
        if (started)
            group.push_back(radio);
    }
    return group;
}

} // namespace

void DDX_Text(CDataExchange* pDX, unsigned id, QString& value)
{
    QWidget* control = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate)
        value = CDataExchange::ControlText(control);
    else
        CDataExchange::SetControlText(control, value);
}

void DDX_Text(CDataExchange* pDX, unsigned id, int& value)
{
    exchangeSigned(pDX, id, value);
}

void DDX_Text(CDataExchange* pDX, unsigned id, int64_t& value)
{
    exchangeSigned(pDX, id, value);
}

void DDX_TextUnsigned(CDataExchange* pDX, unsigned id, uint64_t& value, uint64_t maxVal)
{
    QWidget* control = pDX->PrepareEditCtrl(id);
    if (!pDX->m_bSaveAndValidate) {
        CDataExchange::SetControlText(control, QString::number(value));
        return;
    }
    bool rangeError = false;
    const auto v = readUnsigned(CDataExchange::ControlText(control), maxVal, rangeError);
    if (!v) {
        if (rangeError)
            CDataExchange::ShowPromptId(CDataExchange::IDS_PARSE_INT_RANGE, {QStringLiteral("0"), QString::number(maxVal)});
        else
            CDataExchange::ShowPromptId(CDataExchange::IDS_PARSE_UINT);
        pDX->Fail();
    }
    value = *v;
}

void DDX_Text(CDataExchange* pDX, unsigned id, unsigned& value)
{
    uint64_t wide = value;
    DDX_TextUnsigned(pDX, id, wide, std::numeric_limits<unsigned>::max());
    value = static_cast<unsigned>(wide);
}

void DDX_Text(CDataExchange* pDX, unsigned id, double& value)
{
    exchangeReal(pDX, id, value, 15);
}

void DDX_Text(CDataExchange* pDX, unsigned id, float& value)
{
    exchangeReal(pDX, id, value, 6);
}

void DDX_Check(CDataExchange* pDX, unsigned id, int& value)
{
    auto* button = qobject_cast<QAbstractButton*>(pDX->PrepareCtrl(id));
    if (!button) {
        qWarning("data exchange: control %u is no button", id);
        pDX->Fail();
    }
    auto* check = qobject_cast<QCheckBox*>(button);
    if (pDX->m_bSaveAndValidate) {
        if (check)
            value = check->checkState() == Qt::PartiallyChecked ? 2 : (check->isChecked() ? 1 : 0);
        else
            value = button->isChecked() ? 1 : 0;
        return;
    }
    if (check && value == 2) {
        check->setTristate(true);
        check->setCheckState(Qt::PartiallyChecked);
    } else {
        button->setChecked(value != 0);
    }
}

void DDX_Radio(CDataExchange* pDX, unsigned id, int& value)
{
    auto* first = qobject_cast<QAbstractButton*>(pDX->PrepareCtrl(id));
    if (!first) {
        qWarning("data exchange: control %u is no button", id);
        pDX->Fail();
    }
    const std::vector<QAbstractButton*> group = radioGroup(first);
    if (pDX->m_bSaveAndValidate) {
        value = -1;
        for (size_t i = 0; i < group.size(); ++i) {
            if (group[i]->isChecked()) {
                value = int(i);
                break;
            }
        }
        return;
    }
    for (size_t i = 0; i < group.size(); ++i) {
        QAbstractButton* b = group[i];
        const bool on = int(i) == value;
        if (on == b->isChecked())
            continue;
        // Exclusive buttons cannot be unchecked one by one.
        const bool exclusive = b->autoExclusive();
        QButtonGroup* buttons = b->group();
        const bool groupExclusive = buttons && buttons->exclusive();
        b->setAutoExclusive(false);
        if (groupExclusive)
            buttons->setExclusive(false);
        b->setChecked(on);
        b->setAutoExclusive(exclusive);
        if (groupExclusive)
            buttons->setExclusive(true);
    }
}

void DDX_CBIndex(CDataExchange* pDX, unsigned id, int& index)
{
    auto* combo = qobject_cast<QComboBox*>(pDX->PrepareCtrl(id));
    if (!combo) {
        qWarning("data exchange: control %u is no combo box", id);
        pDX->Fail();
    }
    if (pDX->m_bSaveAndValidate)
        index = combo->currentIndex();
    else
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void DDX_CBString(CDataExchange* pDX, unsigned id, QString& value)
{
    auto* combo = qobject_cast<QComboBox*>(pDX->PrepareEditCtrl(id));
    if (!combo) {
        qWarning("data exchange: control %u is no combo box", id);
        pDX->Fail();
    }
    if (pDX->m_bSaveAndValidate) {
        value = combo->currentText();
        return;
    }
    const int found = value.isEmpty() ? -1 : combo->findText(value, Qt::MatchStartsWith);
    if (combo->isEditable()) {
        if (found >= 0 && combo->itemText(found).compare(value, Qt::CaseInsensitive) == 0)
            combo->setCurrentIndex(found);
        combo->setEditText(value);
    } else {
        combo->setCurrentIndex(found);
    }
}

void DDX_LBIndex(CDataExchange* pDX, unsigned id, int& index)
{
    auto* list = qobject_cast<QListWidget*>(pDX->PrepareCtrl(id));
    if (!list) {
        qWarning("data exchange: control %u is no list box", id);
        pDX->Fail();
    }
    if (pDX->m_bSaveAndValidate)
        index = list->currentRow();
    else
        list->setCurrentRow(index >= 0 && index < list->count() ? index : -1);
}

void DDV_MinMaxInt(CDataExchange* pDX, int64_t value, int64_t minVal, int64_t maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CDataExchange::ShowPromptId(CDataExchange::IDS_PARSE_INT_RANGE, {Numbers::fromInt(minVal), Numbers::fromInt(maxVal)});
    pDX->Fail();
}

void DDV_MinMaxUInt(CDataExchange* pDX, uint64_t value, uint64_t minVal, uint64_t maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CDataExchange::ShowPromptId(CDataExchange::IDS_PARSE_INT_RANGE, {QString::number(minVal), QString::number(maxVal)});
    pDX->Fail();
}

void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CDataExchange::ShowPromptId(CDataExchange::IDS_PARSE_REAL_RANGE, {formatG(minVal, 15), formatG(maxVal, 15)});
    pDX->Fail();
}

void DDV_MaxChars(CDataExchange* pDX, const QString& value, int maxChars)
{
    if (!pDX->m_bSaveAndValidate) {
        QLineEdit* edit = qobject_cast<QLineEdit*>(pDX->LastControl());
        if (auto* combo = qobject_cast<QComboBox*>(pDX->LastControl()))
            edit = combo->lineEdit();
        // A limit below the text already loaded would cut it unseen; saving refuses it instead.
        if (edit && maxChars > 0)
            edit->setMaxLength(std::max<int>(maxChars, int(edit->text().size())));
        return;
    }
    if (value.size() <= maxChars)
        return;
    CDataExchange::ShowPromptId(CDataExchange::IDS_PARSE_STRING_SIZE, {QString::number(maxChars)});
    pDX->Fail();
}

} // namespace nb

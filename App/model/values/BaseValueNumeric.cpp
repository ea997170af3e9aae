#include "values/BaseValueNumeric.h"

#include "Archive.h"
#include "tree/BaseTool.h"
#include "values/DefinitionSplitters.h"
#include "tree/LoadScope.h"
#include "Numbers.h"
#include "StringHelpers.h"
#include "values/ValueEditor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nb {

NB_IMPLEMENT_DYNAMIC(CBaseValueNumeric, CBaseValue)

CBaseValueNumeric::CBaseValueNumeric() = default;

CBaseValueNumeric::CBaseValueNumeric(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValue(id, flags, owner)
{
    BindRaw(id, 1);
    SingleLock lock(m_owner->GetLock());
    SetRawWordLocked(0, 0);
}

CBaseValueNumeric::~CBaseValueNumeric() = default;

void CBaseValueNumeric::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValue::Serialize(ar);
    if (ar.IsStoring()) {
        ar << QString() << m_scale << m_max << m_min << QString();
        ar.WriteObject(&m_format);
        ar.WriteObject(&m_unit);
        return;
    }
    if (m_version >= 4) {
        QString format;
        QString unit;
        float scale = 1.0f;
        ar >> format >> scale >> m_max >> m_min >> unit;
        if (!std::isfinite(scale) || !std::isfinite(m_max) || !std::isfinite(m_min))
            ar.ThrowArchiveException(CArchiveException::genericException);
        SetScale(scale);
        m_format.Parse(format);
        m_unit.Parse(unit);
    }
    if (m_version >= 5) {
        ReadFormatedObject(ar, m_format);
        ReadFormatedObject(ar, m_unit);
    }
    BindRaw(ar, m_id, 1);
}

QString CBaseValueNumeric::GetUnitText() const
{
    return m_unit.GetText();
}

const CFormatedString& CBaseValueNumeric::GetUnitObject() const
{
    return m_unit;
}

const CFormatedString& CBaseValueNumeric::GetFormatObject() const
{
    return m_format;
}

const CFormatedString& CBaseValueNumeric::GetTextObject() const
{
    thread_local CFormatedString text;
    GetText(text, 0);
    return text;
}

int CBaseValueNumeric::ParseDefinition(QString&, int, CTextFileReader*, DefinitionDefaults*)
{
    return 0;
}

double CBaseValueNumeric::GetDouble() const
{
    CFormatedString text;
    GetText(text, 0);
    return Numbers::leadingDouble(text.GetText());
}

void CBaseValueNumeric::SetAlternativeSource(const uint16_t* words)
{
    if (CriticalSection* lock = OwnerLock()) {
        SingleLock hold(*lock);
        m_alternativeSource = words;
    } else {
        m_alternativeSource = words;
    }
}

double CBaseValueNumeric::GetMin() const
{
    return m_min;
}

double CBaseValueNumeric::GetMax() const
{
    return m_max;
}

int CBaseValueNumeric::Edit()
{
    CValueEditor* editor = CValueEditor::Installed();
    if (!editor)
        return 0;
    const bool hiddenInput = (m_flags & (VALUE_READABLE | VALUE_WRITABLE)) == VALUE_WRITABLE;
    return editor->EditValue(*this, CValueEditor::NumberEntry, hiddenInput) ? 1 : 0;
}

int CBaseValueNumeric::StoreRaw(uint16_t* destination) const
{
    destination[0] = GetRaw(0);
    return 1;
}

uint16_t CBaseValueNumeric::GetRaw(int index) const
{
    CriticalSection* lock = OwnerLock();
    if (!lock)
        return 0;
    SingleLock hold(*lock);
    if (m_alternativeSource)
        return m_alternativeSource[index];
    return RawWordLocked(index);
}

QString CBaseValueNumeric::GetRangeText() const
{
    if (m_min == m_max)
        return QString();
    const QString picture = m_format.GetText();
    QString low;
    QString high;
    FormatDoubleToTemplate(m_min, picture, low);
    FormatDoubleToTemplate(m_max, picture, high);
    return WithUnit(low) + QStringLiteral(" ... ") + WithUnit(high);
}

namespace {

// A number and its unit stand a blank apart, unless one of them brings its own.
bool needsBlankBetween(const QString& number, const QString& unit)
{
    return !number.isEmpty() && !number.back().isSpace() && !unit.isEmpty() && !unit.front().isSpace();
}

} // namespace

void CBaseValueNumeric::AppendUnit(CFormatedString& out) const
{
    if (m_unit.IsEmpty())
        return;
    if (needsBlankBetween(out.GetText(), m_unit.GetText())) {
        CFormatedString blank;
        blank.AddRun(QStringLiteral(" "), m_unit.GetRunCount() > 0 ? m_unit.GetRun(0).format
                                                                   : CFormatedString::GetDefaultFormat());
        out.Append(blank);
    }
    out.Append(m_unit);
}

QString CBaseValueNumeric::WithUnit(const QString& number) const
{
    const QString unit = m_unit.GetText();
    return needsBlankBetween(number, unit) ? number + u' ' + unit : number + unit;
}

bool CBaseValueNumeric::IsNumberText(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    int digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            ++digits;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits > 0;
}

double CBaseValueNumeric::RawToDisplay(double) const
{
    return 0.0;
}

void CBaseValueNumeric::SetRaw(uint16_t word, int index, uint16_t mask)
{
    CriticalSection* lock = OwnerLock();
    if (!lock)
        return;
    SingleLock hold(*lock);
    SetRawWordLocked(index, uint16_t(word | (RawWordLocked(index) & ~mask)));
}

uint16_t CBaseValueNumeric::GetLastShown() const
{
    return m_lastShown.empty() ? 0 : m_lastShown[0];
}

void CBaseValueNumeric::SetLastShown(uint16_t word)
{
    if (m_lastShown.empty())
        m_lastShown.resize(1);
    m_lastShown[0] = word;
}

uint16_t CBaseValueNumeric::TestBits(uint16_t mask) const
{
    return uint16_t(GetRaw(0) & mask);
}

void CBaseValueNumeric::SetBits(uint16_t mask, bool on)
{
    // One lock around read and write, so a concurrent read cannot slip in between.
    CriticalSection* lock = OwnerLock();
    if (!lock)
        return;
    SingleLock hold(*lock);
    const uint16_t word = GetRaw(0);
    SetRaw(on ? uint16_t(word | mask) : uint16_t(word & ~mask), 0, 0xFFFF);
}

void CBaseValueNumeric::ParseUnit(QString& text)
{
    SplitPictureUnit(GetQuotedToken(text), *this);
}

void CBaseValueNumeric::ParseScale(QString& text)
{
    // Beyond the float range the scale is the largest float, never infinity.
    const double scale = std::clamp(ExtractDoubleToken(text), -double(std::numeric_limits<float>::max()),
                                    double(std::numeric_limits<float>::max()));
    SetScale(float(scale));
}

void CBaseValueNumeric::ParseRange(QString& text)
{
    if (!HasToken(text))
        return;
    const double first = ExtractDoubleToken(text);
    const double second = ExtractDoubleToken(text);
    SetRange(std::min(first, second), std::max(first, second));
}

void CBaseValueNumeric::SetRange(double min, double max)
{
    m_min = min;
    m_max = max;
}

void CBaseValueNumeric::SetScale(float scale)
{
    m_scale = scale == 0.0f ? 1.0f : scale;
}

void CBaseValueNumeric::BindRaw(int first, int count)
{
    CheckWordRange(first, count);
    m_rawIndex = first;
    m_rawCount = count;
}

void CBaseValueNumeric::BindRaw(CArchive& ar, int first, int count)
{
    CheckWordRange(ar, first, count);
    m_rawIndex = first;
    m_rawCount = count;
}

uint16_t CBaseValueNumeric::RawWordLocked(int index) const
{
    return m_owner ? m_owner->GetWord(m_rawIndex + index) : 0;
}

void CBaseValueNumeric::SetRawWordLocked(int index, uint16_t word)
{
    if (m_owner)
        m_owner->SetWord(m_rawIndex + index, word);
}

} // namespace nb

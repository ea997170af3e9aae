#include "values/BaseValueMultitext.h"

#include "Archive.h"
#include "tree/BaseTool.h"
#include "tree/ChoiceList.h"
#include "readers/ContinuedFields.h"
#include "com/DeviceAccess.h"
#include "values/DefinitionDefaults.h"
#include "tree/LoadScope.h"
#include "NBException.h"
#include "ResourceSource.h"
#include "StringHelpers.h"
#include "values/ValueEditor.h"

#include <cmath>

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueMultitext, CBaseValueShort, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

namespace {
constexpr unsigned unknownTextString = 139; // "???"
}

CBaseValueMultitext::CBaseValueMultitext() = default;

CBaseValueMultitext::CBaseValueMultitext(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValueShort(id, flags, owner)
{
    m_definitionCode = definitionCodeMultitext;
}

CBaseValueMultitext::~CBaseValueMultitext() = default;

void CBaseValueMultitext::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueShort::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(m_texts.size());
        for (const auto& text : m_texts)
            ar.WriteObject(text.get());
        ar << m_mask << m_count;
        return;
    }
    m_texts.clear();
    if (m_version >= 5) {
        const uint32_t count = ar.ReadCount(2);
        for (uint32_t i = 0; i < count; ++i) {
            CFormatedString* text = ar.ReadObjectAs<CFormatedString>();
            if (!text)
                m_texts.push_back(std::make_unique<CFormatedString>());
            else if (CLoadScope::TryClaim(ar, text))
                m_texts.emplace_back(text);
            else
                m_texts.push_back(std::make_unique<CFormatedString>(*text));
        }
    } else {
        const uint32_t count = ar.ReadCount(1);
        for (uint32_t i = 0; i < count; ++i) {
            QString plain;
            ar >> plain;
            auto text = std::make_unique<CFormatedString>();
            text->Parse(plain);
            m_texts.push_back(std::move(text));
        }
    }
    ar >> m_mask >> m_count;
}

int CBaseValueMultitext::ParseDefinition(QString& text, int, CTextFileReader* reader, DefinitionDefaults* defaults)
{
    // Continuation lines are read with the work buffer's own size.
    constexpr int lineLimit = 512;
    SetDefault(defaults ? defaults->defaultNumber : 0.0);
    ParseName(text);
    m_mask = ParseHexToken(text, true);
    const int count = ExtractIntToken(text);
    // The count is stored in 16 bits.
    if (count < 0 || count > 0xFFFF)
        throw CNBException(-105);
    m_textsBeyondMask = 0;
    for (int i = 0; i < count; ++i) {
        QString item = GetQuotedToken(text);
        TrimWhitespace(item);
        auto formated = std::make_unique<CFormatedString>();
        formated->Parse(item);
        // A text whose index the mask cannot hold would be written into another function's
        // bits: it is read past and left out, the value keeps the texts before it.
        if (m_textsBeyondMask == 0 && IndexFits(i))
            m_texts.push_back(std::move(formated));
        else
            ++m_textsBeyondMask;
        ReadContinuedField(text, lineLimit, reader);
    }
    m_count = uint16_t(m_texts.size());
    return 1;
}

void CBaseValueMultitext::GetText(CFormatedString& out, int) const
{
    if (!IsValid()) {
        PlaceholderText(out);
        return;
    }
    FormatRaw(out, GetIndex());
}

int CBaseValueMultitext::Edit()
{
    CValueEditor* editor = CValueEditor::Installed();
    if (!editor)
        return 0;
    const bool hiddenInput = (m_flags & (VALUE_READABLE | VALUE_WRITABLE)) == VALUE_WRITABLE;
    return editor->EditValue(*this, CValueEditor::TextList, hiddenInput) ? 1 : 0;
}

int CBaseValueMultitext::PrepareTransfer(CDeviceAccess* manager, CBaseTool* target)
{
    return PrepareMaskedTransfer(manager, target, m_mask, m_keepWord);
}

int CBaseValueMultitext::TransferTo(CDeviceAccess* manager, CBaseTool* target)
{
    return TransferMaskedTo(manager, target, m_mask, m_keepWord);
}

void CBaseValueMultitext::FormatRaw(CFormatedString& out, double number) const
{
    const double index = std::trunc(number);
    if (!(index >= 0.0) || index >= double(m_texts.size())) {
        out.Parse(LoadResString(unknownTextString));
        return;
    }
    out.Copy(*m_texts[size_t(index)]);
}

void CBaseValueMultitext::FillCombo(CChoiceList& combo) const
{
    for (int i = 0; i < m_count && IndexFits(i); ++i) {
        CFormatedString text;
        FormatRaw(text, i);
        combo.AddString(text.GetText(), i);
    }
}

int CBaseValueMultitext::Shift() const
{
    return LowestBitIndex(m_mask);
}

int CBaseValueMultitext::GetIndex() const
{
    return int(uint32_t(GetRaw(0) & m_mask) >> Shift());
}

bool CBaseValueMultitext::IndexFits(int index) const
{
    if (index < 0)
        return false;
    const uint64_t bits = uint64_t(uint32_t(index)) << Shift();
    return (bits & ~uint64_t(m_mask)) == 0;
}

int CBaseValueMultitext::GetChoiceCount() const
{
    int count = 0;
    while (count < GetTextCount() && IndexFits(count))
        ++count;
    return count;
}

bool CBaseValueMultitext::SetIndex(int index)
{
    if (!IndexFits(index))
        return false;
    CriticalSection* lock = OwnerLock();
    if (!lock)
        return false;
    SingleLock hold(*lock);
    const uint32_t word = (uint32_t(GetRaw(0)) & ~uint32_t(m_mask)) | ((uint32_t(index) << Shift()) & m_mask);
    SetRaw(uint16_t(word), 0, 0xFFFF);
    return true;
}

void CBaseValueMultitext::AddText(const CFormatedString& text)
{
    m_texts.push_back(std::make_unique<CFormatedString>(text));
}

} // namespace nb

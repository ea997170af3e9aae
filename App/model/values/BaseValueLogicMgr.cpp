#include "values/BaseValueLogicMgr.h"

#include "Archive.h"
#include "com/DeviceAccess.h"
#include "tree/BaseTool.h"
#include "tree/LoadScope.h"
#include "tree/ModelSettings.h"
#include "visual/BaseValueTextList.h"
#include "ResourceSource.h"
#include "StringHelpers.h"
#include "values/ValueEditor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueLogicMgr, CBaseValueArray, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

namespace {

constexpr unsigned negationString = 4000; // "!"
constexpr unsigned firstGateString = 4001; // " & " .. " = "
constexpr unsigned unknownTextString = 139; // "???"

struct Field {
    int word;
    int shift;
};

// Where the input modes and gate types sit in words 2 and 3.
constexpr std::array<Field, CBaseValueLogicMgr::inputCount> inputFields{{{2, 4}, {2, 12}, {3, 4}}};
constexpr std::array<Field, CBaseValueLogicMgr::gateCount> gateFields{{{2, 0}, {2, 8}}};

} // namespace

CBaseValueLogicMgr::CBaseValueLogicMgr() = default;

CBaseValueLogicMgr::CBaseValueLogicMgr(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValueArray(id, flags, blockWords, owner)
{
    m_definitionCode = definitionCodeLogicMgr;
}

CBaseValueLogicMgr::~CBaseValueLogicMgr() = default;

void CBaseValueLogicMgr::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueArray::Serialize(ar);
    if (ar.IsStoring()) {
        for (const CFormatedString& text : m_texts)
            ar.WriteObject(&text);
        for (int32_t id : m_textListIds)
            ar << id;
        ar << m_wordOrder;
        return;
    }
    // The inputs' words sit at fixed places of the block.
    if (GetCount() < blockWords)
        ar.ThrowArchiveException(CArchiveException::badIndex);
    for (CFormatedString& text : m_texts)
        ReadFormatedObject(ar, text);
    for (int32_t& id : m_textListIds)
        ar >> id;
    ar >> m_wordOrder;
}

const CFormatedString& CBaseValueLogicMgr::GetTextObject() const
{
    thread_local CFormatedString text;
    GetText(text, 0);
    return text;
}

int CBaseValueLogicMgr::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults*)
{
    ParseName(text);
    for (CFormatedString& field : m_texts) {
        QString quoted = GetQuotedToken(text);
        TrimWhitespace(quoted);
        field.Parse(quoted);
    }
    m_wordOrder = ExtractIntToken(text) & reversedWordOrder;
    for (int32_t& id : m_textListIds)
        id = ExtractIntToken(text);
    return 1;
}

QString CBaseValueLogicMgr::InputText(int mode, const QString& signalName)
{
    switch (mode) {
    case NegatedSignal:
        return LoadResString(negationString) + signalName + u' ';
    case DirectSignal:
        return signalName + u' ';
    case ConstantOne:
        return QStringLiteral("1");
    case ConstantZero:
        return QStringLiteral("0");
    default:
        return LoadResString(unknownTextString);
    }
}

QString CBaseValueLogicMgr::GateText(int type)
{
    if (type < 0 || type >= gateTypeCount)
        return LoadResString(unknownTextString);
    return LoadResString(firstGateString + unsigned(type));
}

void CBaseValueLogicMgr::GetText(CFormatedString& out, int) const
{
    if (!IsReadable() || !IsValid()) {
        PlaceholderText(out);
        return;
    }
    QString text = QStringLiteral("(");
    text += InputText(GetInputMode(0), GetSignalName(0));
    text += GateText(GetGateType(0));
    text += InputText(GetInputMode(1), GetSignalName(1));
    text += u')';
    text += GateText(GetGateType(1));
    text += InputText(GetInputMode(2), GetSignalName(2));
    out.RemoveAll();
    out.AddRun(text, CFormatedString::GetDefaultFormat());
}

int CBaseValueLogicMgr::Edit()
{
    CValueEditor* editor = CValueEditor::Installed();
    if (!editor)
        return 0;
    return editor->EditValue(*this, CValueEditor::LogicManager, false) ? 1 : 0;
}

int CBaseValueLogicMgr::DeviceId(int index) const
{
    return m_id + (IsReversed() ? GetCount() - 1 - index : index);
}

int CBaseValueLogicMgr::ReadValue(CDeviceAccess* manager)
{
    if (!CModelSettings::TestMode()) {
        if (!manager || !m_owner)
            return -1;
        // The driver is asked without the tool lock (the window reads the image under it and
        // must not wait for the device); the block goes into the image in one piece under it.
        // Seeded with the image, so a driver that delivers nothing leaves the words as they were.
        std::vector<uint16_t> words(size_t(GetCount()), 0);
        m_owner->ReadWords(m_id, GetCount(), words.data());
        for (int i = 0; i < GetCount(); ++i) {
            const size_t word = size_t(IsReversed() ? GetCount() - 1 - i : i);
            int value = words[word];
            const int result = manager->ReadInteger(m_owner->GetDeviceNr(), m_id + i, &value);
            if (result != 0)
                return result;
            words[word] = uint16_t(uint32_t(value));
        }
        SingleLock lock(m_owner->GetLock());
        for (int i = 0; i < GetCount(); ++i)
            m_owner->SetWord(m_id + i, words[size_t(i)]);
    }
    m_valid.store(1);
    Notify(NOTIFY_READ);
    return 0;
}

int CBaseValueLogicMgr::WriteValue(CDeviceAccess* manager, CBaseTool* target)
{
    if (!IsValid())
        return 0;
    CBaseTool* device = target ? target : m_owner;
    if (!manager || !device)
        return -1;
    for (int i = 0; i < GetCount(); ++i) {
        const uint16_t word = GetBlockWord(IsReversed() ? GetCount() - 1 - i : i);
        const int result = manager->WriteInteger(device->GetDeviceNr(), m_id + i, word, m_writeMode);
        if (result != 0)
            return result;
    }
    Notify(NOTIFY_WRITE);
    return 0;
}

void CBaseValueLogicMgr::SetWord(uint16_t value, int index, uint16_t mask)
{
    if (!m_owner || index < 0 || index >= GetCount())
        return;
    SingleLock lock(m_owner->GetLock());
    const uint16_t old = m_owner->GetWord(m_id + index);
    m_owner->SetWord(m_id + index, uint16_t(value | (old & uint16_t(~mask))));
}

uint16_t CBaseValueLogicMgr::GetBlockWord(int index) const
{
    if (!m_owner || index < 0 || index >= GetCount())
        return 0;
    return m_owner->ReadWord(m_id + index);
}

int CBaseValueLogicMgr::GetInputMode(int input) const
{
    const Field& field = inputFields.at(size_t(input));
    return (GetBlockWord(field.word) >> field.shift) & 0xF;
}

void CBaseValueLogicMgr::SetInputMode(int input, int mode)
{
    const Field& field = inputFields.at(size_t(input));
    SetWord(uint16_t((mode & 0xF) << field.shift), field.word, uint16_t(0xF << field.shift));
}

int CBaseValueLogicMgr::GetGateType(int gate) const
{
    const Field& field = gateFields.at(size_t(gate));
    return (GetBlockWord(field.word) >> field.shift) & 0xF;
}

void CBaseValueLogicMgr::SetGateType(int gate, int type)
{
    const Field& field = gateFields.at(size_t(gate));
    SetWord(uint16_t((type & 0xF) << field.shift), field.word, uint16_t(0xF << field.shift));
}

int CBaseValueLogicMgr::SignalWordIndex(int input) const
{
    return 4 + std::min(input, GetCount() - 4);
}

uint16_t CBaseValueLogicMgr::GetSignalIndex(int input) const
{
    return GetBlockWord(SignalWordIndex(input));
}

void CBaseValueLogicMgr::SetSignalIndex(int input, uint16_t index)
{
    SetWord(index, SignalWordIndex(input), 0xFFFF);
}

const CBaseValueTextList* CBaseValueLogicMgr::GetInputList(int input) const
{
    const int id = m_textListIds.at(size_t(input));
    if (!m_owner || id < 0 || id > 0xFFFF)
        return nullptr;
    // Text lists sit in the second parameter list; an older tree may keep them with the others.
    for (const CValueList* list : {&m_owner->GetExtraParameters(), &m_owner->GetParameters()}) {
        for (int i = 0; i < list->GetCount(); ++i) {
            auto* textList = dynamic_cast<const CBaseValueTextList*>(list->GetValue(i));
            if (textList && textList->GetId() == id)
                return textList;
        }
    }
    return nullptr;
}

QString CBaseValueLogicMgr::GetSignalName(int input) const
{
    const CBaseValueTextList* list = GetInputList(input);
    if (!list)
        return QString();
    return list->GetTextAt(GetSignalIndex(input)).GetText();
}

CFormatedString CBaseValueLogicMgr::GetTimeText(int which) const
{
    QString digits;
    FormatDoubleToTemplate(double(GetBlockWord(which)), GetLabel(TimePicture).GetText(), digits);
    return CFormatedString::FromTemplate(digits, GetLabel(TimePicture));
}

uint16_t CBaseValueLogicMgr::ClampTime(double number)
{
    if (!(number > 0.0))
        return 0;
    if (number >= 65535.0)
        return 0xFFFF;
    return uint16_t(std::trunc(number));
}

void CBaseValueLogicMgr::SetTimeFromText(int which, const QString& text)
{
    if (which < 0 || which > 1)
        return;
    double number = 0.0;
    ParseTemplateDouble(text, GetLabel(TimePicture).GetText(), number);
    SetWord(ClampTime(number), which, 0xFFFF);
}

QString CBaseValueLogicMgr::NormalizeTimeText(const QString& text) const
{
    const QString picture = GetLabel(TimePicture).GetText();
    double number = 0.0;
    ParseTemplateDouble(text, picture, number);
    QString digits;
    FormatDoubleToTemplate(double(ClampTime(number)), picture, digits);
    return digits;
}

} // namespace nb

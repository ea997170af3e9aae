#include "BaseTool.h"

#include "Archive.h"
#include "BaseEngine.h"
#include "BasePlant.h"
#include "BaseValueArray.h"
#include "ChoiceList.h"
#include "EvMemTemplates.h"
#include "LoadScope.h"
#include "ModelSettings.h"
#include "NBException.h"
#include "TreeContent.h"

#include <algorithm>

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseTool, CBaseNode, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

namespace {

// Bytes of zeros that follow the short-term-storage buffer in the stored form.
constexpr int stsPaddingBytes = 8192;
// Parameter ids are 16-bit: a longer word image holds nothing that can be addressed.
constexpr int32_t maxWordImageSize = 0x10000;
// Room for the raw words of any one value.
constexpr int scratchWords = 64;

// A part the tool holds whose class registers itself by name; an object of any other class in
// its place is a bad file.
CObject* ReadPart(CArchive& ar, const char* className)
{
    const CRuntimeClass* partClass = CRuntimeClass::FromName(className);
    CObject* part = ar.ReadObject(partClass ? partClass : CObject::StaticRuntimeClass());
    if (part && !partClass)
        ar.ThrowArchiveException(CArchiveException::badClass);
    CLoadScope::Claim(ar, part);
    return part;
}

} // namespace

CBaseTool::CBaseTool()
    : m_wordImage(CModelSettings::DataBufferSize(), 0)
{
    m_parameters.SetParameterList(true);
    m_extraParameters.SetParameterList(true);
}

CBaseTool::CBaseTool(CBaseEngine* engine)
    : CBaseTool()
{
    const unsigned start = CModelSettings::VisValuesStartID();
    const unsigned count = CModelSettings::VisValuesCount();
    if (start + count >= m_wordImage.size())
        throw CNBException(-127, int(start), int(count));
    m_engine = engine;
    m_statusBlock = std::make_unique<CBaseValueArray>(uint16_t(start), 0, uint16_t(count), this);
    m_usesRecordMaps = 1;
    m_deviceNr = 0;
    m_eventTemplates = std::make_unique<CEvMemTemplates>();
    m_recordWords = 0;
}

CBaseTool::~CBaseTool()
{
    // Not through the virtual: a subclass is gone by now.
    CBaseTool::Clear();
    m_statusBlock.reset();
    m_dataLogBuffer.reset();
    m_stsBuffer.reset();
    m_eventTemplates.reset();
    m_dropped.clear();
    m_wordImage.clear();
}

void CBaseTool::Clear()
{
    m_recordedValues.RemoveAll(true);
    m_recordOffsets.RemoveAll();
    m_recordWidths.RemoveAll();
    m_recordWords = 0;
    m_parameters.RemoveAll(true);
    m_extraParameters.RemoveAll(true);
    m_faultValues.RemoveAll(true);
    m_name.RemoveAll();
    DeleteRemoteControl();
}

void CBaseTool::DeleteRemoteControl()
{
    std::vector<CBaseValue*> values;
    for (const auto& entry : m_remoteControl)
        values.push_back(entry.second);
    m_remoteControl.RemoveAll();
    for (CBaseValue* value : values)
        delete value;
}

void CBaseTool::FillParameterList(CChoiceList& list) const
{
    list.ResetContent();
    for (CBaseNode* node : m_parameters)
        list.AddString(node->GetName(), ItemDataOf(node));
}

QString CBaseTool::GetCaption() const
{
    if (!m_engine)
        return GetName();
    return m_engine->GetName() + QStringLiteral(" - ") + GetName();
}

void CBaseTool::FillRecordedValueCombo(CChoiceList& combo, uint16_t id) const
{
    int selection = -1;
    int added = 0;
    for (int i = 0; i < m_recordedValues.GetCount(); ++i) {
        CBaseValue* value = m_recordedValues.GetValue(i);
        const int index = combo.AddString(value->GetName(), ItemDataOf(value));
        ++added;
        if (selection < 0 && id != 0 && value->GetId() == id)
            selection = index;
    }
    if (combo.GetCount() == 1 && added == 1)
        combo.SetCurSel(0);
    else if (selection >= 0)
        combo.SetCurSel(selection);
}

void CBaseTool::SetRemoteControlValue(CBaseValue* value)
{
    if (!value)
        return;
    CBaseValue* previous = nullptr;
    if (m_remoteControl.Lookup(value->GetId(), previous) && previous != value)
        delete previous;
    m_remoteControl.SetAt(value->GetId(), value);
}

CBaseValue* CBaseTool::GetRemoteControlValue(uint16_t id) const
{
    CBaseValue* value = nullptr;
    m_remoteControl.Lookup(id, value);
    return value;
}

uint16_t CBaseTool::GetWord(int index) const
{
    if (index < 0 || size_t(index) >= m_wordImage.size())
        return 0;
    return m_wordImage[size_t(index)];
}

void CBaseTool::SetWord(int index, uint16_t word)
{
    if (index < 0 || size_t(index) >= m_wordImage.size())
        return;
    m_wordImage[size_t(index)] = word;
}

uint16_t CBaseTool::ReadWord(int index) const
{
    SingleLock lock(m_lock);
    return GetWord(index);
}

bool CBaseTool::ReadWords(int first, int count, uint16_t* destination) const
{
    SingleLock lock(m_lock);
    if (first < 0 || count < 0 || size_t(first) + size_t(count) > m_wordImage.size())
        return false;
    std::copy_n(m_wordImage.begin() + first, count, destination);
    return true;
}

void CBaseTool::BuildRecordMaps()
{
    uint16_t scratch[scratchWords];
    for (int i = 0; i < m_recordedValues.GetCount(); ++i) {
        CBaseValue* value = m_recordedValues.GetValue(i);
        if (m_recordOffsets.Find(value->GetId()))
            continue;
        std::fill(std::begin(scratch), std::end(scratch), uint16_t(0));
        const int width = value->StoreRaw(scratch);
        m_recordOffsets.SetAt(value->GetId(), uint16_t(m_recordWords));
        m_recordWidths.SetAt(value->GetId(), uint16_t(width));
        m_recordWords += width;
    }
}

QString CBaseTool::GetRecordingFileName(int kind) const
{
    int earlier = 0;
    if (const CBasePlant* plant = m_engine ? m_engine->GetPlant() : nullptr) {
        const CBaseTools& tools = plant->GetTools();
        for (int i = 0; i < tools.GetCount() && tools.GetTool(i) != this; ++i) {
            if (tools.GetTool(i)->GetDeviceNr() == m_deviceNr)
                ++earlier;
        }
    }
    QString name = CModelSettings::DataLoggingPath() + QStringLiteral("dl%1x%2").arg(kind).arg(m_deviceNr);
    if (earlier > 0)
        name += QStringLiteral("_%1").arg(earlier);
    return name + QStringLiteral(".tmp");
}

void CBaseTool::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseNode::Serialize(ar);
    const int32_t mask = TreeContentMask(ar);
    const bool storing = ar.IsStoring();
    const bool current = storing || m_version >= currentVersion;

    if (storing) {
        ar.WriteObject((mask & TOOL_CONTENT_PARENT) ? m_engine : nullptr);
    } else {
        m_engine = ar.ReadObjectAs<CBaseEngine>();
    }

    if (mask & TOOL_CONTENT_WORD_IMAGE)
        SerializeWordImage(ar);
    if (mask & TOOL_CONTENT_PARAMETERS)
        m_parameters.Serialize(ar);
    if (mask & TOOL_CONTENT_FAULT_VALUES)
        m_faultValues.Serialize(ar);
    if (mask & TOOL_CONTENT_RECORDED_VALUES) {
        m_recordedValues.Serialize(ar);
        if (current) {
            m_usesRecordMaps = 1;
            SerializeRecordMap(ar, m_recordOffsets);
            SerializeRecordMap(ar, m_recordWidths);
        } else if (m_version >= 6) {
            m_usesRecordMaps = 1;
            SerializeRecordMap(ar, m_recordOffsets);
            m_recordWidths.RemoveAll();
            for (const auto& entry : m_recordOffsets)
                m_recordWidths.SetAt(entry.first, 1);
        } else {
            m_usesRecordMaps = 0;
        }
    }
    if (current && (mask & TOOL_CONTENT_PARAMETERS))
        m_extraParameters.Serialize(ar);
    if (mask & TOOL_CONTENT_REMOTE_CONTROL)
        SerializeRemoteControl(ar);

    if (storing) {
        if (mask & TOOL_CONTENT_WORD_IMAGE)
            ar.WriteObject(m_statusBlock.get());
        if (mask & TOOL_CONTENT_DATALOG_BUFFER)
            ar.WriteObject(m_dataLogBuffer.get());
        if (mask & TOOL_CONTENT_STS_BUFFER) {
            ar.WriteObject(m_stsBuffer.get());
            const QByteArray zeros(stsPaddingBytes, '\0');
            ar.Write(zeros.constData(), zeros.size());
        }
        return;
    }

    if (mask & TOOL_CONTENT_WORD_IMAGE) {
        CBaseValueArray* block = ar.ReadObjectAs<CBaseValueArray>();
        CLoadScope::Claim(ar, block);
        if (m_statusBlock)
            m_dropped.push_back(std::move(m_statusBlock));
        m_statusBlock.reset(block);
    }
    if (m_version >= 10) {
        if (mask & TOOL_CONTENT_DATALOG_BUFFER) {
            CObject* buffer = ReadPart(ar, "CCyclicBuffer");
            if (m_dataLogBuffer)
                m_dropped.push_back(std::move(m_dataLogBuffer));
            m_dataLogBuffer.reset(buffer);
        }
        if (mask & TOOL_CONTENT_STS_BUFFER) {
            CObject* buffer = ReadPart(ar, "CSTSCyclicBuffer");
            if (m_stsBuffer)
                m_dropped.push_back(std::move(m_stsBuffer));
            m_stsBuffer.reset(buffer);
            if (ar.BytesLeft() < stsPaddingBytes)
                ar.ThrowArchiveException(CArchiveException::endOfFile);
            ar.Skip(stsPaddingBytes);
        }
    }

    m_recordWords = 0;
    for (const auto& entry : m_recordOffsets) {
        const uint16_t* width = m_recordWidths.Find(entry.first);
        m_recordWords = std::max(m_recordWords, int32_t(entry.second) + (width ? *width : 0));
    }
    CheckOwnership(ar);
}

void CBaseTool::SerializeWordImage(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(m_wordImage.size());
        for (uint16_t word : m_wordImage)
            ar << word;
        ar << int32_t(0);
        return;
    }
    int32_t count = 0;
    ar >> count;
    if (count < 0 || count > maxWordImageSize)
        ar.ThrowArchiveException(CArchiveException::badIndex);
    if (qint64(count) * 2 > ar.BytesLeft())
        ar.ThrowArchiveException(CArchiveException::endOfFile);
    std::vector<uint16_t> image(size_t(count), 0);
    for (uint16_t& word : image)
        ar >> word;
    {
        SingleLock lock(m_lock);
        m_wordImage.swap(image);
    }
    // A second word array follows; nothing uses it.
    int32_t dropped = 0;
    ar >> dropped;
    if (dropped < 0 || qint64(dropped) * 2 > ar.BytesLeft())
        ar.ThrowArchiveException(CArchiveException::endOfFile);
    ar.Skip(qint64(dropped) * 2);
}

void CBaseTool::SerializeRecordMap(CArchive& ar, CWordMap<uint16_t>& map)
{
    if (ar.IsStoring()) {
        ar.WriteCount(uint64_t(map.GetCount()));
        for (const auto& entry : map)
            ar << entry.first << entry.second;
        return;
    }
    map.RemoveAll();
    const uint32_t count = ar.ReadCount(4);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t key = 0;
        uint16_t value = 0;
        ar >> key >> value;
        map.SetAt(key, value);
    }
}

void CBaseTool::SerializeRemoteControl(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(uint64_t(m_remoteControl.GetCount()));
        for (const auto& entry : m_remoteControl) {
            ar << entry.first;
            ar.WriteObject(entry.second);
        }
        return;
    }
    DeleteRemoteControl();
    const uint32_t count = ar.ReadCount(4);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t id = 0;
        ar >> id;
        CBaseValue* value = ar.ReadObjectAs<CBaseValue>();
        if (!value)
            continue;
        CLoadScope::Claim(ar, value);
        CBaseValue* previous = nullptr;
        if (m_remoteControl.Lookup(id, previous))
            m_dropped.emplace_back(previous);
        m_remoteControl.SetAt(id, value);
    }
}

void CBaseTool::CheckOwnership(CArchive& ar) const
{
    auto mine = [this](const CBaseNode* node) { return static_cast<const CBaseValue*>(node)->GetOwner() == this; };
    for (const CBaseNodeEnum* list :
         {static_cast<const CBaseNodeEnum*>(&m_parameters), static_cast<const CBaseNodeEnum*>(&m_extraParameters),
          static_cast<const CBaseNodeEnum*>(&m_recordedValues), static_cast<const CBaseNodeEnum*>(&m_faultValues)}) {
        if (!std::all_of(list->begin(), list->end(), mine))
            ar.ThrowArchiveException(CArchiveException::badIndex);
    }
    for (const auto& entry : m_remoteControl) {
        if (entry.second->GetOwner() != this)
            ar.ThrowArchiveException(CArchiveException::badIndex);
    }
    if (m_statusBlock && m_statusBlock->GetOwner() != this)
        ar.ThrowArchiveException(CArchiveException::badIndex);
}

} // namespace nb

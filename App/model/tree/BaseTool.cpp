/*
 * Implements a plant device that owns its value lists, a word image of its parameter space and two
 * recording buffers. The word image is read and written under m_lock. TakeSample copies the raw
 * words of the recorded values into one record per call, placing each by the offset and width maps
 * that BuildRecordMaps assigns or Serialize loads. The Read methods find a value's words again
 * through the same maps. Serialize stores or loads the parts the archive's content mask selects.
 * After a load it recomputes the record width from the maps and checks that each listed value
 * belongs to this tool.
 */
#include "tree/BaseTool.h"

#include "Archive.h"
#include "alarms/AlarmSource.h"
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "values/BaseValueArray.h"
#include "tree/ChoiceList.h"
#include "events/EvMemTemplates.h"
#include "tree/LoadScope.h"
#include "tree/ModelSettings.h"
#include "NBException.h"
#include "recording/RecordTime.h"
#include "tree/TreeContent.h"

#include <algorithm>

namespace nb {

// Serialize compares m_version with CBaseNode::currentVersion to choose the record-map layout when
// loading.
NB_IMPLEMENT_SERIAL(CBaseTool, CBaseNode, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

namespace {

// Bytes of zeros that follow the short-term-storage buffer in the stored form.
constexpr int stsPaddingBytes = 8192;
// Parameter ids are 16-bit: a longer word image holds nothing that can be addressed.
constexpr int32_t maxWordImageSize = 0x10000;
// Room for the raw words of any one value.
constexpr int scratchWords = 64;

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
    // Example: start 100 and count 50 pass only with an image of at least 151 words; an image of
    // exactly 150 words throws.
    if (start + count >= m_wordImage.size())
        throw CNBException(-127, int(start), int(count));
    m_engine = engine;
    // The status block covers image words start to start+count-1 and names this tool as owner,
    // which CheckOwnership requires after a load.
    m_statusBlock = std::make_unique<CBaseValueArray>(uint16_t(start), 0, uint16_t(count), this);
    m_dataLogBuffer = std::make_unique<CCyclicBuffer>();
    m_stsBuffer = std::make_unique<CSTSCyclicBuffer>();
    // New devices use the offset and width maps; Serialize clears this flag only for archives
    // older than version 6.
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
    // The word count goes back to 0 with the maps, so a later BuildRecordMaps places the first
    // value at word 0 again.
    m_recordWords = 0;
    m_parameters.RemoveAll(true);
    m_extraParameters.RemoveAll(true);
    m_faultValues.RemoveAll(true);
    m_name.RemoveAll();
    DeleteRemoteControl();
}

void CBaseTool::DeleteRemoteControl()
{
    // The pointers are collected and the map emptied before any delete, so no map entry refers to
    // a deleted value while the deletes run.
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

void CBaseTool::FillRecordedValueCombo(CChoiceList& combo, uint16_t id, bool selectSingle) const
{
    int selection = -1;
    int added = 0;
    // Rows are appended to whatever the combo already holds, so index is the combo's own row
    // position, not i.
    for (int i = 0; i < m_recordedValues.GetCount(); ++i) {
        CBaseValue* value = m_recordedValues.GetValue(i);
        const int index = combo.AddString(value->GetName(), ItemDataOf(value));
        ++added;
        // Only the first match is kept, and id 0 never selects a row.
        if (selection < 0 && id != 0 && value->GetId() == id)
            selection = index;
    }
    // This needs both a one-row combo and one row added here, so a combo with one preset row and
    // no recorded values stays unselected.
    if (selectSingle && combo.GetCount() == 1 && added == 1)
        combo.SetCurSel(0);
    else if (selection >= 0)
        combo.SetCurSel(selection);
}

void CBaseTool::FillAlarmValueCombo(CChoiceList& combo, uint16_t id, uint16_t bitMask, bool selectSingle) const
{
    int selection = -1;
    for (int i = 0; i < m_faultValues.GetCount(); ++i) {
        CBaseValue* value = m_faultValues.GetValue(i);
        const int index = combo.AddString(value->GetName(), ItemDataOf(value));
        const auto* source = dynamic_cast<const CAlarmSource*>(value);
        if (selection < 0 && id != 0 && bitMask != 0 && source && value->GetId() == id
            && source->GetAlarmBitMask() == bitMask)
            selection = index;
    }
    // Here only the combo's row count is checked, so a single preset row is selected even when no
    // fault values were added.
    if (selectSingle && combo.GetCount() == 1)
        combo.SetCurSel(0);
    else if (selection >= 0)
        combo.SetCurSel(selection);
}

// Every alarm source is updated even after one has reported a change; the results are ORed into
// the return value.
int CBaseTool::UpdateAlarms(CAlarmManager& manager)
{
    int changed = 0;
    for (int i = 0; i < m_faultValues.GetCount(); ++i) {
        // Fault values that are not alarm sources are skipped.
        if (auto* source = dynamic_cast<CAlarmSource*>(m_faultValues.GetValue(i)))
            changed |= source->UpdateAlarm(manager);
    }
    return changed;
}

void CBaseTool::SetRemoteControlValue(CBaseValue* value)
{
    if (!value)
        return;
    CBaseValue* previous = nullptr;
    // Passing the pointer already stored keeps it; a different value under the same id is deleted
    // before the new one replaces it.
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
    // The sign checks come first, so the size_t sum cannot wrap; e.g. first 10 and count 5 need an
    // image of at least 15 words.
    if (first < 0 || count < 0 || size_t(first) + size_t(count) > m_wordImage.size())
        return false;
    std::copy_n(m_wordImage.begin() + first, count, destination);
    return true;
}

void CBaseTool::BuildRecordMaps()
{
    // StoreRaw writes a value's raw words and returns their count; here only that count is used,
    // to size the value's slot.
    uint16_t scratch[scratchWords];
    for (int i = 0; i < m_recordedValues.GetCount(); ++i) {
        CBaseValue* value = m_recordedValues.GetValue(i);
        // An id that is already mapped keeps its slot, so calling this again after adding values
        // only appends slots.
        if (m_recordOffsets.Find(value->GetId()))
            continue;
        std::fill(std::begin(scratch), std::end(scratch), uint16_t(0));
        const int width = value->StoreRaw(scratch);
        // Example: widths 1, 2 and 1 give offsets 0, 1 and 3, and m_recordWords becomes 4.
        m_recordOffsets.SetAt(value->GetId(), uint16_t(m_recordWords));
        m_recordWidths.SetAt(value->GetId(), uint16_t(width));
        m_recordWords += width;
    }
}

QString CBaseTool::GetRecordingFileName(int kind) const
{
    // Example: the third of three tools with device number 5 counts two earlier ones and gets
    // dl0x5_2.tmp for kind 0; the first gets dl0x5.tmp.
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

void CBaseTool::TakeSample(int kind)
{
    // The time stamp is taken before any lock is held, so it marks the moment the sample was
    // requested.
    const double now = CurrentRecordTime();
    if (!m_usesRecordMaps) {
        // The record is the status block from its start, as wide as the buffer's records.
        if (!m_dataLogBuffer || m_dataLogBuffer->GetBytesPerValue() != int(sizeof(uint16_t)))
            return;
        // Example: start 100 with 20 values per record makes image words 100 to 119 the record.
        const size_t start = CModelSettings::VisValuesStartID();
        const size_t words = size_t(m_dataLogBuffer->GetValuesPerRecord());
        SingleLock lock(m_lock);
        if (words == 0 || start + words > m_wordImage.size())
            return;
        m_dataLogBuffer->AddRecord(m_wordImage.data() + start, now);
        return;
    }

    CCyclicBuffer* buffer = GetRecordingBuffer(kind);
    if (!buffer || !buffer->IsOpen() || buffer->GetBytesPerValue() != int(sizeof(uint16_t)))
        return;
    // The record is zero-filled and as wide as the larger of the mapped words and the buffer's
    // record width, so words that no mapped value covers stay 0.
    std::vector<uint16_t> record(size_t(std::max(m_recordWords, int32_t(buffer->GetValuesPerRecord()))), 0);
    uint16_t scratch[scratchWords];
    {
        // Each value locks the word image while it copies its words; holding the lock across
        // all of them makes the record one moment of the image (a block read writes it whole).
        SingleLock lock(m_lock);
        for (const auto& [id, offset] : m_recordOffsets) {
            CBaseValue* value = nullptr;
            // Each mapped id is searched for in the recorded-values list; an id no longer listed
            // leaves its slot at zero.
            for (int i = 0; i < m_recordedValues.GetCount() && !value; ++i) {
                if (m_recordedValues.GetValue(i)->GetId() == id)
                    value = m_recordedValues.GetValue(i);
            }
            if (!value || offset >= record.size())
                continue;
            // The width is clamped to the scratch room, and only the part before the record's end
            // is copied; e.g. a 3-word value at offset 9 of a 10-word record copies one word.
            const int width = std::clamp(value->StoreRaw(scratch), 0, scratchWords);
            const size_t fits = std::min(size_t(width), record.size() - offset);
            std::copy_n(scratch, fits, record.begin() + offset);
        }
    }
    // The buffer is written after the lock is released, so the polling side waits only for the
    // copy.
    buffer->AddRecord(record.data(), now);
}

int CBaseTool::SetupRecordingBuffer(int kind, int mode, RecordingBufferInfo& info)
{
    // Unlike GetRecordingBuffer, kind 0 does not fall back to the short-term buffer here.
    CCyclicBuffer* buffer = kind == RECORDING_DATALOG ? static_cast<CCyclicBuffer*>(m_dataLogBuffer.get()) : m_stsBuffer.get();
    if (!buffer)
        return 0;
    // A zero interval is written back as 1, so the divisions below never divide by zero.
    if (info.interval == 0)
        info.interval = 1;
    // Hold-back and window modes only resize the short-term buffer; for the data-logging kind they
    // return 0.
    if (mode == RECORDING_HOLD_BACK || mode == RECORDING_WINDOW) {
        if (kind == RECORDING_DATALOG)
            return 0;
        const int64_t seconds = mode == RECORDING_HOLD_BACK ? info.stsHoldBack : info.stsWindow;
        // Example: a 60-second hold-back at a 2-second interval keeps 31 records, one per interval
        // plus one.
        const int64_t records = seconds / info.interval + 1;
        m_stsBuffer->SetActiveCapacity(int(std::clamp<int64_t>(records, 0, INT32_MAX)));
        return 1;
    }
    // A device without recorded values has nothing to record; it must not keep the devices
    // after it from recording.
    if (m_recordWords <= 0)
        return 1;
    // Example: a span of 3600 at an interval of 10 gives 361 records of m_recordWords words each.
    const int64_t capacity = int64_t(info.span) / info.interval + 1;
    if (capacity < 0 || capacity > INT32_MAX)
        return 0;
    // Mode RECORDING_NEW passes 1 as Create's last argument; every other mode passes 0.
    return buffer->Create(GetRecordingFileName(kind), int(capacity), m_recordWords, int(sizeof(uint16_t)),
                          mode == RECORDING_NEW ? 1 : 0);
}

int CBaseTool::GetRecordingBufferInfo(int kind, RecordingBufferInfo& info) const
{
    const CCyclicBuffer* buffer = kind == RECORDING_DATALOG ? static_cast<CCyclicBuffer*>(m_dataLogBuffer.get()) : m_stsBuffer.get();
    if (!buffer)
        return 0;
    if (info.interval == 0)
        info.interval = 1;
    if (m_recordWords <= 0)
        return 1; // records nothing, so it needs no buffer
    // A negative span is clamped to a capacity of 0 instead of giving a negative size.
    const int64_t capacity = std::max<int64_t>(int64_t(info.span) / info.interval + 1, 0);
    const int64_t bytes = CCyclicBuffer::GetFileSize(capacity, m_recordWords, int64_t(sizeof(uint16_t)));
    // Both this file's size and the running sum over tools saturate at INT32_MAX instead of
    // wrapping.
    info.totalBytes = int32_t(std::min<int64_t>(int64_t(info.totalBytes) + std::min<int64_t>(bytes, INT32_MAX), INT32_MAX));
    // Across tools, info keeps the smallest storage kind, the largest capacity and the largest
    // record count.
    info.storageKind = std::min(info.storageKind, buffer->StorageKind());
    info.maxCapacity = std::max(info.maxCapacity, buffer->GetCapacity());
    info.maxCount = std::max(info.maxCount, buffer->GetCount());
    return 1;
}

CCyclicBuffer* CBaseTool::GetRecordingBuffer(int kind) const
{
    if (kind == RECORDING_DATALOG && m_dataLogBuffer)
        return m_dataLogBuffer.get();
    return m_stsBuffer.get();
}

int CBaseTool::IsRecordingBufferOpen(int kind) const
{
    const CCyclicBuffer* buffer = GetRecordingBuffer(kind);
    return buffer && buffer->IsOpen() ? 1 : 0;
}

double CBaseTool::ReadNextRecord(int kind, int& position) const
{
    CCyclicBuffer* buffer = GetRecordingBuffer(kind);
    double time = 0.0;
    if (!buffer || !buffer->ReadNext(position, nullptr, nullptr, &time))
        return 0.0;
    return time;
}

int CBaseTool::ReadNextRecordValue(int kind, int& position, uint16_t id, uint16_t* record, const uint16_t** result) const
{
    CCyclicBuffer* buffer = GetRecordingBuffer(kind);
    if (!buffer || !record || buffer->GetBytesPerValue() != int(sizeof(uint16_t)))
        return 0;
    // Without record maps, the id is itself the word offset and each value is one word wide.
    int offset = id;
    int width = 1;
    if (m_usesRecordMaps) {
        const uint16_t* mappedOffset = m_recordOffsets.Find(id);
        if (!mappedOffset)
            return 0;
        const uint16_t* mappedWidth = m_recordWidths.Find(id);
        offset = *mappedOffset;
        width = mappedWidth ? std::max<int>(*mappedWidth, 1) : 1;
    }
    // The length goes in as the room in bytes and comes back as the record's size.
    int length = maxRecordBytes;
    if (!buffer->ReadNext(position, record, &length, nullptr))
        return 0;
    // A record that did not fit was not copied; a value must lie inside the record.
    if (length > maxRecordBytes || (offset + width) * int(sizeof(uint16_t)) > length)
        return 0;
    if (result)
        *result = record + offset;
    return 1;
}

int CBaseTool::ReadRecordedChannel(uint16_t id, int& position, uint16_t* data, double* times, int* count, int* width) const
{
    int channel = id;
    int itemWidth = 1;
    if (m_usesRecordMaps) {
        const uint16_t* offset = m_recordOffsets.Find(id);
        const uint16_t* mappedWidth = m_recordWidths.Find(id);
        // Unlike ReadNextRecordValue, this method needs a width entry too and does not default it
        // to 1.
        if (!offset || !mappedWidth) {
            if (width)
                *width = 0;
            if (count)
                *count = 0;
            return 0;
        }
        channel = *offset;
        itemWidth = *mappedWidth;
    }
    if (width)
        *width = itemWidth;
    // Channels are always read from the data-logging buffer, or from the short-term one when there
    // is none.
    CCyclicBuffer* buffer = GetRecordingBuffer(RECORDING_DATALOG);
    if (!buffer || buffer->GetBytesPerValue() != int(sizeof(uint16_t))) {
        if (count)
            *count = 0;
        return 0;
    }
    return buffer->ReadChannel(channel, position, data, times, count, itemWidth);
}

void CBaseTool::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseNode::Serialize(ar);
    const int32_t mask = TreeContentMask(ar);
    const bool storing = ar.IsStoring();
    // Storing always writes the current layout; a load is current only when the object's version
    // is at least currentVersion.
    const bool current = storing || m_version >= currentVersion;

    if (storing) {
        // The engine slot is always written, as nullptr when the mask leaves out the parent,
        // because the load side always reads it.
        ar.WriteObject((mask & TOOL_CONTENT_PARENT) ? m_engine : nullptr);
    } else {
        m_engine = ar.ReadObjectAs<CBaseEngine>();
    }

    // The steps below are the stored layout, so storing and loading must walk them in the same
    // order.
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
            // Archives before version 6 have no maps; TakeSample then records the status block
            // from its start.
            m_usesRecordMaps = 0;
        }
    }
    // The extra parameters exist only in the current layout, after the recorded values and before
    // the remote control.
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
        // Storing ends here; the record width is recomputed and ownership checked only after a
        // load.
        return;
    }

    if (mask & TOOL_CONTENT_WORD_IMAGE) {
        CBaseValueArray* block = ar.ReadObjectAs<CBaseValueArray>();
        CLoadScope::Claim(ar, block);
        // A block that is already present is moved to m_dropped instead of being deleted.
        if (m_statusBlock)
            m_dropped.push_back(std::move(m_statusBlock));
        m_statusBlock.reset(block);
    }
    // Archives before version 10 hold no buffers, so whatever buffers the tool already has are
    // kept.
    if (m_version >= 10) {
        if (mask & TOOL_CONTENT_DATALOG_BUFFER) {
            auto* buffer = ar.ReadObjectAs<CCyclicBuffer>();
            CLoadScope::Claim(ar, buffer);
            if (m_dataLogBuffer)
                m_dropped.push_back(std::move(m_dataLogBuffer));
            m_dataLogBuffer.reset(buffer);
        }
        if (mask & TOOL_CONTENT_STS_BUFFER) {
            auto* buffer = ar.ReadObjectAs<CSTSCyclicBuffer>();
            CLoadScope::Claim(ar, buffer);
            if (m_stsBuffer)
                m_dropped.push_back(std::move(m_stsBuffer));
            m_stsBuffer.reset(buffer);
            // The padding's presence is checked first, so a short archive throws endOfFile instead
            // of skipping past its end.
            if (ar.BytesLeft() < stsPaddingBytes)
                ar.ThrowArchiveException(CArchiveException::endOfFile);
            ar.Skip(stsPaddingBytes);
        }
    }

    // Example: offsets 0, 1 and 3 with widths 1, 2 and 1 give 4, the furthest slot end; an offset
    // without a width counts as ending at its offset.
    m_recordWords = 0;
    for (const auto& entry : m_recordOffsets) {
        const uint16_t* width = m_recordWidths.Find(entry.first);
        m_recordWords = std::max(m_recordWords, int32_t(entry.second) + (width ? *width : 0));
    }
    // Ownership is checked last, once every list, map and block has been read.
    CheckOwnership(ar);
}

void CBaseTool::SerializeWordImage(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The polling thread may write the image meanwhile: one moment of it is stored.
        std::vector<uint16_t> image;
        {
            SingleLock lock(m_lock);
            image = m_wordImage;
        }
        // The stored layout is a count, the words, and then a second word array that is always
        // written empty.
        ar << int32_t(image.size());
        for (uint16_t word : image)
            ar << word;
        ar << int32_t(0);
        return;
    }
    int32_t count = 0;
    ar >> count;
    // The count is bounded before anything is allocated, and the bytes left must hold every word,
    // at 2 bytes each.
    if (count < 0 || count > maxWordImageSize)
        ar.ThrowArchiveException(CArchiveException::badIndex);
    if (qint64(count) * 2 > ar.BytesLeft())
        ar.ThrowArchiveException(CArchiveException::endOfFile);
    std::vector<uint16_t> image(size_t(count), 0);
    for (uint16_t& word : image)
        ar >> word;
    {
        SingleLock lock(m_lock);
        // The loaded image replaces the old one whole under the lock; its size is now the stored
        // count, not DataBufferSize.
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
    // Earlier remote-control values are deleted first; a null object is skipped after its id has
    // been read.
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
        // For a repeated id the later value is set and the earlier one moves to m_dropped instead
        // of being deleted.
        if (m_remoteControl.Lookup(id, previous))
            m_dropped.emplace_back(previous);
        m_remoteControl.SetAt(id, value);
    }
}

void CBaseTool::CheckOwnership(CArchive& ar) const
{
    // Each list entry is treated as a CBaseValue, and its owner is compared with this tool.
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
    // A missing status block passes; a present one must be owned by this tool too.
    if (m_statusBlock && m_statusBlock->GetOwner() != this)
        ar.ThrowArchiveException(CArchiveException::badIndex);
}

} // namespace nb

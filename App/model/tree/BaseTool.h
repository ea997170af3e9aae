#pragma once
#include "tree/BaseNode.h"
#include "values/BaseVValues.h"
#include "recording/CyclicBuffer.h"
#include "Event.h"
#include "recording/RecordingBufferInfo.h"
#include "recording/STSCyclicBuffer.h"
#include "values/ValueList.h"
#include "tree/WordMap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace nb {

class CAlarmManager;
class CBaseEngine;
class CBaseValue;
class CBaseValueArray;
class CChoiceList;
class CEvMemTemplates;

// Content bits the tool stores or loads (the archive's content mask).
enum ToolContent : int32_t {
    TOOL_CONTENT_DATALOG_BUFFER = 0x001,
    TOOL_CONTENT_WORD_IMAGE = 0x002, // with the status block
    TOOL_CONTENT_PARAMETERS = 0x010,
    TOOL_CONTENT_FAULT_VALUES = 0x020,
    TOOL_CONTENT_REMOTE_CONTROL = 0x040,
    TOOL_CONTENT_STS_BUFFER = 0x080,
    TOOL_CONTENT_RECORDED_VALUES = 0x081, // either bit
    TOOL_CONTENT_PARENT = 0x100,
};

// A device of the plant: its values, the word image of its parameter space (guarded by the
// tool's lock), the status block that the polling thread reads, and the record maps of its
// recordings.
class CBaseTool : public CBaseNode {
    NB_DECLARE_SERIAL(CBaseTool)
public:
    // What the archive reader creates: lists, maps and a zeroed word image of [Config]
    // DataBufferSize words, no status block; Serialize fills what the content mask selects.
    CBaseTool();
    // A device of a machine, for loading its device file: throws CNBException -127 (with the
    // start and count) unless VisValuesStartID + VisValuesCount is below DataBufferSize.
    explicit CBaseTool(CBaseEngine* engine);
    ~CBaseTool() override;

    void Serialize(CArchive& ar) override;
    // Deletes every value and empties the maps and the name.
    virtual void Clear();
    // The parameters as rows, each with its value as item data.
    virtual void FillParameterList(CChoiceList& list) const;
    // The machine's name, " - ", the tool's name (the tool's name alone without machine).
    virtual QString GetCaption() const;

    // Adds each recorded value's name with the value as item data; selects the only entry
    // (unless selectSingle is false), else the entry of the value with this id (id not 0).
    void FillRecordedValueCombo(CChoiceList& combo, uint16_t id, bool selectSingle = true) const;
    // Adds each fault value's name with the value as item data; selects the only entry (unless
    // selectSingle is false), else (id and bitMask not 0) the first entry of the value with this
    // id and alarm bit mask.
    void FillAlarmValueCombo(CChoiceList& combo, uint16_t id, uint16_t bitMask, bool selectSingle = true) const;
    // After a status-block read: every fault value raises or clears its alarm in the manager
    // (CAlarmSource::UpdateAlarm). Non-zero when any alarm changed.
    int UpdateAlarms(CAlarmManager& manager);

    CBaseEngine* GetEngine() const { return m_engine; }
    void SetEngine(CBaseEngine* engine) { m_engine = engine; }
    uint16_t GetDeviceNr() const { return m_deviceNr; }
    void SetDeviceNr(uint16_t deviceNr) { m_deviceNr = deviceNr; }

    CValueList& GetParameters() { return m_parameters; }
    const CValueList& GetParameters() const { return m_parameters; }
    CValueList& GetExtraParameters() { return m_extraParameters; }
    const CValueList& GetExtraParameters() const { return m_extraParameters; }
    CValueList& GetRecordedValues() { return m_recordedValues; }
    const CValueList& GetRecordedValues() const { return m_recordedValues; }
    CBaseVValues& GetFaultValues() { return m_faultValues; }
    const CBaseVValues& GetFaultValues() const { return m_faultValues; }

    // The remote-control values by id (owned).
    const CWordMap<CBaseValue*>& GetRemoteControl() const { return m_remoteControl; }
    // Takes the value under its id; a value there before is deleted.
    void SetRemoteControlValue(CBaseValue* value);
    CBaseValue* GetRemoteControlValue(uint16_t id) const;

    // nullptr for a tree read without it.
    CBaseValueArray* GetStatusBlock() const { return m_statusBlock.get(); }
    // The device's event-memory templates; nullptr for a tool read from an archive.
    CEvMemTemplates* GetEventTemplates() const { return m_eventTemplates.get(); }

    // The word image. GetWord and SetWord expect the caller to hold the lock; indexes outside
    // the image read 0 and are not written.
    CriticalSection& GetLock() const { return m_lock; }
    int GetWordImageSize() const { return int(m_wordImage.size()); }
    uint16_t GetWord(int index) const;
    void SetWord(int index, uint16_t word);
    // The same under the lock.
    uint16_t ReadWord(int index) const;
    // Copies count words from index first on under the lock; false (nothing copied) when they
    // are not all inside the image.
    bool ReadWords(int first, int count, uint16_t* destination) const;

    // Recording layout: offset and width in words of each recorded value's id in a record.
    const CWordMap<uint16_t>& GetRecordOffsets() const { return m_recordOffsets; }
    const CWordMap<uint16_t>& GetRecordWidths() const { return m_recordWidths; }
    int GetRecordWords() const { return m_recordWords; }
    bool UsesRecordMaps() const { return m_usesRecordMaps != 0; }
    // Gives each recorded value, in list order, its place in the record (an id already placed
    // keeps its place).
    void BuildRecordMaps();
    // The file of a recording buffer (kind 0 data logging, 1 short-term storage): "dl<kind>x<device
    // number>.tmp" in the data-logging folder. A later tool of the plant with a device number
    // taken already gets "_<n>" behind it, so two devices never share one file.
    QString GetRecordingFileName(int kind) const;

    // Recordings; kind 0 data logging, 1 short-term storage (RecordingKind).
    // Adds one record of the recorded values to the buffer of the kind, stamped with the
    // current time. Without record maps (trees of very old archives) the record is the start
    // of the status block, copied under the tool's lock into the data-logging buffer.
    void TakeSample(int kind);
    // Creates the buffer of the kind for info's span and interval (an interval of 0 is stored
    // back as 1) in its file (GetRecordingFileName), or, with mode 2 or 3, limits the
    // short-term storage to the hold-back time or the whole window. 0 when the tool has no
    // such buffer or it could not be made. A tool that records nothing needs no buffer: 1.
    int SetupRecordingBuffer(int kind, int mode, RecordingBufferInfo& info);
    // Adds this tool's share to info: the bytes of its file for info's span and interval, and
    // its storage kind, capacity and record count. 0 when it has no such buffer.
    int GetRecordingBufferInfo(int kind, RecordingBufferInfo& info) const;
    // Kind 0: the data-logging buffer, else the short-term-storage buffer (a tree read from a
    // short-term-storage recording has only that one); any other kind: the short-term-storage
    // buffer. nullptr when there is none.
    CCyclicBuffer* GetRecordingBuffer(int kind) const;
    int IsRecordingBufferOpen(int kind) const;
    // The time stamp of the record at position (-1: the oldest), moving position on; 0 when
    // there is no buffer or no record.
    double ReadNextRecord(int kind, int& position) const;
    // The room a caller gives ReadNextRecordValue for one record.
    static constexpr int maxRecordBytes = 512;
    // Reads the record at position into record (room for maxRecordBytes) and points result at
    // the first word of the value with this id in it. 0 when there is no buffer, no record, no
    // such id, or the record or the value does not fit.
    int ReadNextRecordValue(int kind, int& position, uint16_t id, uint16_t* record, const uint16_t** result) const;
    // The words of one recorded value over successive records (CCyclicBuffer::ReadChannel);
    // *width becomes the value's width in words (0, and 0 returned, for an unknown id). With
    // data, *count is its room in words; without, *count becomes the words there are.
    int ReadRecordedChannel(uint16_t id, int& position, uint16_t* data, double* times, int* count, int* width) const;

private:
    void SerializeWordImage(CArchive& ar);
    void SerializeRecordMap(CArchive& ar, CWordMap<uint16_t>& map);
    void SerializeRemoteControl(CArchive& ar);
    // Every value the tool lists must be one of its own.
    void CheckOwnership(CArchive& ar) const;
    void DeleteRemoteControl();

    CValueList m_parameters;
    CValueList m_extraParameters;
    CWordMap<CBaseValue*> m_remoteControl;
    uint16_t m_deviceNr = 0;
    CBaseVValues m_faultValues;
    std::vector<uint16_t> m_wordImage;
    std::unique_ptr<CBaseValueArray> m_statusBlock;
    // The device's event-memory templates.
    std::unique_ptr<CEvMemTemplates> m_eventTemplates;
    CWordMap<uint16_t> m_recordOffsets;
    CWordMap<uint16_t> m_recordWidths;
    int32_t m_recordWords = 0;
    CValueList m_recordedValues;
    std::unique_ptr<CCyclicBuffer> m_dataLogBuffer;
    int32_t m_usesRecordMaps = 1;
    std::unique_ptr<CSTSCyclicBuffer> m_stsBuffer;
    CBaseEngine* m_engine = nullptr;
    mutable CriticalSection m_lock;
    // Objects replaced while loading stay alive with the tool: the archive may hand them out
    // again to a later reference.
    std::vector<std::unique_ptr<CObject>> m_dropped;
};

} // namespace nb

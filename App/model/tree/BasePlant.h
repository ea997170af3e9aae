#pragma once
#include "tree/BaseEngines.h"
#include "tree/BaseNode.h"
#include "tree/BaseTools.h"
#include "recording/LineAttributes.h"
#include "recording/RecordingBufferInfo.h"
#include "tree/WordMap.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

namespace nb {

class CChoiceList;
class CMessageList;
class COptionSet;
class CRequestList;
struct CfgLoadContext;

// The root of an open plant: its machines with their tools, a flat list of every tool in load
// order, the pages by number, the option set and the line attributes of the eight chart curves.
class CBasePlant : public CBaseNode {
    NB_DECLARE_SERIAL(CBasePlant)
public:
    static constexpr int curveCount = 8;

    CBasePlant();
    ~CBasePlant() override;

    void Serialize(CArchive& ar) override;
    // Empties the control and lists every tool by its caption with the tool as item data.
    virtual void FillToolCombo(CChoiceList& combo) const;

    // Reads a plant file into this (empty) plant: the option words, [DEFAULTS], then the
    // version-2 reader, or the INI reader for a file without the version-2 header, then the
    // option file. Every problem is one message in messages (may be nullptr) and reading goes
    // on. File kind 1 (a device file opened on its own) reads nothing and answers 20000; else 0.
    virtual int Load(const QString& path, int fileKind, CMessageList* messages);
    // The INI reader (CPlantConfigReader::LoadCfg).
    virtual int LoadCfg(const QString& path, int fileKind, CfgLoadContext& context);
    // The version-2 reader: -1 when the file is not one.
    virtual int ReadPlantCfgV2(const QString& path, int fileKind, CfgLoadContext& context);
    // The version-2 section handlers: 0 when the statement was theirs, else -1.
    virtual int HandlePlantSection(const QString& line, CfgLoadContext& context);
    virtual int HandleEngineSection(const QString& line, CfgLoadContext& context);
    virtual int HandleToolSection(const QString& line, CfgLoadContext& context);
    virtual int HandleViewSection(const QString& line, CfgLoadContext& context);
    virtual void LoadDefaults(const QString& path, CfgLoadContext& context);

    // Deletes pages and options, then the machines with their tools; empties the name and the
    // flat list; defaultView 0. The curves lose their values, which were the tools'.
    void Clear();

    CBaseTools& GetTools() { return m_tools; }
    const CBaseTools& GetTools() const { return m_tools; }
    CBaseEngines& GetEngines() { return m_engines; }
    const CBaseEngines& GetEngines() const { return m_engines; }
    // The pages by number (owned).
    CWordMap<CBaseNode*>& GetViews() { return m_views; }
    const CWordMap<CBaseNode*>& GetViews() const { return m_views; }
    uint16_t GetDefaultView() const { return m_defaultView; }
    void SetDefaultView(uint16_t view) { m_defaultView = view; }

    // The option set (nullptr until one is created).
    CObject* GetOptions() const { return m_options.get(); }
    COptionSet* GetOptionSet() const;
    // A new, empty option set for the next load, and the curves' pens from the registry.
    int CreateOptions();
    // The line attributes of curve 0..7; nullptr for any other number.
    CLineAttributes* GetLineAttributes(int curve) const;
    // The pens of the eight curves from the registry, as at construction; the curves lose
    // their values. For each new configuration load, with the new option set.
    void ReloadLineAttributes();
    // The two header values only archives older than version 2 carry.
    int32_t GetLegacyValue(int index) const { return index == 0 ? m_legacy[0] : index == 1 ? m_legacy[1] : 0; }

    // Registers (on) or withdraws (off) every tool's status block for cyclic reading.
    void SetVisualizationPolling(bool on, CRequestList& requests) const;
    // Registers or withdraws every remote-control value for cyclic writing, in map order.
    void SetRemoteControlPolling(bool on, CRequestList& requests) const;

    // Recordings of every tool (kind 0 data logging, 1 short-term storage). Any thread: waits
    // while the plant is loaded or cleared.
    void TakeSample(int kind) const;
    // Each tool's SetupRecordingBuffer in load order, stopping at the first that fails; 1 when
    // none failed (also without tools).
    int SetupRecordingBuffers(int kind, int mode, RecordingBufferInfo& info) const;
    // Storage kind 2, then each tool's share (CBaseTool::GetRecordingBufferInfo), stopping at
    // the first tool without the buffer; 1 when none failed.
    int GetRecordingBufferInfo(int kind, RecordingBufferInfo& info) const;

private:
    void DeleteViews();
    // Deletes the tools of the flat list that no machine took over and empties the list.
    void DeleteUnclaimedTools(CArchive& ar);
    // After a load: every machine names this plant (or none) as its parent, every tool a listed machine.
    bool HasOwnParents() const;

    // The recorders' threads walk the tool list while they sample and set up their buffers: a
    // load, a clear and an archive load change it only under this lock.
    mutable std::recursive_mutex m_toolsMutex;
    CBaseTools m_tools;     // not owned
    CBaseEngines m_engines; // owns the machines and through them the tools
    CWordMap<CBaseNode*> m_views;
    uint16_t m_defaultView = 0;
    std::unique_ptr<CObject> m_options;
    std::array<std::unique_ptr<CLineAttributes>, curveCount> m_lineAttributes;
    int32_t m_legacy[2] = {0, 0};
    // Objects replaced while loading stay alive with the plant: the archive may hand them out
    // again to a later reference.
    std::vector<std::unique_ptr<CObject>> m_dropped;
};

} // namespace nb

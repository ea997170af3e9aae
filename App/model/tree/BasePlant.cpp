/*
 * Implements the plant root: configuration loading through the plant config reader, recording and
 * polling over the flat tool list, and archive serialization. The flat list m_tools only refers to
 * tools; m_engines owns the machines and through them the tools. On an archive load the tools are
 * read into the flat list first and belong to nobody until a machine's list claims them in the
 * load scope; unclaimed tools are deleted and the load is refused. m_toolsMutex keeps recorder
 * threads off the flat list while a clear, a configuration load or an archive load changes it.
 * Line attributes replaced by a load move to m_dropped so earlier archive references stay valid.
 */
#include "tree/BasePlant.h"

#include "Archive.h"
#include "tree/BaseEngine.h"
#include "tree/BaseTool.h"
#include "values/BaseValue.h"
#include "values/BaseValueArray.h"
#include "tree/ChoiceList.h"
#include "ContentArchive.h"
#include "tree/LoadScope.h"
#include "options/OptionSet.h"
#include "readers/CfgLoadContext.h"
#include "readers/DeviceFileReader.h"
#include "readers/LoadLimits.h"
#include "readers/PlantConfigReader.h"
#include "TextFileReader.h"
#include "AppSettings.h"
#include "tree/ModelSettings.h"
#include "com/RequestList.h"
#include "tree/TreeContent.h"

#include <unordered_set>

namespace nb {

NB_IMPLEMENT_SERIAL(CBasePlant, CBaseNode, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBasePlant::CBasePlant()
{
    // The machines own the tools; without this both lists would delete the same tool.
    m_tools.SetOwnsElements(false);
    for (auto& attributes : m_lineAttributes)
        attributes = std::make_unique<CLineAttributes>();
    // Gives curves 0 to 7 their pens from the settings before any configuration is read.
    ReloadLineAttributes();
}

CBasePlant::~CBasePlant()
{
    Clear();
}

void CBasePlant::Clear()
{
    std::lock_guard lock(m_toolsMutex);
    // Pages and options refer to values of the tools: they go first.
    DeleteViews();
    m_options.reset();
    // The curves point at values of the tools, so they drop them before the machines delete those
    // tools.
    for (auto& attributes : m_lineAttributes)
        attributes->SetValue(nullptr);
    // Not deleting here: the tools go with their machines on the next line.
    m_tools.RemoveAll(false);
    m_engines.RemoveAll(true);
    m_name.RemoveAll();
    m_defaultView = 0;
}

COptionSet* CBasePlant::GetOptionSet() const
{
    return static_cast<COptionSet*>(m_options.get());
}

int CBasePlant::CreateOptions()
{
    m_options = std::make_unique<COptionSet>(this);
    ReloadLineAttributes();
    return 1;
}

void CBasePlant::DeleteViews()
{
    std::vector<CBaseNode*> pages;
    for (const auto& entry : m_views)
        pages.push_back(entry.second);
    m_views.RemoveAll();
    for (CBaseNode* page : pages)
        delete page;
}

void CBasePlant::DeleteUnclaimedTools(CArchive& ar)
{
    // Pointers only: a tool that a machine took over may have gone with that machine when its
    // load failed; only the claim tells, never the object.
    std::vector<CBaseNode*> unclaimed;
    for (int i = 0; i < m_tools.GetCount(); ++i) {
        CBaseNode* tool = m_tools.GetAt(i);
        // A successful TryClaim means no machine took the tool over, so this call now owns it and
        // deletes it below.
        if (CLoadScope::TryClaim(ar, tool))
            unclaimed.push_back(tool);
    }
    // Emptied before the deletes so the flat list never holds freed pointers.
    m_tools.RemoveAll(false);
    for (CBaseNode* tool : unclaimed)
        delete tool;
}

bool CBasePlant::HasOwnParents() const
{
    std::unordered_set<const CBaseEngine*> engines;
    for (int i = 0; i < m_engines.GetCount(); ++i) {
        const CBaseEngine* engine = m_engines.GetEngine(i);
        // A machine that names no plant passes; one that names another plant makes the check fail.
        if (engine->GetPlant() && engine->GetPlant() != this)
            return false;
        engines.insert(engine);
    }
    // A tool without a machine counts as its own; otherwise its machine must be one of this
    // plant's.
    const auto ownParent = [&](const CBaseTool* tool) { return !tool->GetEngine() || engines.count(tool->GetEngine()); };
    for (int i = 0; i < m_tools.GetCount(); ++i) {
        if (!ownParent(m_tools.GetTool(i)))
            return false;
    }
    // The tools the machines list are checked as well, since these are the ones the machines own.
    for (const CBaseEngine* engine : engines) {
        for (int i = 0; i < engine->GetTools().GetCount(); ++i) {
            if (!ownParent(engine->GetTools().GetTool(i)))
                return false;
        }
    }
    return true;
}

CLineAttributes* CBasePlant::GetLineAttributes(int curve) const
{
    // For example 8 or -1 answer nullptr.
    if (curve < 0 || curve >= curveCount)
        return nullptr;
    return m_lineAttributes[size_t(curve)].get();
}

void CBasePlant::ReloadLineAttributes()
{
    for (int curve = 0; curve < curveCount; ++curve)
        m_lineAttributes[size_t(curve)]->Load(curve);
}

void CBasePlant::TakeSample(int kind) const
{
    std::lock_guard lock(m_toolsMutex);
    for (int i = 0; i < m_tools.GetCount(); ++i)
        m_tools.GetTool(i)->TakeSample(kind);
}

int CBasePlant::SetupRecordingBuffers(int kind, int mode, RecordingBufferInfo& info) const
{
    std::lock_guard lock(m_toolsMutex);
    for (int i = 0; i < m_tools.GetCount(); ++i) {
        if (!m_tools.GetTool(i)->SetupRecordingBuffer(kind, mode, info))
            return 0;
    }
    return 1;
}

int CBasePlant::GetRecordingBufferInfo(int kind, RecordingBufferInfo& info) const
{
    std::lock_guard lock(m_toolsMutex);
    info.storageKind = CCyclicBuffer::STORAGE_FILE;
    for (int i = 0; i < m_tools.GetCount(); ++i) {
        if (!m_tools.GetTool(i)->GetRecordingBufferInfo(kind, info))
            return 0;
    }
    return 1;
}

void CBasePlant::FillToolCombo(CChoiceList& combo) const
{
    combo.ResetContent();
    for (int i = 0; i < m_engines.GetCount(); ++i)
        m_engines.GetEngine(i)->FillToolCombo(combo, false);
}

int CBasePlant::Load(const QString& path, int fileKind, CMessageList* messages)
{
    constexpr int deviceFileKind = 1;
    // A device file opened on its own answers 20000 before the lock is taken or options are
    // created.
    if (fileKind == deviceFileKind)
        return 20000;
    // Held for the whole load, so a recorder thread never samples a half-built tool list.
    std::lock_guard lock(m_toolsMutex);
    // Options are created only when none exist yet.
    if (!m_options)
        CreateOptions();
    {
        // A FIFO, a device, a kernel file, an unreadable or a huge file is refused before
        // anything reads it; a missing file or a folder goes on as before (the readers say so).
        CTextFileReader file;
        if (!file.Open(path, "rb", LoadLimits::Current().fileBytes) 
            && !FileGate::namesNoFile(file.GetRefusal(), file.GetError())) {
            AcceptLoadFile(file, path, messages);
            return 0;
        }
    }
    // The option words are read before [DEFAULTS] and the plant readers use them.
    GetOptionSet()->ReadFromConfig();
    CfgLoadContext context;
    context.messages = messages;
    LoadDefaults(path, context);
    context.formatVersion = CfgLoadContext::formatV2;
    int result = ReadPlantCfgV2(path, fileKind, context);
    // -1 means the file has no version-2 header, so the INI reader reads it with formatIni.
    if (result == -1) {
        context.formatVersion = CfgLoadContext::formatIni;
        result = LoadCfg(path, fileKind, context);
    }
    // Runs after whichever reader handled the file.
    ReportDevicesLeftOut(context);
    // The option file is read only when settings are installed and name a non-empty path.
    if (const CAppSettings* settings = CModelSettings::Installed()) {
        const QString optionFile = settings->GetOptionsFile();
        if (!optionFile.isEmpty())
            GetOptionSet()->ReadOptionFile(optionFile, messages, path);
    }
    return result;
}

int CBasePlant::LoadCfg(const QString& path, int fileKind, CfgLoadContext& context)
{
    return CPlantConfigReader(*this, context).LoadCfg(path, fileKind);
}

int CBasePlant::ReadPlantCfgV2(const QString& path, int fileKind, CfgLoadContext& context)
{
    return CPlantConfigReader(*this, context).ReadPlantCfgV2(path, fileKind);
}

int CBasePlant::HandlePlantSection(const QString& line, CfgLoadContext& context)
{
    return CPlantConfigReader(*this, context).HandlePlantSection(line);
}

int CBasePlant::HandleEngineSection(const QString& line, CfgLoadContext& context)
{
    return CPlantConfigReader(*this, context).HandleEngineSection(line);
}

int CBasePlant::HandleToolSection(const QString& line, CfgLoadContext& context)
{
    return CPlantConfigReader(*this, context).HandleToolSection(line);
}

int CBasePlant::HandleViewSection(const QString& line, CfgLoadContext& context)
{
    return CPlantConfigReader(*this, context).HandleViewSection(line);
}

void CBasePlant::LoadDefaults(const QString& path, CfgLoadContext& context)
{
    CPlantConfigReader(*this, context).LoadDefaults(path);
}

void CBasePlant::SetVisualizationPolling(bool on, CRequestList& requests) const
{
    for (int i = 0; i < m_tools.GetCount(); ++i) {
        CBaseValueArray* block = m_tools.GetTool(i)->GetStatusBlock();
        // Tools without a status block are skipped in both directions.
        if (!block)
            continue;
        if (on)
            requests.AddRequest(block, REQ_READ_CYCLIC, CRequestList::normalPriority);
        else
            requests.RemoveRequest(block, REQ_READ_CYCLIC);
    }
}

void CBasePlant::SetRemoteControlPolling(bool on, CRequestList& requests) const
{
    for (int i = 0; i < m_tools.GetCount(); ++i) {
        // Every remote-control entry of every tool, in map order.
        for (const auto& entry : m_tools.GetTool(i)->GetRemoteControl()) {
            if (on)
                requests.AddRequest(entry.second, REQ_WRITE_CYCLIC, CRequestList::normalPriority);
            else
                requests.RemoveRequest(entry.second, REQ_WRITE_CYCLIC);
        }
    }
}

void CBasePlant::Serialize(CArchive& ar)
{
    std::lock_guard lock(m_toolsMutex);
    CLoadScope scope(ar);
    CBaseNode::Serialize(ar);
    const bool storing = ar.IsStoring();
    // A plain archive yields nullptr here; it gets no content mask set on it.
    auto* contentArchive = dynamic_cast<CContentArchive*>(&ar);

    // The mask in effect is stored with the plant and governs every node below it.
    if (storing) {
        const int32_t mask = TreeContentMask(ar);
        if (contentArchive)
            contentArchive->SetContentMask(mask);
        // The mask is written right after the node's fields; versions before 10 have none and are
        // read without one.
        ar << mask;
    } else if (m_version >= 10) {
        int32_t mask = 0;
        ar >> mask;
        // Without a content archive only mask 0 or ARCHIVE_CONTENT_ALL is accepted; any other mask
        // throws genericException.
        if (contentArchive)
            contentArchive->SetContentMask(mask);
        else if (mask != 0 && mask != ARCHIVE_CONTENT_ALL)
            ar.ThrowArchiveException(CArchiveException::genericException);
    }

    if (!storing) {
        // Tools go in full into the flat list; the machines' lists refer to them.
        m_tools.RemoveAll(false);
        // The flat list is emptied without deleting first, then the machines are deleted with
        // their tools, so no pointer to a freed tool remains.
        m_engines.RemoveAll(true);
    }
    if (storing) {
        m_tools.Serialize(ar);
        m_engines.Serialize(ar);
    } else {
        try {
            // The flat list is read before the machines, whose lists then refer to the tools
            // already read.
            m_tools.Serialize(ar);
            m_engines.Serialize(ar);
        } catch (...) {
            // Tools read into the flat list belong to nobody until a machine lists them.
            DeleteUnclaimedTools(ar);
            // Rethrown after the cleanup so the caller still sees the original failure.
            throw;
        }
    }
    if (!storing) {
        // A tool that no machine took over would be owned by nobody.
        for (int i = 0; i < m_tools.GetCount(); ++i) {
            // One tool no machine claimed refuses the whole load with badIndex, after the
            // unclaimed tools are deleted.
            if (!CLoadScope::IsClaimed(ar, m_tools.GetTool(i))) {
                DeleteUnclaimedTools(ar);
                ar.ThrowArchiveException(CArchiveException::badIndex);
            }
        }
        // Parents are references: a machine or plant first read as a parent, which the plant
        // does not list, would own what claimed it and be owned by nobody. Standard-value files
        // carry such foreign parents on purpose; their reader takes them apart.
        if (TreeContentMask(ar) != ARCHIVE_CONTENT_STDVALUES && !HasOwnParents()) {
            // Parents are checked only outside standard-value files; those are re-linked by their
            // own reader.
            DeleteUnclaimedTools(ar);
            ar.ThrowArchiveException(CArchiveException::badIndex);
        }
    }

    if (storing)
        ar << m_defaultView;
    else
        ar >> m_defaultView;

    if (storing) {
        // Two 32-bit zeros are written; version 1 files hold two 16-bit values, versions 2 and
        // later two 32-bit values, version 0 none.
        ar << int32_t(0) << int32_t(0);
    } else if (m_version == 1) {
        uint16_t first = 0;
        uint16_t second = 0;
        ar >> first >> second;
        m_legacy[0] = first;
        m_legacy[1] = second;
    } else if (m_version >= 2) {
        ar >> m_legacy[0] >> m_legacy[1];
    } else {
        m_legacy[0] = 0;
        m_legacy[1] = 0;
    }

    if (storing) {
        for (const auto& attributes : m_lineAttributes)
            ar.WriteObject(attributes.get());
    } else if (m_version >= 7) {
        for (int curve = 0; curve < curveCount; ++curve) {
            auto& slot = m_lineAttributes[size_t(curve)];
            auto* attributes = ar.ReadObjectAs<CLineAttributes>();
            // Claimed so the archive's scope knows the plant owns the attributes now held in the
            // slot.
            CLoadScope::Claim(ar, attributes);
            // An object read before may still be referenced by the archive; it stays with the plant.
            m_dropped.push_back(std::move(slot));
            // A null reference in the file gets fresh pens from the settings for that curve, e.g.
            // curve 3 loads curve 3's pen.
            if (attributes) {
                slot.reset(attributes);
            } else {
                slot = std::make_unique<CLineAttributes>();
                slot->Load(curve);
            }
        }
    } else {
        // Older files have no curves: the pens come from the registry.
        ReloadLineAttributes();
    }
}

} // namespace nb

/*
 * Loads and saves the standard-values file, a serialized CBasePlant, and reports failures through
 * a replaceable reporter. ReadFrom accepts either a full object record or the plant's bare fields,
 * told apart by a zero first 16-bit word, and then Relink repairs the object graph so that the
 * plant's machines and their tools point back to it and foreign owners reached from it are
 * deleted. Saving serializes into memory first and hands the bytes to FileWriter::replace. Load
 * and the save paths catch CException and pass it to the reporter that ScopedStdValuesReporter
 * installed, or to ReportFileException when none is installed.
 */
#include "stdvalues/StandardValues.h"

#include "ArchiveException.h"
#include "ContentArchive.h"
#include "FileException.h"
#include "FileGate.h"
#include "FileWriter.h"
#include "GatedFile.h"
#include "alarms/AlarmFiles.h"
#include "recording/LineAttributes.h"
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "tree/ModelClasses.h"
#include "values/BaseValue.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>
#include <vector>

namespace nb {

NB_IMPLEMENT_DYNAMIC(CStandardValues, CObject)

namespace {

// An empty Reporter here means report falls back to ReportFileException.
CStandardValues::Reporter& reporterSlot()
{
    static CStandardValues::Reporter reporter;
    return reporter;
}

void report(const QString& path, const CException& exception, bool saving, unsigned promptId)
{
    if (const auto& reporter = reporterSlot())
        reporter(path, exception, saving, promptId);
    else
        ReportFileException(path, exception, saving, promptId);
}

template <typename T>
bool contains(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

// Makes the plant the owner of its machines and their tools. Each listed machine is taken out of
// any other plant's list, and each of its tools is taken from any other parent machine; those
// foreign plants and machines are collected, followed transitively, and deleted at the end.
// Plant-level tools not held by a listed machine leave the plant's tool list, and curves pointing
// at their values are detached.
void CStandardValues::Relink(CBasePlant& plant)
{
    std::vector<CBasePlant*> plants;     // foreign plants found
    std::vector<CBaseEngine*> machines;  // machines outside the plant's list found
    std::vector<CBaseEngine*> walk;      // machines whose references are still to follow
    auto notePlant = [&](CBasePlant* other) {
        // Null, the plant itself and duplicates are skipped, so each foreign plant is noted once
        // and deleted once; its machines are queued to be followed.
        if (!other || other == &plant || contains(plants, other))
            return;
        plants.push_back(other);
        for (int i = 0; i < other->GetEngines().GetCount(); ++i)
            walk.push_back(other->GetEngines().GetEngine(i));
    };
    auto noteMachine = [&](CBaseEngine* machine) {
        // Machines the plant lists are kept; only outside ones are collected and queued.
        if (!machine || plant.GetEngines().IndexOf(machine) >= 0 || contains(machines, machine))
            return;
        machines.push_back(machine);
        walk.push_back(machine);
    };

    for (int i = 0; i < plant.GetEngines().GetCount(); ++i) {
        CBaseEngine* machine = plant.GetEngines().GetEngine(i);
        CBasePlant* other = machine->GetPlant();
        if (other && other != &plant) {
            // Taken out of the foreign plant's list before that plant is deleted, so deleting it
            // cannot take this machine along.
            other->GetEngines().Remove(machine);
            notePlant(other);
        }
        for (int t = 0; t < machine->GetTools().GetCount(); ++t) {
            CBaseTool* tool = machine->GetTools().GetTool(t);
            CBaseEngine* parent = tool->GetEngine();
            if (parent && parent != machine) {
                // Taken from the foreign parent's list so that deleting the parent cannot delete a
                // tool this machine now owns.
                parent->GetTools().Remove(tool);
                noteMachine(parent);
                if (plant.GetEngines().IndexOf(parent) < 0)
                    notePlant(parent->GetPlant());
            }
            tool->SetEngine(machine);
        }
        machine->SetPlant(&plant);
    }
    // Plant-level tools can name machines outside the list; those machines are collected too.
    for (int t = 0; t < plant.GetTools().GetCount(); ++t)
        noteMachine(plant.GetTools().GetTool(t)->GetEngine());
    // What the foreign parents refer to is foreign too.
    while (!walk.empty()) {
        // The pop order does not matter: the note lambdas ignore anything already noted, so the
        // walk ends once no new plant or machine turns up.
        CBaseEngine* machine = walk.back();
        walk.pop_back();
        notePlant(machine->GetPlant());
        for (int t = 0; t < machine->GetTools().GetCount(); ++t)
            noteMachine(machine->GetTools().GetTool(t)->GetEngine());
    }

    // Devices and values the plant keeps.
    std::set<const CBaseTool*> tools;
    // Only tools reached through the plant's own machines count as kept.
    for (int i = 0; i < plant.GetEngines().GetCount(); ++i) {
        const CBaseEngine* machine = plant.GetEngines().GetEngine(i);
        for (int t = 0; t < machine->GetTools().GetCount(); ++t)
            tools.insert(machine->GetTools().GetTool(t));
    }
    // Gathered first and removed afterwards, so removals do not shift the list while it is being
    // scanned.
    std::vector<CBaseTool*> foreignTools;
    for (int t = 0; t < plant.GetTools().GetCount(); ++t) {
        if (!tools.count(plant.GetTools().GetTool(t)))
            foreignTools.push_back(plant.GetTools().GetTool(t));
    }
    for (CBaseTool* tool : foreignTools)
        plant.GetTools().Remove(tool);
    for (int curve = 0; curve < CBasePlant::curveCount; ++curve) {
        CLineAttributes* attributes = plant.GetLineAttributes(curve);
        // A curve whose value belongs to a dropped tool is detached; a curve with no value is left
        // alone.
        if (attributes->GetValue() && !tools.count(attributes->GetValue()->GetOwner()))
            attributes->SetValue(nullptr);
    }

    // A foreign plant deletes the machines it lists; the others go on their own.
    std::vector<CBaseEngine*> strays;
    // A machine still listed by a foreign plant goes with that plant's deletion; only unlisted
    // ones are deleted separately, so none is deleted twice.
    for (CBaseEngine* machine : machines) {
        const bool listed = std::any_of(plants.begin(), plants.end(), [machine](const CBasePlant* other) {
            return other->GetEngines().IndexOf(machine) >= 0;
        });
        if (!listed)
            strays.push_back(machine);
    }
    for (CBasePlant* other : plants)
        delete other;
    for (CBaseEngine* machine : strays)
        delete machine;
}

CStandardValues::CStandardValues() = default;

CStandardValues::~CStandardValues() = default;

CStandardValues::Reporter& CStandardValues::ReporterInForce()
{
    return reporterSlot();
}

std::unique_ptr<CBasePlant> CStandardValues::ReadFrom(QIODevice& file)
{
    // Registered first so the archive can create the model's classes while loading.
    RegisterModelClasses();
    const qint64 start = file.pos();
    uint16_t first = 0;
    {
        char bytes[2] = {};
        if (file.read(bytes, 2) != 2)
            throw CArchiveException(CArchiveException::endOfFile, QString());
        // Read as little-endian: bytes 0x34 0x12 give 0x1234. The seek back lets the archive start
        // at the same position.
        first = uint16_t(uint8_t(bytes[0]) | (uint8_t(bytes[1]) << 8));
        if (!file.seek(start))
            throw CFileException(CFileException::badSeek, QString());
    }
    CContentArchive ar(&file, CArchive::load);
    ar.SetContentMask(ARCHIVE_CONTENT_STDVALUES);
    std::unique_ptr<CBasePlant> plant;
    // A non-zero word means an object record; a null result from it is thrown as badIndex.
    if (first != 0) {
        plant.reset(ar.ReadObjectAs<CBasePlant>());
        if (!plant)
            ar.ThrowArchiveException(CArchiveException::badIndex);
    } else {
        // The plant's own fields without the object's header.
        plant = std::make_unique<CBasePlant>();
        plant->Serialize(ar);
    }
    ar.Close();
    // Runs only after the whole plant has been read, when every link it repairs exists.
    Relink(*plant);
    return plant;
}

void CStandardValues::WriteTo(QIODevice& file, const CBasePlant& plant)
{
    // Writes the full object record form, the one ReadFrom reads when the first word is non-zero.
    CContentArchive ar(&file, CArchive::store);
    ar.SetContentMask(ARCHIVE_CONTENT_STDVALUES);
    ar.WriteObject(&plant);
    ar.Close();
}

int CStandardValues::Load(const QString& path)
{
    // Any earlier plant is dropped first, so after a failed load m_plant is empty. The result is 1
    // on success and 0 once the failure has been reported.
    m_plant.reset();
    try {
        GatedFile file;
        const FileGate::Refusal refusal = file.open(path);
        // A refusal by the gate becomes a CFileException with its errno and is reported like any
        // other read failure.
        if (refusal != FileGate::Refusal::None)
            throw CFileException::FromErrno(FileGate::errnoOf(refusal, file.error()), path);
        m_plant = ReadFrom(file);
        return 1;
    } catch (const CException& e) {
        report(path, e, false, IDS_OPEN_FAILED);
        return 0;
    }
}

bool CStandardValues::WriteFile(const QString& path, const CBasePlant& plant)
{
    try {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // Serializing into memory first means a failure while archiving throws before the file on
        // disk is touched.
        buffer.open(QIODevice::WriteOnly);
        WriteTo(buffer, plant);
        buffer.close();
        // The old file stays until every byte of the new one is written; a file Load would
        // refuse is not written at all.
        FileWriter::Options options;
        options.readerLimit = FileGate::defaultLimit;
        const FileWriteResult written = FileWriter::replace(path, bytes, options);
        if (!written)
            throw CFileException::FromErrno(written.Error() != 0 ? written.Error() : EIO, path);
        return true;
    } catch (const CException& e) {
        report(path, e, true, IDS_SAVE_FAILED);
        return false;
    }
}

int CStandardValues::Save(const QString& path)
{
    // With no plant there is nothing to write: a generic file error is reported and 0 returned.
    if (!m_plant) {
        report(path, CFileException(CFileException::genericException, path), true, IDS_SAVE_FAILED);
        return 0;
    }
    return WriteFile(path, *m_plant) ? 1 : 0;
}

int CStandardValues::SaveDevice(const QString& path, CBaseTool* device)
{
    if (!device) {
        report(path, CFileException(CFileException::genericException, path), true, IDS_SAVE_FAILED);
        return 0;
    }
    // The plant is emptied or newly made, so the file holds one new machine that lists only the
    // device.
    if (m_plant)
        m_plant->Clear();
    else
        m_plant = std::make_unique<CBasePlant>();
    auto* machine = new CBaseEngine(m_plant.get());
    m_plant->GetEngines().Add(machine);
    // The machine lists the live device only while it is written; it never deletes it.
    struct Borrow {
        CBaseEngine* machine;
        CBaseTool* device;
        // Runs when SaveDevice returns, including after a failed write, so the device is out of
        // the machine's list before the plant is next cleared or destroyed.
        ~Borrow() { machine->GetTools().Remove(device); }
    } borrow{machine, device};
    machine->GetTools().Add(device);
    return WriteFile(path, *m_plant) ? 1 : 0;
}

// Installs reporter and keeps the one it replaces; the destructor restores that one, so nested
// scopes unwind in order.
ScopedStdValuesReporter::ScopedStdValuesReporter(CStandardValues::Reporter reporter)
    : m_previous(std::exchange(reporterSlot(), std::move(reporter)))
{
}

ScopedStdValuesReporter::~ScopedStdValuesReporter()
{
    reporterSlot() = std::move(m_previous);
}

} // namespace nb

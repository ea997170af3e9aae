/*
 * Serializes the recording root. Storing writes the plant reference, then span, interval and mode.
 * Loading reads by schema, takes ownership of the plant as soon as it exists, raises span and
 * interval to at least 1, and checks the tree before returning. m_plant and m_borrowed together
 * decide whether DeleteOwnedPlant frees the plant, so each path that replaces m_plant goes through
 * DeleteOwnedPlant first.
 */
#include "datalog/WriterFile.h"

#include "Archive.h"
#include "tree/BaseEngine.h"
#include "tree/BaseEngines.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "tree/LoadScope.h"

#include <algorithm>

namespace nb {

NB_IMPLEMENT_SERIAL(CWriterFile, CObject, CWriterFile::currentSchema | VERSIONABLE_SCHEMA)

CWriterFile::CWriterFile() = default;

CWriterFile::~CWriterFile()
{
    DeleteOwnedPlant();
}

void CWriterFile::DeleteOwnedPlant()
{
    // A borrowed plant stays with its owner and only an owned one is freed; the flag is reset, so
    // the empty state counts as owned.
    if (!m_borrowed)
        delete m_plant;
    m_plant = nullptr;
    m_borrowed = 0;
}

void CWriterFile::SetPlant(CBasePlant* plant, bool borrowed)
{
    // Setting the same plant again only changes the borrowed flag, because deleting it here would
    // leave m_plant dangling.
    if (plant != m_plant)
        DeleteOwnedPlant();
    m_plant = plant;
    m_borrowed = borrowed ? 1 : 0;
}

void CWriterFile::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteObject(m_plant);
        ar << m_span << m_interval << m_mode;
        return;
    }

    const int schema = ar.GetObjectSchema();
    if (schema > currentSchema)
        ar.ThrowArchiveException(CArchiveException::newerVersion);
    // The old plant goes before reading, so a later throw leaves no stale plant behind.
    DeleteOwnedPlant();
    auto* plant = ar.ReadObjectAs<CBasePlant>();
    if (plant) {
        // Ours from here on, also when the rest of the file turns out bad.
        CLoadScope::Claim(ar, plant);
        m_plant = plant;
        m_borrowed = 0;
    }
    // A null object reference is refused as a bad file.
    if (!plant)
        ar.ThrowArchiveException(CArchiveException::badIndex);

    int32_t span = 0;
    int32_t interval = 0;
    // Schema 0 stores WORDs, which are read unsigned and widened, so 65535 stays 65535.
    if (schema == 0) {
        uint16_t shortSpan = 0;
        uint16_t shortInterval = 0;
        ar >> shortSpan >> shortInterval;
        span = shortSpan;
        interval = shortInterval;
    } else {
        ar >> span >> interval;
    }
    if (schema >= 2) {
        ar >> m_mode;
    } else {
        // Older files kept the recording's header in the plant.
        m_mode = MODE_DATALOG;
        // The legacy header values replace whatever span and interval were read above.
        interval = plant->GetLegacyValue(0);
        span = plant->GetLegacyValue(1);
    }
    // A stored interval of 0 or -3 becomes 1.
    m_span = std::max<int32_t>(span, 1);
    m_interval = std::max<int32_t>(interval, 1);
    CheckRecording(ar, *plant);
}

void CWriterFile::CheckRecording(CArchive& ar, const CBasePlant& plant)
{
    const CBaseTools& tools = plant.GetTools();
    const CBaseEngines& engines = plant.GetEngines();
    for (int i = 0; i < tools.GetCount(); ++i) {
        const CBaseTool* tool = tools.GetTool(i);
        if (!tool)
            continue;
        // A device of a machine that the plant does not hold would belong to nobody.
        bool placed = tool->GetEngine() == nullptr;
        // A device without a machine counts as placed; otherwise its machine pointer must equal
        // one of the plant's engines.
        for (int e = 0; e < engines.GetCount() && !placed; ++e)
            placed = engines.GetAt(e) == tool->GetEngine();
        if (!placed)
            ar.ThrowArchiveException(CArchiveException::badIndex);
        if (!tool->UsesRecordMaps())
            continue;
        const CCyclicBuffer* buffers[] = {tool->GetRecordingBuffer(RECORDING_DATALOG),
                                          tool->GetRecordingBuffer(RECORDING_STS)};
        for (const auto& [id, offset] : tool->GetRecordOffsets()) {
            const uint16_t* width = tool->GetRecordWidths().Find(id);
            if (!width || *width == 0)
                ar.ThrowArchiveException(CArchiveException::badIndex);
            // The sum is taken in 64 bits so offset plus width cannot overflow; end is one past
            // the last word used.
            const int64_t end = int64_t(offset) + *width;
            for (const CCyclicBuffer* buffer : buffers) {
                // A buffer that is absent or not open is not checked.
                if (!buffer || !buffer->IsOpen())
                    continue;
                // This is the record length in 16-bit words. For example, 10 values of 4 bytes
                // give 20 words, so a value at offset 18 with width 2 fits (end 20) and one with
                // width 3 is refused.
                const int64_t recordWords =
                    int64_t(buffer->GetValuesPerRecord()) * buffer->GetBytesPerValue() / int64_t(sizeof(uint16_t));
                if (end > recordWords)
                    ar.ThrowArchiveException(CArchiveException::badIndex);
            }
        }
    }
}

} // namespace nb

#pragma once
#include "Object.h"

#include <cstdint>

namespace nb {

class CBasePlant;

// What a recording file (.llo) is: the root object holding the plant tree with its ring
// buffers, the span and interval of the recording in seconds, and the recorder that made it.
//
// Stored as class "CWriterFile", schema 2: the plant as an object reference (its own class
// record and tree; the content mask of the archive chooses the data-logging or the
// short-term-storage buffers and travels with the plant), then span, interval and mode as
// DWORDs. Schema 0 held span and interval as WORDs and schema 1 as DWORDs, both without the
// mode; their interval and span are the plant's two legacy header values (interval first).
// A schema above 2 is a file of a newer version (CArchiveException::newerVersion).
//
// Loading checks the recording before anything uses it: there must be a plant, every device's
// machine must be one of the plant's, and every recorded value's place in its device's records must lie inside the records of the buffers
// the file holds, with a width of at least one word; otherwise the file is refused as a bad
// file (CArchiveException::badIndex). Span and interval of 0 or below are read as 1.
class CWriterFile : public CObject {
    NB_DECLARE_SERIAL(CWriterFile)
public:
    enum Mode : int32_t {
        MODE_DATALOG = 0, // data logging
        MODE_STS = 1,     // short-term storage
    };
    static constexpr int currentSchema = 2;

    CWriterFile();
    ~CWriterFile() override;
    CWriterFile(const CWriterFile&) = delete;
    CWriterFile& operator=(const CWriterFile&) = delete;

    void Serialize(CArchive& ar) override;

    CBasePlant* GetPlant() const { return m_plant; }
    // Takes the plant; borrowed: it stays its owner's, else this object deletes it. A plant
    // owned before is deleted first.
    void SetPlant(CBasePlant* plant, bool borrowed);
    bool IsBorrowed() const { return m_borrowed != 0; }

    int32_t GetSpan() const { return m_span; }
    void SetSpan(int32_t span) { m_span = span; }
    int32_t GetInterval() const { return m_interval; }
    void SetInterval(int32_t interval) { m_interval = interval; }
    int32_t GetMode() const { return m_mode; }
    void SetMode(int32_t mode) { m_mode = mode; }

private:
    void DeleteOwnedPlant();
    // The recorded values of every device fit the records of its buffers.
    static void CheckRecording(CArchive& ar, const CBasePlant& plant);

    CBasePlant* m_plant = nullptr;
    int32_t m_borrowed = 0;
    int32_t m_span = 0;
    int32_t m_interval = 0;
    int32_t m_mode = MODE_DATALOG;
};

} // namespace nb

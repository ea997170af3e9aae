#pragma once
#include "Archive.h"

#include <cstdint>

namespace nb {

// Content masks: which parts of the plant tree an archive carries. Every bit set is
// everything; the named values leave out what their files do not hold.
enum : int32_t {
    ARCHIVE_CONTENT_ALL = -1,
    ARCHIVE_CONTENT_STS = -2,          // short-term-storage recordings
    ARCHIVE_CONTENT_DATALOG = -129,    // data-logging recordings
    ARCHIVE_CONTENT_STDVALUES = -386,  // standard-value files
};

// The archive of the program's own files: an archive that carries the content mask, set by
// whoever opens the file before the plant tree is written or read.
class CContentArchive : public CArchive {
public:
    CContentArchive(QIODevice* file, unsigned mode, int bufferSize = defaultBufferSize);

    int32_t GetContentMask() const { return m_contentMask; }
    void SetContentMask(int32_t mask) { m_contentMask = mask; }

    // The mask that serialization code works with: a content archive's own, everything for
    // any other archive.
    static int32_t ContentMaskOf(const CArchive& ar);

private:
    int32_t m_contentMask = ARCHIVE_CONTENT_ALL;
};

} // namespace nb

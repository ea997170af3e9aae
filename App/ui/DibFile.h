#pragma once
#include "DibFormat.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace nb {

// A bitmap file read through the FileGate as far as its header says it reaches, and no further:
// the header is judged first (DibFormat::ParseHeader), so a large file whose start says it is no
// usable bitmap, or one whose picture would be over the decode limit, is refused after reading a
// few bytes. What follows the bits is never read.
struct DibFile {
    enum class Result {
        Ok,          // bytes hold the bitmap up to the end of its bits; layout is Parse's
        Unreadable,  // the gate refused it as no file to read, or a read failed (error says why)
        BadFormat,   // no sound bitmap (also an empty one, or one over the file limit)
        OverLimit,   // sound, but its decoded picture would take more than the decode limit
    };

    Result result = Result::BadFormat;
    int error = 0;
    QByteArray bytes;
    DibFormat::Layout layout;
    // What the decoded picture takes (also when over the limit).
    int64_t decodedBytes = 0;

    // fileHeader: the file must begin with "BM"; otherwise a bitmap without the file header
    // passes too. A negative decode limit is none.
    static DibFile Read(const QString& path, int64_t fileLimit, int64_t decodeLimit, bool fileHeader);
};

} // namespace nb

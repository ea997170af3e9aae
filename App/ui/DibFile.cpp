#include "DibFile.h"

#include "FileGate.h"

#include <algorithm>

namespace nb {

namespace {

// Reads on until bytes holds size bytes or the file ends; false on a read error.
bool readUpTo(FileGate::File& file, QByteArray& bytes, int64_t size)
{
    while (bytes.size() < size) {
        const qsizetype at = bytes.size();
        bytes.resize(qsizetype(size));
        const int64_t n = file.read(bytes.data() + at, size - at);
        bytes.resize(at + qsizetype(std::max<int64_t>(n, 0)));
        if (n < 0)
            return false;
        if (n == 0)
            break;
    }
    return true;
}

} // namespace

DibFile DibFile::Read(const QString& path, int64_t fileLimit, int64_t decodeLimit, bool fileHeader)
{
    DibFile out;
    FileGate::File file = FileGate::open(path, fileLimit);
    if (!file.isOpen()) {
        out.result = file.refusal() == FileGate::Refusal::TooLarge ? Result::BadFormat : Result::Unreadable;
        out.error = file.error();
        return out;
    }
    const auto failed = [&out, &file](Result result) {
        out.result = result;
        out.error = result == Result::Unreadable ? file.error() : 0;
        out.bytes = QByteArray();
        return std::move(out);
    };
    if (!readUpTo(file, out.bytes, DibFormat::kMaxHeadBytes))
        return failed(Result::Unreadable);
    if (fileHeader && !out.bytes.startsWith("BM"))
        return failed(Result::BadFormat);
    DibFormat::Layout head;
    if (DibFormat::ParseHeader(out.bytes, file.stamp().size, head) != DibFormat::Result::Ok)
        return failed(Result::BadFormat);
    out.decodedBytes = DibFormat::DecodedBytes(head);
    if (decodeLimit >= 0 && out.decodedBytes > decodeLimit)
        return failed(Result::OverLimit);

    const int64_t needed = head.bitsOffset + head.bitsSize;
    if (out.bytes.size() > needed)
        out.bytes.truncate(qsizetype(needed));
    out.bytes.reserve(qsizetype(needed));
    if (!readUpTo(file, out.bytes, needed))
        return failed(Result::Unreadable);
    // Checked again on what was read: the file may have changed since its size was taken.
    if (DibFormat::Parse(out.bytes, out.layout) != DibFormat::Result::Ok)
        return failed(Result::BadFormat);
    out.decodedBytes = DibFormat::DecodedBytes(out.layout);
    if (decodeLimit >= 0 && out.decodedBytes > decodeLimit)
        return failed(Result::OverLimit);
    out.result = Result::Ok;
    return out;
}

} // namespace nb

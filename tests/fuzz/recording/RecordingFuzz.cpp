// The recordings' ring buffers: a ring-buffer file taken up after a restart, and the buffer
// images inside an archive (mapped from the archive's file, or copied from memory). Every buffer
// that opens is read to its end, record by record and channel by channel.
#include "Archive.h"
#include "Exception.h"
#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "ModelTestSupport.h"
#include "recording/CyclicBuffer.h"
#include "recording/STSCyclicBuffer.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace nb;

namespace {

uint32_t le32(const QByteArray& b, int at)
{
    if (b.size() < at + 4)
        return 0;
    uint32_t v = 0;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

// C x B bytes, at least one.
int recordSize(const CCyclicBuffer& buffer)
{
    return std::max(buffer.GetValuesPerRecord() * buffer.GetBytesPerValue(), 1);
}

void readAll(CCyclicBuffer& buffer)
{
    const int recordBytes = buffer.GetValuesPerRecord() * buffer.GetBytesPerValue();
    std::vector<uint8_t> record(static_cast<size_t>(recordSize(buffer)));
    int position = -1;
    int records = 0;
    for (;;) {
        int length = static_cast<int>(record.size());
        double time = 0;
        if (!buffer.ReadNext(position, record.data(), &length, &time))
            break;
        NB_FUZZ_CHECK(length == recordBytes);
        // The slot after the newest always ends a read.
        NB_FUZZ_CHECK(++records <= buffer.GetCapacity());
    }
    NB_FUZZ_CHECK(records <= buffer.GetCount());

    for (int width : {1, 2}) {
        for (int channel : {0, buffer.GetValuesPerRecord() - 1, buffer.GetValuesPerRecord()}) {
            // Room for 64 values of the buffer's size.
            std::vector<uint8_t> values(64 * static_cast<size_t>(std::max(buffer.GetBytesPerValue(), 1)));
            double times[64] = {};
            int count = 64;
            position = -1;
            buffer.ReadChannel(channel, position, values.data(), times, &count, width);
            NB_FUZZ_CHECK(count <= 64);
            count = 0;
            position = -1;
            buffer.ReadChannel(channel, position, nullptr, nullptr, &count, width);
        }
    }
}

void fromFile(fuzz::FuzzInput& in, bool sts)
{
    const QByteArray file = in.rest();
    // The shape the program asks for is the one in the header when it is small enough;
    // anything else has the file replaced by a new one of a small shape.
    int capacity = static_cast<int>(le32(file, 12));
    int values = static_cast<int>(le32(file, 16));
    int bytes = static_cast<int>(le32(file, 20));
    if (capacity < 0 || capacity > 4096 || values < 0 || values > 64 || bytes < 0 || bytes > 8) {
        capacity = 3;
        values = 2;
        bytes = 2;
    }
    const QString path = fuzz::writeTempFile(QStringLiteral("ring.tmp"), file);
    if (path.isEmpty())
        return;
    std::unique_ptr<CCyclicBuffer> buffer = sts ? std::make_unique<CSTSCyclicBuffer>() : std::make_unique<CCyclicBuffer>();
    if (!buffer->Create(path, capacity, values, bytes, 0) || !buffer->IsOpen())
        return;
    readAll(*buffer);
    std::vector<uint8_t> record(static_cast<size_t>(values * bytes + 1), 0x5A);
    for (int i = 0; i < 3; ++i)
        buffer->AddRecord(record.data(), 45000.0 + i);
    if (sts)
        static_cast<CSTSCyclicBuffer&>(*buffer).SetActiveCapacity(2);
    readAll(*buffer);
}

void fromArchive(fuzz::FuzzInput& in, bool mapped)
{
    QByteArray bytes = in.rest();
    QBuffer memory(&bytes);
    QFile disk;
    QIODevice* device = &memory;
    if (mapped) {
        const QString path = fuzz::writeTempFile(QStringLiteral("buffers.bin"), bytes);
        if (path.isEmpty())
            return;
        disk.setFileName(path);
        device = &disk;
    }
    if (!device->open(QIODevice::ReadOnly))
        return;
    std::vector<std::unique_ptr<CCyclicBuffer>> buffers;
    try {
        CArchive ar(device, CArchive::load);
        for (int i = 0; i < 4 && ar.BytesLeft() > 0; ++i) {
            CCyclicBuffer* buffer = ar.ReadObjectAs<CCyclicBuffer>();
            // A back-reference answers an object read before: owned once.
            if (std::none_of(buffers.begin(), buffers.end(), [&](const auto& b) { return b.get() == buffer; }))
                buffers.emplace_back(buffer);
        }
        ar.Close();
    } catch (const CException&) {
        // a damaged archive: the buffers read before it stay usable
    }
    for (const auto& buffer : buffers) {
        if (!buffer)
            continue;
        readAll(*buffer);
        // Read-only: nothing may be written into the mapped file.
        const std::vector<uint8_t> record(static_cast<size_t>(recordSize(*buffer)), 0x5A);
        NB_FUZZ_CHECK(buffer->AddRecord(record.data(), 1.0) == 0 || !buffer->IsReadOnly());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initOnce();
    static test::PlantSettings* const settings = new test::PlantSettings;
    (void)settings;
    fuzz::FuzzInput in(data, size);
    switch (in.byte() % 4) {
    case 0: fromFile(in, false); break;
    case 1: fromFile(in, true); break;
    case 2: fromArchive(in, false); break;
    default: fromArchive(in, true); break;
    }
    return 0;
}

// Alarm files: the header and the records after it, read as the alarm list and the print read
// them. Every record read is shown and written to a file of its own, which must read back to
// the same record.
#include "Exception.h"
#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "ModelTestSupport.h"
#include "alarms/AlarmFiles.h"
#include "alarms/AlarmItem.h"

#include <QFile>

using namespace nb;

namespace {

void show(const CAlarmItem& item)
{
    item.GetComeTime();
    item.GetGoneTime();
    item.GetUserName();
    const int lines = item.GetLineCount();
    NB_FUZZ_CHECK(lines >= 0);
    for (int i = 0; i < lines && i < 64; ++i)
        item.GetLine(i);
}

QByteArray written(const CAlarmItem& item)
{
    QFile file(fuzz::tempFolder() + QStringLiteral("/written.alm"));
    NB_FUZZ_CHECK(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
    NB_FUZZ_CHECK(WriteAlarmRecord(file, item));
    file.seek(0);
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initOnce();
    static test::PlantSettings* const settings = new test::PlantSettings;
    (void)settings;
    // Errors end the read; the box they would show is left out.
    int reports = 0;
    ScopedAlarmFileReporter reporter([&](const QString&, const CException&, bool, unsigned) { ++reports; });

    const QString path = fuzz::writeTempFile(QStringLiteral("01.alm"),
                                             QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return 0;
    CAlarmFileHeader header;
    if (!ReadAlarmFileHeader(file, &header)) {
        NB_FUZZ_CHECK(size < size_t(CAlarmFileHeader::size));
        return 0;
    }
    header.GetHeaderTime();
    header.GetDateText();
    for (uint32_t i = 0; i < header.GetRecordCount() && i < 256; ++i) {
        std::unique_ptr<CAlarmItem> item;
        if (!ReadAlarmRecord(file, item)) {
            NB_FUZZ_CHECK(reports > 0 || file.atEnd());
            break;
        }
        NB_FUZZ_CHECK(item != nullptr);
        show(*item);
        // Written and read back, the record is the same.
        const QByteArray once = written(*item);
        QFile back(fuzz::tempFolder() + QStringLiteral("/written.alm"));
        NB_FUZZ_CHECK(back.open(QIODevice::ReadOnly));
        std::unique_ptr<CAlarmItem> again;
        NB_FUZZ_CHECK(ReadAlarmRecord(back, again) && again);
        back.close();
        fuzz::checkSameBytes(written(*again), once, "alarm record written once and twice");
    }
    return 0;
}

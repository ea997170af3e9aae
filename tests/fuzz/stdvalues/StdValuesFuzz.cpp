// Standard-value files as the program reads and writes them (CStandardValues): any bytes load or
// are refused with an archive or file error; a tree that loads is written back, and what was
// written loads again, with the same bytes the third time (map entries within a hash bucket turn
// round with each writing, as in the class library).
#include "PlantArchiveFuzz.h"
#include "stdvalues/StandardValues.h"

#include <QBuffer>

namespace {

QByteArray written(const nb::CBasePlant& plant)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    nb::CStandardValues::WriteTo(buffer, plant);
    return bytes;
}

std::unique_ptr<nb::CBasePlant> read(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return nb::CStandardValues::ReadFrom(buffer);
}

std::unique_ptr<nb::CBasePlant> readWritten(const QByteArray& bytes)
{
    try {
        std::unique_ptr<nb::CBasePlant> plant = read(bytes);
        NB_FUZZ_CHECK(plant != nullptr);
        return plant;
    } catch (const nb::CException& e) {
        const auto* archive = dynamic_cast<const nb::CArchiveException*>(&e);
        std::fprintf(stderr, "a written standard-value file does not load again: cause %d\n",
                     archive ? archive->Cause() : -1);
        if (const char* dump = std::getenv("NB_FUZZ_DUMP")) {
            QFile file(QString::fromLocal8Bit(dump));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        }
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nb::fuzz::initOnce();
    // Made once and kept for the whole run.
    static nb::test::PlantSettings* const settings = new nb::test::PlantSettings;
    (void)settings;

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::unique_ptr<nb::CBasePlant> plant;
    try {
        plant = read(bytes);
    } catch (const nb::CException&) {
        return 0; // a damaged file: a clear error is all that is asked
    }
    if (!plant)
        return 0;

    QByteArray once;
    try {
        once = written(*plant);
    } catch (const nb::CException&) {
        return 0; // loaded, but more than the stored form can carry
    }
    std::unique_ptr<nb::CBasePlant> again = readWritten(once);
    const QByteArray twice = written(*again);
    again = readWritten(twice);
    nb::fuzz::checkSameBytes(once, written(*again), "standard values written once and three times");
    return 0;
}

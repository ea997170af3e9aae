// Standard-value files: the plant tree with the standard-value mask.
#include "PlantArchiveFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nb::fuzz::fuzzPlantArchive(data, size, nb::ARCHIVE_CONTENT_STDVALUES);
    return 0;
}

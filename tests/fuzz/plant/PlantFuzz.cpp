// Plant archives with the masks of the program's own files: the whole tree, and the short-term
// storage and data-logging recordings with their ring-buffer images.
#include "PlantArchiveFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const int32_t masks[] = {nb::ARCHIVE_CONTENT_ALL, nb::ARCHIVE_CONTENT_STS, nb::ARCHIVE_CONTENT_DATALOG};
    nb::fuzz::fuzzPlantArchive(data + 1, size - 1, masks[data[0] % 3]);
    return 0;
}

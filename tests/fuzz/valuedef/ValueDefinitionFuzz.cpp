// The definition lines of a device file: the first line of the input is the definition, the
// lines after it are what a definition ending in "\" continues with.
#include "Exception.h"
#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "ModelTestSupport.h"
#include "TextFileReader.h"
#include "tree/BaseTool.h"
#include "values/BaseValue.h"
#include "values/ValueDefinition.h"

using namespace nb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initOnce();
    static test::PlantSettings* const settings = new test::PlantSettings;
    (void)settings;
    fuzz::FuzzInput in(data, size);
    // Device files are Windows-1252.
    const QString definition = QString::fromLatin1(in.until('\n'));
    const QString path = fuzz::writeTempFile(QStringLiteral("device.asm"), in.rest());
    CTextFileReader reader;
    if (path.isEmpty() || !reader.Open(path))
        return 0;

    CBaseTool tool(nullptr);
    tool.SetDeviceNr(3);
    std::unique_ptr<CBaseValue> value;
    try {
        const int result = CreateParamFromDefinition(&tool, definition, &reader, value);
        NB_FUZZ_CHECK((result == 0) == (value != nullptr));
        NB_FUZZ_CHECK(result == 0 || result == definitionDropped);
    } catch (const CException&) {
        NB_FUZZ_CHECK(value == nullptr);
    }
    return 0;
}

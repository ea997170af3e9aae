// Option files: every line of the file ("%OPT n K|P|V ..." definitions, ";!" lines, comments)
// read for a plant with devices 1 and 2; then the definitions' words are read (the devices
// answer with words of the input) and the options tested.
#include "Exception.h"
#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "ModelTestSupport.h"
#include "options/OptionSet.h"
#include "readers/MessageList.h"
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "values/BaseValue.h"
#include "values/ValueList.h"

using namespace nb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initOnce();
    static test::PlantSettings* const settings = new test::PlantSettings;
    (void)settings;
    fuzz::FuzzInput in(data, size);
    const uint16_t answer = in.word();
    const bool readOk = in.byte() & 1;
    const QString path = fuzz::writeTempFile(QStringLiteral("plant.opt"), in.rest());
    if (path.isEmpty())
        return 0;

    CBasePlant plant;
    auto* engine = new CBaseEngine(&plant);
    plant.GetEngines().Add(engine);
    for (int device = 1; device <= 2; ++device) {
        auto* tool = new CBaseTool(engine);
        tool->SetDeviceNr(device);
        {
            // What the devices answer: words of the input.
            SingleLock lock(tool->GetLock());
            for (int i = 0; i < 64; ++i)
                tool->SetWord(i, static_cast<uint16_t>(answer ^ (i * 0x0101 * device)));
        }
        engine->GetTools().Add(tool);
        plant.GetTools().Add(tool);
    }
    plant.CreateOptions();
    COptionSet& options = *plant.GetOptionSet();

    CMessageList messages;
    NB_FUZZ_CHECK(options.ReadOptionFile(path, &messages) == 0);
    options.Refresh([&](CValueList& values) {
        for (int i = 0; i < values.GetCount(); ++i)
            if (CBaseValue* value = values.GetValue(i))
                value->SetValid(1);
        return readOk;
    });
    for (int n = 1; n <= 32; ++n) {
        options.GetOption(n);
        options.TestBits(n, answer);
        options.TestValue(n, answer);
    }
    return 0;
}

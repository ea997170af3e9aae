// The visualization lines of a device file (";&" values and buttons): the input is the type,
// the object number, eight status words, then the rest of the line up to a line feed, and the
// continuation lines after it. A value that is made is shown with its unit and without.
#include "Exception.h"
#include "FormatedString.h"
#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "ModelTestSupport.h"
#include "TextFileReader.h"
#include "tree/BaseTool.h"
#include "values/BaseValue.h"
#include "values/DefinitionDefaults.h"
#include "visual/VisualFactory.h"
#include "visual/VisualLoadContext.h"
#include "visual/VisualTypes.h"
#include "visual/VisualWndBase.h"

using namespace nb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initOnce();
    // Word images of 64 words, status block 40..47.
    static test::PlantSettings* const settings = new test::PlantSettings;
    (void)settings;
    fuzz::FuzzInput in(data, size);
    const int type = VISUAL_HEXA + in.byte() % (VISUAL_BMPS - VISUAL_HEXA + 1);
    const int number = in.byte() % 12;
    CBaseTool tool(nullptr);
    {
        SingleLock lock(tool.GetLock());
        for (int i = 0; i < 8; ++i)
            tool.SetWord(40 + i, in.word());
    }
    QString rest = QString::fromLatin1(in.until('\n'));
    const QString path = fuzz::writeTempFile(QStringLiteral("device.asm"), in.rest());
    CTextFileReader reader;
    if (path.isEmpty() || !reader.Open(path))
        return 0;

    try {
        if (IsVisualButtonType(type)) {
            VisualLoadContext context;
            context.plantFile = settings->path();
            std::unique_ptr<CVisualWndBase> button = CreateVisualButton(type, number, rest, &context);
            NB_FUZZ_CHECK(button != nullptr);
            return 0;
        }
        DefinitionDefaults defaults;
        std::unique_ptr<CBaseValue> value = CreateVisualValue(type, &tool, number, rest, &reader, &defaults);
        if (!value)
            return 0;
        CFormatedString text;
        value->GetText(text, 0);
        value->GetText(text, 1);
        WrapVisualValue(std::move(value));
    } catch (const CException&) {
        // the device-file reader reports the line's error
    }
    return 0;
}

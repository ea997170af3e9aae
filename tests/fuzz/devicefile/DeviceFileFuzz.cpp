// Device files: the whole file read into the one device of a plant (parameters, text lists,
// remote-control values, event templates, pages and their window items, fault and recorded
// values, conditions on the option words). Each bad line must become one message.
#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "ModelTestSupport.h"
#include "readers/MessageList.h"
#include "tree/BasePlant.h"

#include <QFile>

using namespace nb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initOnce();
    // A version-2 plant file with one machine and one device that reads device.asm beside it;
    // word images of 64 words, status block 40..47.
    test::PlantSettings settings("[Config]\r\nDataBufferSize=64\r\nVisValuesStartID=40\r\nVisValuesCount=8\r\n"
                                 "[global]\r\nTestMode=0\r\n[Options]\r\nOpt3=5\r\n###CFG_VERSION2###\r\n"
                                 "[PLANT]\r\nENGINE1=Maschine\r\n[ENGINE1]\r\nTOOL1=Ger\xe4t\r\n[ENGINE1TOOL1]\r\n"
                                 "DEVICE_NR=7\r\nCanRead=1\r\nASM-FILE=device.asm\r\n");
    QFile device(settings.folder() + QStringLiteral("/device.asm"));
    if (!device.open(QIODevice::WriteOnly))
        return 0;
    device.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    device.close();

    CBasePlant plant;
    CMessageList messages;
    plant.Load(settings.path(), 0, &messages);
    messages.GetEntryTexts();
    return 0;
}

// The plant file alone: any bytes as the plant file; a device that names "device.asm" reads a
// valid device file of the reader tests. Every bad line must become a message or a refused load.
#include "FuzzSupport.h"
#include "ModelTestSupport.h"
#include "readers/MessageList.h"
#include "tree/BasePlant.h"

#include <QFile>

using namespace nb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initOnce();
    static const QByteArray deviceFile = [] {
        QFile f(QStringLiteral(NB_TEST_FIXTURES "/readers/items.asm"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    test::PlantSettings settings(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    QFile device(settings.folder() + QStringLiteral("/device.asm"));
    if (device.open(QIODevice::WriteOnly)) {
        device.write(deviceFile);
        device.close();
    }
    CBasePlant plant;
    CMessageList messages;
    plant.Load(settings.path(), 0, &messages);
    messages.GetEntryTexts();
    plant.GetEngines().GetCount();
    return 0;
}

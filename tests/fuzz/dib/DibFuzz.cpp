// The bitmap reader: a .bmp file or a bitmap without its file header, parsed and decoded; a
// picture that decodes has the size and colour table the header promised.
#include "DibFormat.h"
#include "FuzzCheck.h"
#include "FuzzSupport.h"

#include <QImage>

using namespace nb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initOnce();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    DibFormat::Layout layout;
    if (DibFormat::Parse(bytes, layout) != DibFormat::Result::Ok)
        return 0;
    NB_FUZZ_CHECK(layout.width > 0 && layout.width <= DibFormat::kMaxDimension);
    NB_FUZZ_CHECK(layout.absHeight() > 0 && layout.absHeight() <= DibFormat::kMaxDimension);
    NB_FUZZ_CHECK(layout.bitsOffset >= 0 && layout.bitsSize >= 0
                  && layout.bitsOffset + layout.bitsSize <= static_cast<int64_t>(size));
    const QImage image = DibFormat::Decode(bytes, layout);
    if (image.isNull())
        return 0; // too large to allocate
    NB_FUZZ_CHECK(image.width() == layout.width && image.height() == layout.absHeight());
    if (image.format() == QImage::Format_Indexed8)
        NB_FUZZ_CHECK(image.colorCount() >= 1 && image.colorCount() <= 256);
    return 0;
}

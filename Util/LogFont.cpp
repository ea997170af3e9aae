#include "LogFont.h"

#include "Cp1252.h"

#include <algorithm>
#include <cstring>

namespace nb {

QString LogFont::FaceName() const
{
    const auto end = std::find(lfFaceName, lfFaceName + faceSize, '\0');
    return Cp1252::decode(QByteArrayView(lfFaceName, end - lfFaceName));
}

void LogFont::SetFaceName(QStringView name)
{
    const QByteArray bytes = Cp1252::encode(name);
    std::memset(lfFaceName, 0, faceSize);
    std::memcpy(lfFaceName, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), faceSize - 1)));
}

} // namespace nb

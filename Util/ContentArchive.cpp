#include "ContentArchive.h"

namespace nb {

CContentArchive::CContentArchive(QIODevice* file, unsigned mode, int bufferSize)
    : CArchive(file, mode, bufferSize)
{
}

int32_t CContentArchive::ContentMaskOf(const CArchive& ar)
{
    const auto* content = dynamic_cast<const CContentArchive*>(&ar);
    return content ? content->GetContentMask() : ARCHIVE_CONTENT_ALL;
}

} // namespace nb

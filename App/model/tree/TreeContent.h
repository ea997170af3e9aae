#pragma once
#include "ContentArchive.h"

namespace nb {

// The content mask the tree's nodes work with: the archive's, 0 meaning everything.
inline int32_t TreeContentMask(const CArchive& ar)
{
    const int32_t mask = CContentArchive::ContentMaskOf(ar);
    return mask == 0 ? int32_t(ARCHIVE_CONTENT_ALL) : mask;
}

} // namespace nb

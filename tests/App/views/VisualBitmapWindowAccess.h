#pragma once
#include "VisualBitmapWindow.h"

namespace nb {

// What a test looks at inside a two-picture window: the pictures it holds.
struct VisualBitmapWindowAccess {
    static const CPictureImage& PictureA(const CVisualBitmapWindow& window) { return window.m_imageA; }
    static const CPictureImage& PictureB(const CVisualBitmapWindow& window) { return window.m_imageB; }
};

} // namespace nb

#pragma once
#include "visual/BasePicture.h"
#include "visual/VisualWndValue.h"

namespace nb {

// A two-picture window (";&BILD"): picture A while its value's display value is 1, picture B
// otherwise. Geometry "x;y;file B;file A", the files with their %NAME% expanded; without a ";"
// between two files only x and y are taken. The view sizes the window by picture A's bitmap.
class CVisualWndBitmap : public CVisualWndValue {
    NB_DECLARE_SERIAL(CVisualWndBitmap)
public:
    explicit CVisualWndBitmap(std::unique_ptr<CBaseValue> value);
    CVisualWndBitmap();
    ~CVisualWndBitmap() override;

    // The value window's part, then picture A and picture B.
    void Serialize(CArchive& ar) override;
    void ParseGeometry(const QString& text, const VisualLoadContext& context) override;

    const CBasePicture& GetPictureA() const { return m_pictureA; }
    const CBasePicture& GetPictureB() const { return m_pictureB; }
    CBasePicture& GetPictureA() { return m_pictureA; }
    CBasePicture& GetPictureB() { return m_pictureB; }
    // The picture to show for a display value.
    const CBasePicture& PictureFor(int displayValue) const;

private:
    CBasePicture m_pictureA;
    CBasePicture m_pictureB;
};

} // namespace nb

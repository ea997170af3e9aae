#pragma once
#include "visual/BasePicture.h"
#include "visual/VisualWndValue.h"

#include <memory>
#include <vector>

namespace nb {

// A picture-list window (";&BMPS"): picture i of its list while its value's display value is i,
// the default picture for any other value. Geometry "x;y;name;name;...": each name's file is the
// plant file's [BitmapList] key "bmp" followed by the name (%NAME% expanded; empty when the key
// is missing); the first name gives the default picture, the others the list in order.
class CVisualWndBitmapList : public CVisualWndValue {
    NB_DECLARE_SERIAL(CVisualWndBitmapList)
public:
    static constexpr int maxPathLength = 259;

    explicit CVisualWndBitmapList(std::unique_ptr<CBaseValue> value);
    CVisualWndBitmapList();
    ~CVisualWndBitmapList() override;

    // The value window's part, the default picture, the picture count and the pictures.
    void Serialize(CArchive& ar) override;
    void ParseGeometry(const QString& text, const VisualLoadContext& context) override;

    const CBasePicture& GetDefaultPicture() const { return m_defaultPicture; }
    int GetPictureCount() const { return int(m_pictures.size()); }
    const CBasePicture& GetPicture(int index) const { return *m_pictures.at(size_t(index)); }
    const CBasePicture& PictureFor(int displayValue) const;

private:
    CBasePicture m_defaultPicture;
    std::vector<std::unique_ptr<CBasePicture>> m_pictures;
};

} // namespace nb

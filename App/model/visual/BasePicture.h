#pragma once
#include "Object.h"

#include <QString>

#include <cstdint>

namespace nb {

// A bitmap placed on a page or in a bitmap window: the bitmap file and the rectangle it is drawn
// into (a width or height of 0 or less draws the bitmap in its own size). The model keeps only
// the file and the place; the view reads the bitmap (CDib) when it binds the page and draws it,
// so nothing here touches pixels or the file.
class CBasePicture : public CObject {
    NB_DECLARE_SERIAL(CBasePicture)
public:
    CBasePicture();
    ~CBasePicture() override;
    CBasePicture(const CBasePicture&) = delete;
    CBasePicture& operator=(const CBasePicture&) = delete;

    // x, y, width, height (int32 each), then the file name.
    void Serialize(CArchive& ar) override;
    // Takes the file name and the rectangle.
    virtual void CopyFrom(const CBasePicture& other);
    // No file, all numbers 0.
    void Reset();

    const QString& GetFileName() const { return m_fileName; }
    void SetFileName(const QString& fileName) { m_fileName = fileName; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetRect(int x, int y, int width, int height);
    void SetX(int x) { m_x = x; }
    void SetY(int y) { m_y = y; }
    void SetWidth(int width) { m_width = width; }
    void SetHeight(int height) { m_height = height; }
    void SetSize(int width, int height);

private:
    QString m_fileName;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_x = 0;
    int32_t m_y = 0;
};

} // namespace nb

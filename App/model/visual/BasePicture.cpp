/*
 * Stores a picture's file name and rectangle and reads or writes them in one fixed order. CopyFrom
 * and Reset both set the rectangle through SetRect, which passes the size on to SetSize.
 */
#include "visual/BasePicture.h"

#include "Archive.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBasePicture, CObject, 0 | VERSIONABLE_SCHEMA)

CBasePicture::CBasePicture() = default;
CBasePicture::~CBasePicture() = default;

void CBasePicture::Serialize(CArchive& ar)
{
    // The archive order is x, y, width, height, then the name. Both directions must keep it, and
    // it differs from the declaration order.
    if (ar.IsStoring())
        ar << m_x << m_y << m_width << m_height << m_fileName;
    else
        ar >> m_x >> m_y >> m_width >> m_height >> m_fileName;
}

void CBasePicture::CopyFrom(const CBasePicture& other)
{
    m_fileName = other.m_fileName;
    SetRect(other.m_x, other.m_y, other.m_width, other.m_height);
}

void CBasePicture::Reset()
{
    m_fileName.clear();
    SetRect(0, 0, 0, 0);
}

void CBasePicture::SetRect(int x, int y, int width, int height)
{
    m_x = x;
    m_y = y;
    SetSize(width, height);
}

void CBasePicture::SetSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

} // namespace nb

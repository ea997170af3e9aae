/*
 * Reads and stores a two-picture window: the value window's part plus pictures A and B. In the
 * geometry text, picture B's file follows x and y and comes before picture A's. The view chooses
 * between the two through PictureFor with the value's display value.
 */
#include "visual/VisualWndBitmap.h"

#include "Archive.h"
#include "StringHelpers.h"
#include "tree/LoadScope.h"
#include "values/BaseValue.h"
#include "visual/VisualLoadContext.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CVisualWndBitmap, CVisualWndValue, 1 | VERSIONABLE_SCHEMA)

CVisualWndBitmap::CVisualWndBitmap() = default;

CVisualWndBitmap::CVisualWndBitmap(std::unique_ptr<CBaseValue> value)
    : CVisualWndValue(std::move(value))
{
}

CVisualWndBitmap::~CVisualWndBitmap() = default;

// The reads must follow the stored order: the value part, then A, then B.
void CVisualWndBitmap::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CVisualWndValue::Serialize(ar);
    m_pictureA.Serialize(ar);
    m_pictureB.Serialize(ar);
}

void CVisualWndBitmap::ParseGeometry(const QString& text, const VisualLoadContext& context)
{
    // Seeded with the current place, so a text with only x keeps y. The numbers are stored before
    // RequireNumbers can throw.
    int numbers[2] = {m_x, m_y};
    QString files;
    const int scanned = ScanNumbers(text, 2, numbers, &files);
    m_x = numbers[0];
    m_y = numbers[1];
    RequireNumbers(scanned, 2, text);
    // Only the first ";" splits, so "b.bmp;a.bmp;x" gives A the file "a.bmp;x". With no ";",
    // neither file name changes.
    const qsizetype separator = files.indexOf(u';');
    if (separator < 0)
        return;
    QString fileB = files.left(separator);
    QString fileA = files.mid(separator + 1);
    TrimWhitespace(fileB);
    TrimWhitespace(fileA);
    // A path whose variable is unknown stays as written; its picture then stays empty.
    context.Expand(fileB);
    context.Expand(fileA);
    m_pictureB.SetFileName(fileB);
    m_pictureA.SetFileName(fileA);
}

const CBasePicture& CVisualWndBitmap::PictureFor(int displayValue) const
{
    // Every display value other than 1, negatives included, shows B.
    return displayValue == 1 ? m_pictureA : m_pictureB;
}

} // namespace nb

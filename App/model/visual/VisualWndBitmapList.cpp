/*
 * A picture-list window: the value window's part plus a default picture and an ordered list whose
 * files come from names looked up in the plant file's [BitmapList] section. ParseGeometry replaces
 * the list when the text names pictures, Serialize stores or rebuilds it, and PictureFor indexes
 * it by display value.
 */
#include "visual/VisualWndBitmapList.h"

#include "Archive.h"
#include "PrivateProfile.h"
#include "StringHelpers.h"
#include "tree/LoadScope.h"
#include "values/BaseValue.h"
#include "visual/VisualLoadContext.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CVisualWndBitmapList, CVisualWndValue, 1 | VERSIONABLE_SCHEMA)

CVisualWndBitmapList::CVisualWndBitmapList() = default;

CVisualWndBitmapList::CVisualWndBitmapList(std::unique_ptr<CBaseValue> value)
    : CVisualWndValue(std::move(value))
{
}

CVisualWndBitmapList::~CVisualWndBitmapList() = default;

void CVisualWndBitmapList::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CVisualWndValue::Serialize(ar);
    m_defaultPicture.Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(m_pictures.size());
        for (const auto& picture : m_pictures)
            picture->Serialize(ar);
        return;
    }
    // Loading replaces the list instead of appending to it.
    m_pictures.clear();
    // A picture takes at least its four numbers and a string length.
    const uint32_t count = ar.ReadCount(17);
    for (uint32_t i = 0; i < count; ++i) {
        auto picture = std::make_unique<CBasePicture>();
        picture->Serialize(ar);
        m_pictures.push_back(std::move(picture));
    }
}

void CVisualWndBitmapList::ParseGeometry(const QString& text, const VisualLoadContext& context)
{
    int numbers[2] = {m_x, m_y};
    QString names;
    const int scanned = ScanNumbers(text, 2, numbers, &names);
    m_x = numbers[0];
    m_y = numbers[1];
    RequireNumbers(scanned, 2, text);
    TrimWhitespace(names);
    // A text with nothing after x and y leaves the default picture and the list as they were.
    if (names.isEmpty())
        return;
    // The list is emptied here, while the default picture is only overwritten by the first name.
    m_pictures.clear();
    const QString plantFile = context.PlantFile();
    bool first = true;
    // split keeps empty parts, so "1;;2" also looks up the key "bmp" with an empty name; a missing
    // key gives an empty file name.
    for (QString name : names.split(u';')) {
        TrimWhitespace(name);
        QString file = PrivateProfile::GetPrivateProfileString(QStringLiteral("BitmapList"), QStringLiteral("bmp") + name,
                                                               QString(), maxPathLength + 1, plantFile);
        context.Expand(file);
        // For names "0;1;2", bmp0 becomes the default and bmp1 and bmp2 become list entries 0 and
        // 1.
        if (first) {
            m_defaultPicture.SetFileName(file);
            first = false;
            continue;
        }
        auto picture = std::make_unique<CBasePicture>();
        picture->SetFileName(file);
        m_pictures.push_back(std::move(picture));
    }
}

const CBasePicture& CVisualWndBitmapList::PictureFor(int displayValue) const
{
    // Negative or too large values fall to the default: with two list entries, display value 2
    // shows the default picture.
    if (displayValue >= 0 && size_t(displayValue) < m_pictures.size())
        return *m_pictures[size_t(displayValue)];
    return m_defaultPicture;
}

} // namespace nb

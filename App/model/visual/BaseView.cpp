/*
 * A page holds a picture, an owning list of window items and a list of values, plus its number,
 * level, type and parent. Serialize writes these in a fixed order that loading must read back in
 * the same order. LoadCfg fills name, picture, level, type and parent from the plant file section
 * for the page number. The destructor clears the page, deleting every item and value it holds.
 */
#include "visual/BaseView.h"

#include "Archive.h"
#include "PrivateProfile.h"
#include "tree/LoadScope.h"
#include "values/BaseValue.h"
#include "visual/VisualLoadContext.h"
#include "visual/VisualWndBase.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseView, CBaseNode, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseView::CBaseView() = default;

CBaseView::CBaseView(uint16_t number)
    : m_number(number)
{
}

CBaseView::~CBaseView()
{
    Clear();
}

void CBaseView::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseNode::Serialize(ar);
    m_picture.Serialize(ar);
    m_items.Serialize(ar);
    m_values.Serialize(ar);
    if (ar.IsStoring())
        ar << m_parent;
    else
        ar >> m_parent;
}

CBaseEnum* CBaseView::GetItemList(int which)
{
    switch (which) {
    case 0:
        return &m_items;
    case 1:
        return &m_values;
    default:
        return nullptr;
    }
}

void CBaseView::Clear()
{
    m_picture.Reset();
    // Both lists are emptied with true, so the page deletes its values and items rather than just
    // forgetting them.
    m_values.RemoveAll(true);
    m_items.RemoveAll(true);
}

void CBaseView::LoadCfg(const VisualLoadContext& context)
{
    const QString file = context.PlantFile();
    // Page 7, for example, reads the section VIEW7.
    const QString section = QStringLiteral("VIEW%1").arg(m_number);
    auto text = [&](const char* key, int size) {
        return PrivateProfile::GetPrivateProfileString(section, QLatin1String(key), QString(), size + 1, file);
    };
    auto number = [&](const char* key, int defaultValue) {
        return PrivateProfile::GetPrivateProfileInt(section, QLatin1String(key), defaultValue, file);
    };
    SetNameText(text("NAME", maxNameLength));
    QString bitmap = text("BITMAPFILE", maxPathLength);
    // When expansion fails the picture keeps its earlier file name and rectangle.
    if (context.Expand(bitmap) == 0) {
        m_picture.SetFileName(bitmap);
        m_picture.SetRect(number("BITMAP X-POS", 0), number("BITMAP Y-POS", 0), number("BITMAP WIDTH", -1),
                          number("BITMAP HEIGHT", -1));
    }
    m_level = number("LEVEL", 0);
    m_type = number("TYPE", 0);
    m_parent = text("PARENT", maxParentLength);
}

CVisualWndBase* CBaseView::AddItem(std::unique_ptr<CVisualWndBase> item)
{
    // Ownership moves into the item list, which deletes the item on Clear or when the page is
    // destroyed.
    CVisualWndBase* raw = item.release();
    m_items.Add(raw);
    return raw;
}

CBaseValue* CBaseView::AddValue(std::unique_ptr<CBaseValue> value)
{
    CBaseValue* raw = value.release();
    m_values.Add(raw);
    return raw;
}

} // namespace nb

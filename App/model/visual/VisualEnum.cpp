/*
 * Keeps window items as raw pointers in list order and may own them. The ownership flag decides
 * whether RemoveAll, called on destruction and before a load, deletes them. Serialize writes a
 * count and each object with its class, and on load reads each object checked against the window
 * base class.
 */
#include "visual/VisualEnum.h"

#include "Archive.h"
#include "tree/LoadScope.h"
#include "visual/VisualWndBase.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CVisualEnum, CBaseEnum, 0 | VERSIONABLE_SCHEMA)

CVisualEnum::CVisualEnum() = default;

CVisualEnum::~CVisualEnum()
{
    CVisualEnum::RemoveAll(m_ownsElements);
}

void CVisualEnum::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(m_items.size());
        for (CObject* item : m_items)
            ar.WriteObject(item);
        return;
    }
    RemoveAll(m_ownsElements);
    const uint32_t count = ar.ReadCount(2);
    for (uint32_t i = 0; i < count; ++i) {
        CObject* item = ar.ReadObject(CVisualWndBase::StaticRuntimeClass());
        // A null object aborts the load with badIndex; items already read stay in the list.
        if (!item)
            ar.ThrowArchiveException(CArchiveException::badIndex);
        if (m_ownsElements)
            CLoadScope::Claim(ar, item);
        m_items.push_back(item);
    }
}

int CVisualEnum::GetCount() const
{
    return int(m_items.size());
}

void CVisualEnum::RemoveAll(bool deleteElements)
{
    std::vector<CObject*> items;
    // Swapping first empties the member before any delete runs, so the list never holds freed
    // pointers while they are deleted.
    items.swap(m_items);
    if (deleteElements)
        for (CObject* item : items)
            delete item;
}

int CVisualEnum::Add(CObject* window)
{
    m_items.push_back(window);
    return int(m_items.size()) - 1;
}

CObject* CVisualEnum::GetAt(int index) const
{
    if (index < 0 || size_t(index) >= m_items.size())
        return nullptr;
    return m_items[size_t(index)];
}

void CVisualEnum::Append(const CVisualEnum& other)
{
    // Only pointers are shared, so at most one of the two lists may own them; otherwise each would
    // delete the same items.
    m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
}

} // namespace nb

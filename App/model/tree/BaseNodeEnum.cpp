/*
 * Stores a node list as an element count followed by each element as a class-tagged object.
 * Loading first empties the list, deleting the old elements only when the list owns them, then
 * reads each element with the class ElementClass demands and refuses a null entry with badIndex.
 * An owning list claims every loaded element in the load scope, so the plant's checks see it as
 * taken; a list of references leaves it unclaimed. The other methods work on the pointer vector
 * only: appending, finding, removing without deleting, and filling choice lists.
 */
#include "tree/BaseNodeEnum.h"

#include "Archive.h"
#include "tree/BaseNode.h"
#include "tree/ChoiceList.h"
#include "tree/LoadScope.h"

#include <algorithm>

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseNodeEnum, CBaseEnum, 0 | VERSIONABLE_SCHEMA)

CBaseNodeEnum::CBaseNodeEnum() = default;

CBaseNodeEnum::~CBaseNodeEnum()
{
    // Not through the virtual: a subclass is gone by now.
    CBaseNodeEnum::RemoveAll(m_ownsElements);
}

const CRuntimeClass* CBaseNodeEnum::ElementClass() const
{
    return CBaseNode::StaticRuntimeClass();
}

void CBaseNodeEnum::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(m_nodes.size());
        for (CBaseNode* node : m_nodes)
            ar.WriteObject(node);
        return;
    }
    RemoveAll(m_ownsElements);
    // Every element takes at least its two-byte tag.
    const uint32_t count = ar.ReadCount(2);
    const CRuntimeClass* elementClass = ElementClass();
    for (uint32_t i = 0; i < count; ++i) {
        auto* node = static_cast<CBaseNode*>(ar.ReadObject(elementClass));
        if (!node)
            ar.ThrowArchiveException(CArchiveException::badIndex);
        // Claiming is what lets CBasePlant tell later that a tool was taken over by a machine;
        // unclaimed tools are deleted there.
        if (m_ownsElements)
            CLoadScope::Claim(ar, node);
        m_nodes.push_back(node);
    }
}

int CBaseNodeEnum::GetCount() const
{
    return int(m_nodes.size());
}

void CBaseNodeEnum::RemoveAll(bool deleteElements)
{
    std::vector<CBaseNode*> nodes;
    // The member is emptied before any delete runs, so it never holds a pointer to a deleted node.
    nodes.swap(m_nodes);
    if (deleteElements) {
        for (CBaseNode* node : nodes)
            delete node;
    }
}

int CBaseNodeEnum::Add(CBaseNode* node)
{
    m_nodes.push_back(node);
    return int(m_nodes.size()) - 1;
}

CBaseNode* CBaseNodeEnum::GetAt(int index) const
{
    if (index < 0 || size_t(index) >= m_nodes.size())
        return nullptr;
    return m_nodes[size_t(index)];
}

void CBaseNodeEnum::FillComboBox(CChoiceList& combo) const
{
    combo.ResetContent();
    for (CBaseNode* node : m_nodes)
        combo.AddString(node->GetName(), ItemDataOf(node));
    if (!m_nodes.empty())
        combo.SetCurSel(0);
}

void CBaseNodeEnum::Append(const CBaseNodeEnum& other)
{
    if (&other == this) {
        // A self-append copies first, because inserting a vector's own range into itself would use
        // invalidated iterators; [a, b] becomes [a, b, a, b].
        const std::vector<CBaseNode*> copy = m_nodes;
        m_nodes.insert(m_nodes.end(), copy.begin(), copy.end());
        return;
    }
    m_nodes.insert(m_nodes.end(), other.m_nodes.begin(), other.m_nodes.end());
}

void CBaseNodeEnum::Remove(const CBaseNode* node)
{
    auto it = std::find(m_nodes.begin(), m_nodes.end(), node);
    if (it != m_nodes.end())
        m_nodes.erase(it);
}

int CBaseNodeEnum::IndexOf(const CBaseNode* node) const
{
    auto it = std::find(m_nodes.begin(), m_nodes.end(), node);
    return it == m_nodes.end() ? -1 : int(it - m_nodes.begin());
}

} // namespace nb

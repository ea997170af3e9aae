/*
 * Serializes a value list through its node-enum base, then filters parameter lists loaded from a
 * standard-value archive. The filter runs only when [global] UseStdCheck is set. Lookups cast the
 * stored nodes to values, the element type that ElementClass declares.
 */
#include "values/ValueList.h"

#include "Archive.h"
#include "values/BaseValue.h"
#include "ContentArchive.h"
#include "tree/LoadScope.h"
#include "tree/ModelSettings.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CValueList, CBaseNodeEnum, 0 | VERSIONABLE_SCHEMA)

CValueList::CValueList() = default;

CValueList::~CValueList() = default;

void CValueList::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseNodeEnum::Serialize(ar);
    // The filter runs only after the base has filled m_nodes, and only when loading a parameter
    // list.
    if (ar.IsStoring() || !m_parameterList)
        return;
    if (CContentArchive::ContentMaskOf(ar) != ARCHIVE_CONTENT_STDVALUES || !CModelSettings::UseStdCheck())
        return;
    std::vector<CBaseNode*> kept;
    for (CBaseNode* node : m_nodes) {
        auto* value = static_cast<CBaseValue*>(node);
        // Only the readable and writable bits count. A value with just the readable bit leaves the
        // list, and an owning list keeps it alive in m_dropped. A writable value, or one with
        // neither bit set, is kept.
        const uint16_t access = value->GetFlags() & (VALUE_READABLE | VALUE_WRITABLE);
        if (access == VALUE_READABLE && OwnsElements())
            m_dropped.emplace_back(value);
        else if (access != VALUE_READABLE)
            kept.push_back(node);
    }
    m_nodes.swap(kept);
}

CBaseValue* CValueList::GetValue(int index) const
{
    return static_cast<CBaseValue*>(GetAt(index));
}

CBaseValue* CValueList::FindById(uint16_t id) const
{
    for (CBaseNode* node : m_nodes) {
        auto* value = static_cast<CBaseValue*>(node);
        if (value->GetId() == id)
            return value;
    }
    return nullptr;
}

const CRuntimeClass* CValueList::ElementClass() const
{
    return CBaseValue::StaticRuntimeClass();
}

} // namespace nb

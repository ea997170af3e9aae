#include "Object.h"

namespace nb {

thread_local CObject::LivingSet* CObject::s_newestSet = nullptr;

CObject::~CObject()
{
    for (LivingSet* set = s_newestSet; set; set = set->previous)
        set->objects.erase(this);
}

void CObject::WatchDestruction(LivingSet* set)
{
    set->previous = s_newestSet;
    s_newestSet = set;
}

void CObject::UnwatchDestruction(LivingSet* set)
{
    for (LivingSet** link = &s_newestSet; *link; link = &(*link)->previous) {
        if (*link == set) {
            *link = set->previous;
            return;
        }
    }
}

constinit const CRuntimeClass CObject::classCObject{"CObject", NOT_SERIAL_SCHEMA, nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

void CObject::Serialize(CArchive&)
{
}

bool CObject::IsKindOf(const CRuntimeClass* runtimeClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}

} // namespace nb

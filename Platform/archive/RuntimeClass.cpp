#include "RuntimeClass.h"

#include <QtGlobal>

#include <map>
#include <mutex>
#include <string>

namespace nb {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, const CRuntimeClass*, std::less<>> byName;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

CObject* CRuntimeClass::CreateObject() const
{
    return m_factory ? m_factory() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    if (!base)
        return true;
    for (const CRuntimeClass* c = this; c; c = c->m_baseClass) {
        if (c == base)
            return true;
    }
    return false;
}

bool CRuntimeClass::Register(const CRuntimeClass* runtimeClass)
{
    if (!runtimeClass || !runtimeClass->m_className || !*runtimeClass->m_className)
        return false;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto [it, inserted] = r.byName.emplace(runtimeClass->m_className, runtimeClass);
    if (inserted || it->second == runtimeClass)
        return true;
    qWarning("Runtime class %s registered twice; the first registration stays",
             runtimeClass->m_className);
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(QByteArrayView className)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(std::string_view(className.data(), size_t(className.size())));
    return it == r.byName.end() ? nullptr : it->second;
}

} // namespace nb

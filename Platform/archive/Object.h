#pragma once
#include "RuntimeClass.h"

#include <unordered_set>

namespace nb {

class CArchive;

// The root of every class that the archive stores, or that is asked for its runtime class.
class CObject {
public:
    // Leaves every set of living objects that a loading archive on this thread keeps.
    virtual ~CObject();

    virtual const CRuntimeClass* GetRuntimeClass() const;
    // Writes the object's fields when the archive stores, reads them when it loads.
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* runtimeClass) const;

    static const CRuntimeClass classCObject;
    static const CRuntimeClass* StaticRuntimeClass() { return &classCObject; }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;

private:
    friend class CArchive;
    // The objects a loading archive made that still live; while it is watched, it loses each
    // object destroyed on this thread. The watched sets form a chain through previous.
    struct LivingSet {
        std::unordered_set<const CObject*> objects;
        LivingSet* previous = nullptr;
    };
    static void WatchDestruction(LivingSet* set);
    static void UnwatchDestruction(LivingSet* set);
    // The newest watched set of this thread. A plain pointer: a thread-local with a destructor
    // would keep a module that carries this code from ever being unloaded.
    static thread_local LivingSet* s_newestSet;
};

} // namespace nb

// Runtime-class macros. Use them unqualified, inside the class's own namespace:
//   class CBasePlant : public CBaseNode { NB_DECLARE_SERIAL(CBasePlant) ... };
//   NB_IMPLEMENT_SERIAL(CBasePlant, CBaseNode, 12 | VERSIONABLE_SCHEMA)   // in BasePlant.cpp
// DYNAMIC: runtime class only; DYNCREATE: also created by name, never stored; SERIAL: stored
// with its schema and created when loaded. A class with a factory must have a default
// constructor.
#define NB_RUNTIME_CLASS(cls) (&cls::class##cls)

#define NB_DECLARE_DYNAMIC(cls)                                                                    \
public:                                                                                            \
    static const ::nb::CRuntimeClass class##cls;                                                   \
    static const ::nb::CRuntimeClass* StaticRuntimeClass() { return &class##cls; }                 \
    const ::nb::CRuntimeClass* GetRuntimeClass() const override;

#define NB_DECLARE_DYNCREATE(cls)                                                                  \
    NB_DECLARE_DYNAMIC(cls)                                                                        \
    static ::nb::CObject* CreateObject();

#define NB_DECLARE_SERIAL(cls) NB_DECLARE_DYNCREATE(cls)

#define NB_IMPLEMENT_RUNTIMECLASS_(cls, base, schema, factory)                                     \
    constinit const ::nb::CRuntimeClass cls::class##cls{#cls, (schema), (factory),                 \
                                                        &base::class##base};                       \
    const ::nb::CRuntimeClass* cls::GetRuntimeClass() const { return &cls::class##cls; }          \
    namespace {                                                                                    \
    [[maybe_unused]] const bool nbRegistered_##cls =                                               \
        ::nb::CRuntimeClass::Register(&cls::class##cls);                                           \
    }

#define NB_IMPLEMENT_DYNAMIC(cls, base)                                                            \
    NB_IMPLEMENT_RUNTIMECLASS_(cls, base, ::nb::NOT_SERIAL_SCHEMA, nullptr)

#define NB_IMPLEMENT_DYNCREATE(cls, base)                                                          \
    ::nb::CObject* cls::CreateObject() { return new cls; }                                         \
    NB_IMPLEMENT_RUNTIMECLASS_(cls, base, ::nb::NOT_SERIAL_SCHEMA, &cls::CreateObject)

#define NB_IMPLEMENT_SERIAL(cls, base, schema)                                                     \
    ::nb::CObject* cls::CreateObject() { return new cls; }                                         \
    NB_IMPLEMENT_RUNTIMECLASS_(cls, base, schema, &cls::CreateObject)

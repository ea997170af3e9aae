#include "TestClasses.h"

#include <set>
#include <vector>

namespace nb::test {

NB_IMPLEMENT_DYNAMIC(CTestObject, CObject)

namespace {
std::set<CTestObject*>& arena()
{
    static std::set<CTestObject*> live;
    return live;
}
} // namespace

CTestObject::CTestObject()
{
    arena().insert(this);
}

CTestObject::~CTestObject()
{
    arena().erase(this);
}

size_t CTestObject::liveCount()
{
    return arena().size();
}

void CTestObject::freeAll()
{
    const std::vector<CTestObject*> all(arena().begin(), arena().end());
    for (CTestObject* o : all)
        delete o;
}
NB_IMPLEMENT_SERIAL(CTestNode, CTestObject, 3 | VERSIONABLE_SCHEMA)
NB_IMPLEMENT_SERIAL(CTestLeaf, CTestObject, 1)
NB_IMPLEMENT_SERIAL(CTestTiny, CTestObject, 0)
NB_IMPLEMENT_SERIAL(CTestStrings, CTestObject, 0)
NB_IMPLEMENT_DYNAMIC(CTestAbstract, CTestObject)
NB_IMPLEMENT_SERIAL(CTestFailing, CTestObject, 0)
NB_IMPLEMENT_SERIAL(CTestOwner, CTestObject, 0)

CTestOwner::~CTestOwner()
{
    for (CObject* o : owned)
        delete o;
}

void CTestOwner::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(owned.size());
        for (CObject* o : owned)
            ar.WriteObject(o);
        return;
    }
    const uint32_t count = ar.ReadCount(2);
    for (uint32_t i = 0; i < count; ++i) {
        CObject* o = ar.ReadObject(nullptr);
        if (o && ar.Adopt(o))
            owned.push_back(o);
    }
}

void CTestNode::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << name << value;
        ar.WriteObject(child);
        ar.WriteCount(children.size());
        for (CObject* c : children)
            ar.WriteObject(c);
        return;
    }
    loadedSchema = ar.GetObjectSchema();
    ar >> name;
    if (loadedSchema >= 3)
        ar >> value;
    child = ar.ReadObject(nullptr);
    childWasBeingLoaded = ar.IsBeingLoaded(child);
    const uint32_t count = ar.ReadCount(2);
    for (uint32_t i = 0; i < count; ++i)
        children.push_back(ar.ReadObject(nullptr));
}

void CTestLeaf::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << value;
    else
        ar >> value;
}

void CTestStrings::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(texts.size());
        for (const QString& t : texts)
            ar << t;
        return;
    }
    const uint32_t count = ar.ReadCount(1);
    for (uint32_t i = 0; i < count; ++i)
        texts.push_back(ar.ReadString());
}

void CTestFailing::Serialize(CArchive& ar)
{
    uint8_t b = 0;
    ar >> b;
    ar.ThrowArchiveException(CArchiveException::badSchema);
}

} // namespace nb::test

#pragma once
// Small serializable classes that the archive tests and fixtures use.
#include "Archive.h"

#include <QString>

#include <vector>

namespace nb::test {

// Base of the test classes: every object lives in an arena, so a test frees whatever a load
// created, also when the load failed halfway (objects do not own each other here).
class CTestObject : public CObject {
    NB_DECLARE_DYNAMIC(CTestObject)
public:
    CTestObject();
    CTestObject(const CTestObject&) = delete;
    ~CTestObject() override;
    static size_t liveCount();
    static void freeAll();
};

// A node with a name, a value (since schema 3), one child reference and a list of objects.
class CTestNode : public CTestObject {
    NB_DECLARE_SERIAL(CTestNode)
public:
    void Serialize(CArchive& ar) override;

    QString name;
    int32_t value = 0;
    CObject* child = nullptr;
    std::vector<CObject*> children;
    int loadedSchema = -1;
    bool childWasBeingLoaded = false;
};

// Schema 1, not versionable.
class CTestLeaf : public CTestObject {
    NB_DECLARE_SERIAL(CTestLeaf)
public:
    void Serialize(CArchive& ar) override;
    int16_t value = 0;
};

// No fields at all: two bytes per object in a file.
class CTestTiny : public CTestObject {
    NB_DECLARE_SERIAL(CTestTiny)
};

class CTestStrings : public CTestObject {
    NB_DECLARE_SERIAL(CTestStrings)
public:
    void Serialize(CArchive& ar) override;
    std::vector<QString> texts;
};

// Owns the objects of its list, as a model list does: adopts each one it reads and deletes them
// with itself.
class CTestOwner : public CTestObject {
    NB_DECLARE_SERIAL(CTestOwner)
public:
    ~CTestOwner() override;
    void Serialize(CArchive& ar) override;
    std::vector<CObject*> owned;
};

// Known at run time but never created from a file.
class CTestAbstract : public CTestObject {
    NB_DECLARE_DYNAMIC(CTestAbstract)
};

// Throws from Serialize after reading one byte (cleanup of a half-loaded object).
class CTestFailing : public CTestObject {
    NB_DECLARE_SERIAL(CTestFailing)
public:
    void Serialize(CArchive& ar) override;
};

} // namespace nb::test

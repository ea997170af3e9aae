#pragma once
#include <QByteArrayView>

#include <cstdint>

namespace nb {

class CObject;

// Set in a class's schema when older schemas of it may be loaded; the serialization code then
// asks the archive for the schema it is reading (CArchive::GetObjectSchema).
inline constexpr uint32_t VERSIONABLE_SCHEMA = 0x80000000u;
// The schema of a class that can be identified at run time but not stored.
inline constexpr uint32_t NOT_SERIAL_SCHEMA = 0xFFFFu;

// What the archive knows of a class: its name as stored in files, its schema, how to create
// one and its base class. Instances are constants (see the macros in Object.h).
class CRuntimeClass {
public:
    using Factory = CObject* (*)();

    constexpr CRuntimeClass(const char* className, uint32_t schema, Factory factory,
                            const CRuntimeClass* baseClass)
        : m_className(className), m_schema(schema), m_factory(factory), m_baseClass(baseClass)
    {
    }

    const char* ClassName() const { return m_className; }
    // The schema as declared, VERSIONABLE_SCHEMA included.
    uint32_t Schema() const { return m_schema; }
    // The schema number stored in files.
    uint16_t FileSchema() const { return static_cast<uint16_t>(m_schema & 0xFFFFu); }
    bool IsVersionable() const { return (m_schema & VERSIONABLE_SCHEMA) != 0; }
    bool IsSerializable() const { return FileSchema() != NOT_SERIAL_SCHEMA; }
    bool CanCreate() const { return m_factory != nullptr; }

    // A new object of this class, or nullptr when the class cannot be created.
    CObject* CreateObject() const;
    // This class or one derived from it (a null base is CObject, which every class derives from).
    bool IsDerivedFrom(const CRuntimeClass* base) const;

    // The registry of classes that may be created from a file, one per module. The macros
    // register a class when its module is loaded; a class whose object file might not be linked
    // in otherwise can be registered explicitly. Registering the same class again is harmless;
    // another class under a registered name is refused (false).
    static bool Register(const CRuntimeClass* runtimeClass);
    static const CRuntimeClass* FromName(QByteArrayView className);

private:
    const char* m_className;
    uint32_t m_schema;
    Factory m_factory;
    const CRuntimeClass* m_baseClass;
};

} // namespace nb

#pragma once
#include <QString>

#include <memory>

namespace nb {

class CProtocol;

// A driver library opened with dlopen and the one object its factory "GetDriverObject" made.
// Destroying it deletes the object (through its virtual destructor, in the library's code)
// and only then closes the library. Nothing the library hands over may point into it once it
// is closed: texts are taken through this class, which copies them into the program's memory
// (a literal of the library's own is shared by a plain QString copy, not copied).
class CDriverLibrary {
public:
    // Opens the library at path (an absolute path only, so the loader's search path never
    // chooses the code) and asks its factory for an object with the echo-check flag. Every
    // failure (no such file, not a library, no factory, no object) answers nullptr without a
    // message; a library that was opened is closed again.
    static std::unique_ptr<CDriverLibrary> Open(const QString& path, int useEcho);

    ~CDriverLibrary();
    CDriverLibrary(const CDriverLibrary&) = delete;
    CDriverLibrary& operator=(const CDriverLibrary&) = delete;

    CProtocol* Object() const { return m_object; }
    // The driver's display name, the program's own copy.
    QString Description() const;
    // A copy of the text that shares nothing with the memory it came from; a null text stays null.
    static QString OwnCopy(const QString& text);
    void* Handle() const { return m_handle; }
    QString Path() const { return m_path; }

    // AfterNew on the object; from then on BeforeDelete runs before it is deleted.
    void Prepare();
    bool IsPrepared() const { return m_prepared; }

private:
    CDriverLibrary(void* handle, CProtocol* object, const QString& path);

    void* m_handle;
    CProtocol* m_object;
    QString m_path;
    bool m_prepared = false;
};

} // namespace nb

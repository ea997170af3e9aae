#include "com/DriverLibrary.h"

#include "Protocol.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <dlfcn.h>

namespace nb {

namespace {
using DriverFactory = CProtocol* (*)(int);
}

std::unique_ptr<CDriverLibrary> CDriverLibrary::Open(const QString& path, int useEcho)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return nullptr;
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        dlerror(); // nobody is told; clear the error for the next caller
        return nullptr;
    }
    auto factory = reinterpret_cast<DriverFactory>(dlsym(handle, "GetDriverObject"));
    CProtocol* object = nullptr;
    if (factory) {
        try {
            object = factory(useEcho);
        } catch (...) {
            object = nullptr;
        }
    }
    if (!object) {
        dlclose(handle);
        return nullptr;
    }
    object->SetDllInstance(handle);
    return std::unique_ptr<CDriverLibrary>(new CDriverLibrary(handle, object, path));
}

CDriverLibrary::CDriverLibrary(void* handle, CProtocol* object, const QString& path)
    : m_handle(handle)
    , m_object(object)
    , m_path(path)
{
}

CDriverLibrary::~CDriverLibrary()
{
    if (m_prepared)
        m_object->BeforeDelete();
    // The object's code lives in the library: it goes first.
    delete m_object;
    m_object = nullptr;
    dlclose(m_handle);
}

QString CDriverLibrary::Description() const
{
    return OwnCopy(m_object->GetDescription());
}

QString CDriverLibrary::OwnCopy(const QString& text)
{
    if (text.isNull())
        return QString();
    // Built from the characters, never from the text's data: that may be the library's.
    QString copy(text.size(), Qt::Uninitialized);
    std::copy(text.cbegin(), text.cend(), copy.begin());
    return copy;
}

void CDriverLibrary::Prepare()
{
    if (m_prepared)
        return;
    m_object->AfterNew();
    m_prepared = true;
}

} // namespace nb

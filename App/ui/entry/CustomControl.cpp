#include "entry/CustomControl.h"

#include <map>
#include <mutex>
#include <utility>

namespace nb {

namespace {

struct ClassRegistry {
    std::mutex mutex;
    // (module, class name) -> factory; class names compare without regard to case.
    std::map<std::pair<QString, QString>, CCustomControl::Factory> classes;
    std::map<QString, CCustomControl::Factory> factories;
};

ClassRegistry& registry()
{
    static ClassRegistry instance;
    return instance;
}

} // namespace

CCustomControl::CCustomControl(QWidget* parent) : QWidget(parent)
{
}

bool CCustomControl::RegisterClass(const QString& module, const QString& className, Factory factory)
{
    if (className.isEmpty() || !factory)
        return false;
    ClassRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto key = std::make_pair(module.toLower(), className.toLower());
    const auto found = r.classes.find(key);
    if (found != r.classes.end())
        return found->second == factory;
    r.classes.emplace(key, factory);
    r.factories[className.toLower()] = factory;
    return true;
}

bool CCustomControl::IsRegistered(const QString& module, const QString& className)
{
    ClassRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.classes.count(std::make_pair(module.toLower(), className.toLower())) != 0;
}

CCustomControl* CCustomControl::Create(const QString& className, QWidget* parent)
{
    Factory factory = nullptr;
    {
        ClassRegistry& r = registry();
        std::lock_guard lock(r.mutex);
        const auto found = r.factories.find(className.toLower());
        if (found == r.factories.end())
            return nullptr;
        factory = found->second;
    }
    CCustomControl* control = factory(parent);
    if (control)
        control->m_createdByClass = true;
    return control;
}

} // namespace nb

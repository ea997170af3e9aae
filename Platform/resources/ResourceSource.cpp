#include "ResourceSource.h"

#include "QrcResourceProvider.h"

#include <QFileInfo>

namespace nb {

ResourceSource& ResourceSource::module()
{
    static ResourceSource source;
    return source;
}

QString ResourceSource::languageRootOf(const QString& libraryFile)
{
    QString base = QFileInfo(libraryFile).completeBaseName();
    if (base.startsWith(QLatin1String("lib")))
        base.remove(0, 3);
    return QStringLiteral(":/nb/lang/") + base;
}

bool ResourceSource::setDeliverable(const QString& name)
{
    std::lock_guard lock(m_mutex);
    if (name != m_deliverable) {
        m_deliverable = name;
        m_own.reset();
    }
    return true;
}

QString ResourceSource::deliverable() const
{
    std::lock_guard lock(m_mutex);
    return m_deliverable;
}

std::shared_ptr<const ResourceProvider> ResourceSource::own() const
{
    std::lock_guard lock(m_mutex);
    if (!m_own) {
        QStringList roots;
        if (!m_deliverable.isEmpty())
            roots << ownRoot() + m_deliverable;
        roots << ownRoot() + QStringLiteral("util");
        m_own = std::make_shared<QrcResourceProvider>(roots);
    }
    return m_own;
}

std::shared_ptr<const ResourceProvider> ResourceSource::current() const
{
    {
        std::lock_guard lock(m_mutex);
        if (m_language)
            return m_language;
    }
    return own();
}

QString ResourceSource::string(unsigned id) const
{
    return current()->string(id).value_or(QString());
}

bool ResourceSource::hasString(unsigned id) const
{
    return current()->string(id).has_value();
}

QString ResourceSource::dialogText(unsigned dialogId, unsigned controlId) const
{
    return current()->dialogText(dialogId, controlId).value_or(QString());
}

bool ResourceSource::hasDialogText(unsigned dialogId, unsigned controlId) const
{
    return current()->dialogText(dialogId, controlId).has_value();
}

QString ResourceSource::filePath(const QString& kind, const QString& name) const
{
    return current()->filePath(kind, name);
}

void ResourceSource::setLanguageRoot(const QString& root)
{
    QString deliverable = this->deliverable();
    QStringList roots;
    if (!deliverable.isEmpty())
        roots << root + QLatin1Char('/') + deliverable;
    roots << root + QStringLiteral("/util");
    setLanguageProvider(std::make_shared<QrcResourceProvider>(roots));
}

void ResourceSource::setLanguageProvider(std::shared_ptr<const ResourceProvider> provider)
{
    std::lock_guard lock(m_mutex);
    m_language = std::move(provider);
}

void ResourceSource::clearLanguage()
{
    setLanguageProvider(nullptr);
}

std::shared_ptr<const ResourceProvider> ResourceSource::language() const
{
    std::lock_guard lock(m_mutex);
    return m_language;
}

ScopedLanguageProvider::ScopedLanguageProvider(std::shared_ptr<const ResourceProvider> provider)
    : m_previous(ResourceSource::module().language()), m_provider(std::move(provider))
{
    ResourceSource::module().setLanguageProvider(m_provider);
}

ScopedLanguageProvider::~ScopedLanguageProvider()
{
    ResourceSource& source = ResourceSource::module();
    std::lock_guard lock(source.m_mutex);
    if (source.m_language == m_provider)
        source.m_language = m_previous;
}

bool ResourceSource::languageLoaded() const
{
    std::lock_guard lock(m_mutex);
    return m_language != nullptr;
}

QString LoadResString(unsigned id)
{
    return ResourceSource::module().string(id);
}

} // namespace nb

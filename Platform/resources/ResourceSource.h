#pragma once
#include "ResourceProvider.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace nb {

class ScopedLanguageProvider;

// Where a deliverable takes its resources from: the language library's copy of its data while
// one is in force, else its own data. Every deliverable links its own copy of this code, so
// module() is that deliverable's source.
//
// A deliverable's own data is compiled in from Platform/resources/data/<Deliverable>/ (see
// nb_add_resources in the CMakeLists beside this file), which also names the deliverable at
// load time. The utility library's own texts (data/util/) are part of every deliverable's data.
class ResourceSource {
public:
    static ResourceSource& module();

    // Qt resource roots: a deliverable's data lives under ownRoot() + name, a language
    // library's under languageRootOf(library file) + "/" + deliverable.
    static QString ownRoot() { return QStringLiteral(":/nb/res/"); }
    static QString languageRootOf(const QString& libraryFile);

    // Names the deliverable whose data this source answers from; returns true so that it can
    // run from a static initializer.
    bool setDeliverable(const QString& name);
    QString deliverable() const;

    // The string with this number; empty when missing, as a string table answers.
    QString string(unsigned id) const;
    bool hasString(unsigned id) const;
    // The text of a dialog's control (controlId 0: the caption); empty when missing.
    QString dialogText(unsigned dialogId, unsigned controlId) const;
    bool hasDialogText(unsigned dialogId, unsigned controlId) const;
    // The Qt resource path of a file resource (bitmap, icon, ...); empty when missing.
    QString filePath(const QString& kind, const QString& name) const;

    // The language library: once its module is loaded (its data registers itself with Qt's
    // resource system), point the source at its root; every lookup then goes there.
    void setLanguageRoot(const QString& root);
    // Any other provider in force in place of the deliverable's own data (tests, tools).
    void setLanguageProvider(std::shared_ptr<const ResourceProvider> provider);
    // Back to the deliverable's own data.
    void clearLanguage();
    bool languageLoaded() const;

    // The provider in force in place of the deliverable's own data; null when none is.
    std::shared_ptr<const ResourceProvider> language() const;
    // The provider lookups go to now.
    std::shared_ptr<const ResourceProvider> current() const;
    // The deliverable's own data, even while a language library is in force.
    std::shared_ptr<const ResourceProvider> own() const;

private:
    friend class ScopedLanguageProvider;
    ResourceSource() = default;
    mutable std::mutex m_mutex;
    QString m_deliverable;
    mutable std::shared_ptr<const ResourceProvider> m_own;
    std::shared_ptr<const ResourceProvider> m_language;
};

// Puts a provider in force in place of the module's own data for the lifetime of the object;
// then the language in force before comes back, unless another was put in force meanwhile.
class ScopedLanguageProvider {
public:
    explicit ScopedLanguageProvider(std::shared_ptr<const ResourceProvider> provider);
    ~ScopedLanguageProvider();
    ScopedLanguageProvider(const ScopedLanguageProvider&) = delete;
    ScopedLanguageProvider& operator=(const ScopedLanguageProvider&) = delete;

private:
    std::shared_ptr<const ResourceProvider> m_previous;
    std::shared_ptr<const ResourceProvider> m_provider;
};

// The string with this number from the resources in use (LoadString).
QString LoadResString(unsigned id);

} // namespace nb

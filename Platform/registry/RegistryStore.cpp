#include "RegistryStore.h"

#include "HiveFile.h"
#include "TrustRule.h"

#include <QDir>

#include <algorithm>

namespace nb {

namespace {

// Where the administrator keeps the system layer; only a path no user can choose decides who may do what.
const QString kSystemLayer = QStringLiteral("/etc/norvi/registry");

// A hive file holds a few dozen keys; anything near this is not one.
constexpr qint64 kMaxTrustedHiveSize = 16 * 1024 * 1024;

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::shared_ptr<HiveFile> fileOf(RegLayer layer, RegHive hive)
{
    return HiveFile::at(RegistryStore::hiveFile(layer, hive), hive);
}

struct Layers {
    std::shared_ptr<const RegDocument> user;
    std::shared_ptr<const RegDocument> system;
};

Layers snapshots(RegHive hive)
{
    return {fileOf(RegLayer::User, hive)->snapshot(), fileOf(RegLayer::System, hive)->snapshot()};
}

bool systemOnlyPath(RegHive hive, const QStringList& p)
{
    if (hive != RegHive::LocalMachine || p.size() < 3 || !sameName(p[0], u"Software"))
        return false;
    // Software\<company>\<application>\Drivers; a product without an application name has
    // its key at Software\<company>.
    for (qsizetype i : {2, 3})
        if (i < p.size() && (sameName(p[i], u"Drivers") || sameName(p[i], u"Languages")))
            return true;
    return false;
}

bool systemOnlyValue(RegHive hive, const QStringList& p, const QString& name)
{
    return hive == RegHive::LocalMachine && (p.size() == 2 || p.size() == 3) && sameName(p[0], u"Software") &&
           sameName(name, u"AutoLogin");
}

bool validName(const QString& s)
{
    return !s.contains(u'\r') && !s.contains(u'\n') && !s.contains(QChar(0));
}

bool validPath(const QStringList& p)
{
    return std::all_of(p.begin(), p.end(), validName);
}

bool existsIn(const Layers& l, RegHive hive, const QStringList& p)
{
    if (p.isEmpty())
        return true;
    if (systemOnlyPath(hive, p))
        return l.system->key(p) != nullptr;
    if (l.user->key(p))
        return true;
    return !l.user->hides(p) && l.system->key(p);
}

// The values of one layer's key, a later line of a name winning, in the order names first appear.
std::vector<const RegItem*> itemsOf(const RegNode* n)
{
    std::vector<const RegItem*> out;
    if (!n)
        return out;
    for (const RegItem& it : n->items) {
        if (it.kind == RegItem::Kind::Text)
            continue;
        auto same = std::find_if(out.begin(), out.end(), [&](const RegItem* o) { return sameName(o->value.name, it.value.name); });
        if (same != out.end())
            *same = &it;
        else
            out.push_back(&it);
    }
    return out;
}

long findValue(const RegNode* n, const QString& name, RegValue& out)
{
    const RegItem* it = n ? n->item(name) : nullptr;
    if (!it || it->kind != RegItem::Kind::Value)
        return ERROR_FILE_NOT_FOUND;
    out = it->value;
    return ERROR_SUCCESS;
}

} // namespace

QString RegistryStore::layerDirectory(RegLayer layer)
{
    const QString dir = qEnvironmentVariable("NB_REGISTRY_DIR");
    if (!dir.isEmpty())
        return QDir::cleanPath(dir) + (layer == RegLayer::System ? QStringLiteral("/system") : QStringLiteral("/user"));
    if (layer == RegLayer::System)
        return kSystemLayer;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config) + QStringLiteral("/norvi/registry");
}

QString RegistryStore::hiveFileName(RegHive hive)
{
    return RegDocument::hiveName(hive) + QStringLiteral(".reg");
}

QString RegistryStore::hiveFile(RegLayer layer, RegHive hive)
{
    return layerDirectory(layer) + u'/' + hiveFileName(hive);
}

bool RegistryStore::isSystemOnlyKey(RegHive hive, const QString& path)
{
    return systemOnlyPath(hive, RegDocument::splitPath(path));
}

bool RegistryStore::isSystemOnlyValue(RegHive hive, const QString& path, const QString& name)
{
    return systemOnlyValue(hive, RegDocument::splitPath(path), name);
}

RegLayer RegistryStore::writeLayer(RegHive hive, const QString& path, const QString& valueName)
{
    const QStringList p = RegDocument::splitPath(path);
    if (systemOnlyPath(hive, p) || (!valueName.isNull() && systemOnlyValue(hive, p, valueName)))
        return RegLayer::System;
    return RegLayer::User;
}

bool RegistryStore::isLayerWritable(RegLayer layer, RegHive hive)
{
    return fileOf(layer, hive)->writable();
}

void RegistryStore::clearCache()
{
    HiveFile::forgetAll();
}

// --- merged view ------------------------------------------------------------------------------

bool RegistryStore::keyExists(RegHive hive, const QString& path)
{
    return existsIn(snapshots(hive), hive, RegDocument::splitPath(path));
}

long RegistryStore::queryValue(RegHive hive, const QString& path, const QString& name, RegValue& out)
{
    const QStringList p = RegDocument::splitPath(path);
    const Layers l = snapshots(hive);
    if (systemOnlyPath(hive, p) || systemOnlyValue(hive, p, name))
        return findValue(l.system->key(p), name, out);
    if (const RegNode* u = l.user->key(p)) {
        if (const RegItem* it = u->item(name)) {
            if (it->kind == RegItem::Kind::Deleted)
                return ERROR_FILE_NOT_FOUND;
            out = it->value;
            return ERROR_SUCCESS;
        }
    }
    if (l.user->hides(p))
        return ERROR_FILE_NOT_FOUND;
    return findValue(l.system->key(p), name, out);
}

long RegistryStore::enumValues(RegHive hive, const QString& path, std::vector<RegValue>& out)
{
    out.clear();
    const QStringList p = RegDocument::splitPath(path);
    const Layers l = snapshots(hive);
    if (!existsIn(l, hive, p))
        return ERROR_FILE_NOT_FOUND;
    if (systemOnlyPath(hive, p)) {
        for (const RegItem* it : itemsOf(l.system->key(p)))
            if (it->kind == RegItem::Kind::Value)
                out.push_back(it->value);
        return ERROR_SUCCESS;
    }
    const RegNode* u = l.user->key(p);
    const RegNode* s = l.user->hides(p) ? nullptr : l.system->key(p);
    for (const RegItem* it : itemsOf(s)) {
        if (it->kind != RegItem::Kind::Value)
            continue;
        const RegItem* mine = u && !systemOnlyValue(hive, p, it->value.name) ? u->item(it->value.name) : nullptr;
        if (!mine)
            out.push_back(it->value);
        else if (mine->kind == RegItem::Kind::Value)
            out.push_back(mine->value);
    }
    for (const RegItem* it : itemsOf(u)) {
        if (it->kind != RegItem::Kind::Value || systemOnlyValue(hive, p, it->value.name))
            continue;
        const bool listed = std::any_of(out.begin(), out.end(), [&](const RegValue& v) { return sameName(v.name, it->value.name); });
        if (!listed)
            out.push_back(it->value);
    }
    return ERROR_SUCCESS;
}

long RegistryStore::enumSubkeys(RegHive hive, const QString& path, QStringList& out)
{
    out.clear();
    const QStringList p = RegDocument::splitPath(path);
    const Layers l = snapshots(hive);
    if (!existsIn(l, hive, p))
        return ERROR_FILE_NOT_FOUND;
    QStringList candidates;
    for (const RegDocument* d : {l.user.get(), l.system.get()})
        if (const RegNode* n = d->node(p))
            for (const auto& c : n->children)
                candidates.append(c->name);
    for (const QString& c : candidates) {
        if (std::any_of(out.begin(), out.end(), [&](const QString& o) { return sameName(o, c); }))
            continue;
        if (existsIn(l, hive, p + QStringList{c}))
            out.append(c);
    }
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return ERROR_SUCCESS;
}

// --- routed writes ----------------------------------------------------------------------------

long RegistryStore::createKey(RegHive hive, const QString& path)
{
    const QStringList p = RegDocument::splitPath(path);
    if (!validPath(p))
        return ERROR_INVALID_PARAMETER;
    if (existsIn(snapshots(hive), hive, p))
        return ERROR_SUCCESS;
    return createKey(writeLayer(hive, path), hive, path);
}

long RegistryStore::setValue(RegHive hive, const QString& path, const RegValue& value)
{
    return setValue(writeLayer(hive, path, value.name), hive, path, value);
}

long RegistryStore::deleteValue(RegHive hive, const QString& path, const QString& name)
{
    const RegLayer layer = writeLayer(hive, path, name);
    if (layer == RegLayer::System)
        return deleteValue(RegLayer::System, hive, path, name);
    RegValue present;
    const long rc = queryValue(hive, path, name, present);
    if (rc != ERROR_SUCCESS)
        return rc;
    const QStringList p = RegDocument::splitPath(path);
    auto system = fileOf(RegLayer::System, hive);
    return fileOf(RegLayer::User, hive)->modify([&](RegDocument& doc) {
        RegValue below;
        const bool systemHasIt = !doc.hides(p) && findValue(system->snapshot()->key(p), name, below) == ERROR_SUCCESS;
        doc.removeValue(p, name, systemHasIt);
        return true;
    });
}

long RegistryStore::deleteKey(RegHive hive, const QString& path)
{
    const QStringList p = RegDocument::splitPath(path);
    if (p.isEmpty())
        return ERROR_ACCESS_DENIED;
    if (systemOnlyPath(hive, p))
        return deleteKey(RegLayer::System, hive, path);
    if (!existsIn(snapshots(hive), hive, p))
        return ERROR_FILE_NOT_FOUND;
    auto system = fileOf(RegLayer::System, hive);
    return fileOf(RegLayer::User, hive)->modify([&](RegDocument& doc) {
        const bool systemHasIt = system->snapshot()->key(p) != nullptr;
        doc.removeKey(p, systemHasIt);
        return true;
    });
}

// --- one layer --------------------------------------------------------------------------------

bool RegistryStore::keyExists(RegLayer layer, RegHive hive, const QString& path)
{
    const QStringList p = RegDocument::splitPath(path);
    return p.isEmpty() || fileOf(layer, hive)->snapshot()->key(p);
}

long RegistryStore::queryValue(RegLayer layer, RegHive hive, const QString& path, const QString& name, RegValue& out)
{
    return findValue(fileOf(layer, hive)->snapshot()->key(RegDocument::splitPath(path)), name, out);
}

QString RegistryStore::trustedHiveFile(RegHive hive)
{
    if (TrustRule::runningUserOwnsProgram())
        return hiveFile(RegLayer::System, hive);
    return kSystemLayer + u'/' + hiveFileName(hive);
}

long RegistryStore::queryTrustedValue(RegHive hive, const QString& path, const QString& name, RegValue& out,
                                      QString* refused)
{
    // Read through the descriptor the rule checked, never by opening the path again.
    const TrustRule::Contents file = TrustRule::read(trustedHiveFile(hive), kMaxTrustedHiveSize);
    if (file.refusal == TrustRule::Refusal::Missing)
        return ERROR_FILE_NOT_FOUND;
    if (!file.ok()) {
        if (refused)
            *refused = file.why;
        return ERROR_ACCESS_DENIED;
    }
    const RegDocument doc = RegDocument::parse(file.bytes, hive);
    return findValue(doc.key(RegDocument::splitPath(path)), name, out);
}

long RegistryStore::createKey(RegLayer layer, RegHive hive, const QString& path)
{
    const QStringList p = RegDocument::splitPath(path);
    if (!validPath(p))
        return ERROR_INVALID_PARAMETER;
    return fileOf(layer, hive)->modify([&](RegDocument& doc) { return doc.createKey(p); });
}

long RegistryStore::setValue(RegLayer layer, RegHive hive, const QString& path, const RegValue& value)
{
    const QStringList p = RegDocument::splitPath(path);
    if (!validPath(p) || !validName(value.name))
        return ERROR_INVALID_PARAMETER;
    return fileOf(layer, hive)->modify([&](RegDocument& doc) {
        doc.setValue(p, value);
        return true;
    });
}

long RegistryStore::deleteValue(RegLayer layer, RegHive hive, const QString& path, const QString& name)
{
    const QStringList p = RegDocument::splitPath(path);
    bool removed = false;
    const long rc = fileOf(layer, hive)->modify([&](RegDocument& doc) {
        removed = doc.removeValue(p, name, false);
        return removed;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    return removed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

long RegistryStore::deleteKey(RegLayer layer, RegHive hive, const QString& path)
{
    const QStringList p = RegDocument::splitPath(path);
    if (p.isEmpty())
        return ERROR_ACCESS_DENIED;
    bool removed = false;
    const long rc = fileOf(layer, hive)->modify([&](RegDocument& doc) {
        removed = doc.removeKey(p, false);
        return removed;
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    return removed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

} // namespace nb

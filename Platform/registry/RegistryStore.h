#pragma once
#include "RegValue.h"
#include "RegistryTypes.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace nb {

// The registry: typed values in keys, names compared without regard to case and kept as
// written, kept in registry export files, one per hive and layer:
//
//   <layer folder>/HKEY_LOCAL_MACHINE.reg, <layer folder>/HKEY_CURRENT_USER.reg
//
// Layer folders: the system layer is /etc/norvi/registry, the user layer
// $XDG_CONFIG_HOME/norvi/registry (~/.config/norvi/registry). When NB_REGISTRY_DIR is set,
// the system layer is $NB_REGISTRY_DIR/system and the user layer $NB_REGISTRY_DIR/user.
// A file exported by the Windows registry editor may be dropped in as it is.
//
// Reads look in the user layer, then in the system layer. Writes go to the user layer, where a
// deletion of something the system layer holds is recorded ("[-key]", "name"=-) so that it stays
// deleted. The keys "Drivers" and "Languages" of a product key
// (HKEY_LOCAL_MACHINE\Software\<company>\<application>) with everything below them and its value
// "AutoLogin" choose what code runs and who is logged in: they are read from and written to the
// system layer only, so that a user cannot change them. "AutoLogin" is read through
// queryTrustedValue, from /etc/norvi/registry whatever NB_REGISTRY_DIR says (unless the running
// user owns the program: a build or a private copy), and only when the TrustRule passes the file.
//
// Tools that install into the system layer, and tests that seed it, use the calls that name a
// layer. Several threads and processes may use the files at once.
class RegistryStore {
public:
    static QString layerDirectory(RegLayer layer);
    static QString hiveFileName(RegHive hive); // "HKEY_LOCAL_MACHINE.reg"
    static QString hiveFile(RegLayer layer, RegHive hive);

    static bool isSystemOnlyKey(RegHive hive, const QString& path);
    static bool isSystemOnlyValue(RegHive hive, const QString& path, const QString& name);
    // The layer a write of this key (and value, when named) goes to.
    static RegLayer writeLayer(RegHive hive, const QString& path, const QString& valueName = QString());
    static bool isLayerWritable(RegLayer layer, RegHive hive);

    // The merged view. Paths are key paths below the hive ("Software\Firm\Suite"); the empty
    // path is the hive itself.
    static bool keyExists(RegHive hive, const QString& path);
    static long queryValue(RegHive hive, const QString& path, const QString& name, RegValue& out);
    // Values in a stable order: those of the system layer in its order, then the user layer's own.
    static long enumValues(RegHive hive, const QString& path, std::vector<RegValue>& out);
    // Subkey names, sorted without regard to case.
    static long enumSubkeys(RegHive hive, const QString& path, QStringList& out);

    // Writes, to the layer writeLayer() names.
    static long createKey(RegHive hive, const QString& path);
    static long setValue(RegHive hive, const QString& path, const RegValue& value);
    static long deleteValue(RegHive hive, const QString& path, const QString& name);
    // Deletes the key with everything below it.
    static long deleteKey(RegHive hive, const QString& path);

    // One layer only, nothing merged and nothing recorded for the layer below.
    static bool keyExists(RegLayer layer, RegHive hive, const QString& path);
    static long queryValue(RegLayer layer, RegHive hive, const QString& path, const QString& name, RegValue& out);
    static long createKey(RegLayer layer, RegHive hive, const QString& path);
    static long setValue(RegLayer layer, RegHive hive, const QString& path, const RegValue& value);
    static long deleteValue(RegLayer layer, RegHive hive, const QString& path, const QString& name);
    static long deleteKey(RegLayer layer, RegHive hive, const QString& path);

    // The hive file a value that decides who may do what is read from: the system layer's when
    // the running user owns the program, else always the one in /etc/norvi/registry.
    static QString trustedHiveFile(RegHive hive);
    // A value of that file ("AutoLogin"), read through the descriptor the TrustRule checked. A
    // file that does not pass answers ERROR_ACCESS_DENIED with the reason in *refused; a missing
    // file ERROR_FILE_NOT_FOUND.
    static long queryTrustedValue(RegHive hive, const QString& path, const QString& name, RegValue& out,
                                  QString* refused = nullptr);

    // Forgets the cached files (tests that switch NB_REGISTRY_DIR need not call it).
    static void clearCache();
};

} // namespace nb

// reglanguage: puts a language library in force for the program and its drivers, or takes it out
// again. It checks that the library is a regular file beside the program carrying a version of at
// least 3.1, then writes, under the product key that the INSTALL.INI beside it names, the value
// "Language" (the language's name) and "Languages\<name>" = "<file>,<language number>". The
// registry is the one the environment names (NB_REGISTRY_DIR), else the machine's; the values go
// to the system layer.
#include "ProductInfo.h"
#include "RegistryStore.h"
#include "Version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace nb;

namespace {

enum Exit { Ok = 0, Usage = 1, NotALibrary = 2, NoProduct = 3, Failed = 4 };

const QString kRequiredVersion = QStringLiteral("3.1");

void say(FILE* to, const QString& text)
{
    std::fputs((text + u'\n').toLocal8Bit().constData(), to);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("reglanguage"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Puts a language library in force for the program and its drivers (registry values Language and "
        "Languages\\<name> of the product key, system layer), or removes it again. The library must lie in the "
        "program's folder. The registry folder is taken from NB_REGISTRY_DIR when it is set."));
    parser.addHelpOption();
    const QCommandLineOption unregister({QStringLiteral("u"), QStringLiteral("unregister")},
                                        QStringLiteral("Remove the language instead; the deliverables use their own texts."));
    const QCommandLineOption nameOption(QStringLiteral("name"), QStringLiteral("The language's name (default Deutsch)."),
                                        QStringLiteral("name"), QStringLiteral("Deutsch"));
    const QCommandLineOption numberOption(QStringLiteral("number"),
                                          QStringLiteral("The language number the devices get as option word 1 (default 0)."),
                                          QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption installOption(
        QStringLiteral("install"), QStringLiteral("The product information file (default: INSTALL.INI beside the library)."),
        QStringLiteral("file"));
    const QCommandLineOption silent({QStringLiteral("s"), QStringLiteral("silent")},
                                    QStringLiteral("Print nothing on success."));
    parser.addOptions({unregister, nameOption, numberOption, installOption, silent});
    parser.addPositionalArgument(QStringLiteral("library"), QStringLiteral("The language library file (lib<Name>.so)."));
    if (!parser.parse(app.arguments())) {
        say(stderr, QStringLiteral("reglanguage: ") + parser.errorText());
        return Usage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        say(stdout, parser.helpText());
        return Ok;
    }
    const QStringList files = parser.positionalArguments();
    bool numberOk = false;
    const uint number = parser.value(numberOption).toUInt(&numberOk);
    const QString name = parser.value(nameOption).trimmed();
    // The name is a registry value name: no key separator, nothing empty.
    if (files.size() != 1 || !numberOk || number > 0xFFFF || name.isEmpty() || name.contains(u'\\')) {
        say(stderr, QStringLiteral("reglanguage: name one library, a language name without \"\\\" and a number 0..65535.\n")
                        + parser.helpText());
        return Usage;
    }

    const QFileInfo library(files.front());
    const QString path = library.absoluteFilePath();
    const QString install = parser.isSet(installOption) ? QFileInfo(parser.value(installOption)).absoluteFilePath()
                                                        : library.absoluteDir().filePath(QStringLiteral("INSTALL.INI"));
    CProductInfo product(install);
    if (!product.IsValid()) {
        say(stderr, QStringLiteral("reglanguage: %1 names no product (RegistryCompany is missing)").arg(install));
        return NoProduct;
    }
    const QString key = product.GetRegistryPath();
    const QString languagesKey = key + QStringLiteral("\\Languages");
    const bool quiet = parser.isSet(silent);

    if (parser.isSet(unregister)) {
        RegValue current;
        const bool inForce = RegistryStore::queryValue(RegLayer::System, HKEY_LOCAL_MACHINE, key, QStringLiteral("Language"), current) == 0
            && current.text() == name;
        long rc = 0;
        if (inForce)
            rc = RegistryStore::setValue(RegLayer::System, HKEY_LOCAL_MACHINE, key,
                                         RegValue::fromString(QStringLiteral("Language"), QString()));
        RegValue entry;
        if (rc == 0 && RegistryStore::queryValue(RegLayer::System, HKEY_LOCAL_MACHINE, languagesKey, name, entry) == 0)
            rc = RegistryStore::deleteValue(RegLayer::System, HKEY_LOCAL_MACHINE, languagesKey, name);
        if (rc != 0) {
            say(stderr, QStringLiteral("reglanguage: the registry's system layer in %1 cannot be written (error %2)")
                            .arg(RegistryStore::layerDirectory(RegLayer::System))
                            .arg(rc));
            return Failed;
        }
        if (!quiet)
            say(stdout, QStringLiteral("reglanguage: %1 removed").arg(name));
        return Ok;
    }

    // As the program and the drivers check it before they load it.
    if (!library.isFile()) {
        say(stderr, QStringLiteral("reglanguage: %1: no such file").arg(path));
        return NotALibrary;
    }
    // Compared as text, as the loaders compare it ("10.0" is below "3.1").
    const QString version = CVersion(path).GetFileVersion();
    if (version.isEmpty() || version.compare(kRequiredVersion) < 0) {
        say(stderr, QStringLiteral("reglanguage: %1 carries version \"%2\"; the program needs at least %3")
                        .arg(path, version, kRequiredVersion));
        return NotALibrary;
    }
    const long rc1 = RegistryStore::setValue(RegLayer::System, HKEY_LOCAL_MACHINE, languagesKey,
                                             RegValue::fromString(name, library.fileName() + u',' + QString::number(number)));
    const long rc2 = rc1 != 0 ? rc1
                              : RegistryStore::setValue(RegLayer::System, HKEY_LOCAL_MACHINE, key,
                                                        RegValue::fromString(QStringLiteral("Language"), name));
    if (rc2 != 0) {
        say(stderr, QStringLiteral("reglanguage: the registry's system layer in %1 cannot be written (error %2); run as a "
                                   "user who may write it, or name another registry folder with NB_REGISTRY_DIR")
                        .arg(RegistryStore::layerDirectory(RegLayer::System))
                        .arg(rc2));
        return Failed;
    }
    if (!quiet)
        say(stdout, QStringLiteral("reglanguage: %1 in force for %2 (%3)").arg(name, key, path));
    return Ok;
}

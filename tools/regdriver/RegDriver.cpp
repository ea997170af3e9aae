// regdriver: registers a driver library under the product key's "Drivers" (or removes it), by
// loading the library and calling its registration function, which knows its product key (from
// the INSTALL.INI beside it) and its registry name. The registry is the one the environment
// names (NB_REGISTRY_DIR), else the machine's; the value goes to the system layer.
#include "RegistryStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <dlfcn.h>

namespace {

enum Exit { Ok = 0, Usage = 1, NotLoaded = 2, NotADriver = 3, Failed = 4 };

// Results of the libraries' registration functions.
constexpr int kNotRegistered = 1;
constexpr int kStartupFailed = static_cast<int>(0x80004005u);
constexpr int kRegistryFailed = static_cast<int>(0x80040201u);

void say(FILE* to, const QString& text)
{
    std::fputs((text + u'\n').toLocal8Bit().constData(), to);
}

QString hex(int code)
{
    return QStringLiteral("0x") + QString::number(static_cast<quint32>(code), 16).toUpper().rightJustified(8, u'0');
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("regdriver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Registers a driver library under the product key's \"Drivers\", so that the program finds it by its "
        "registry name, or removes it again. The registry folder is taken from NB_REGISTRY_DIR when it is set."));
    parser.addHelpOption();
    const QCommandLineOption unregister({QStringLiteral("u"), QStringLiteral("unregister")},
                                        QStringLiteral("Remove the library's entry instead."));
    const QCommandLineOption silent({QStringLiteral("s"), QStringLiteral("silent")},
                                    QStringLiteral("Print nothing on success."));
    parser.addOption(unregister);
    parser.addOption(silent);
    parser.addPositionalArgument(QStringLiteral("library"), QStringLiteral("The driver library file (lib<Name>.so)."));
    if (!parser.parse(app.arguments())) {
        say(stderr, QStringLiteral("regdriver: ") + parser.errorText());
        return Usage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        say(stdout, parser.helpText());
        return Ok;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        say(stderr, QStringLiteral("regdriver: name one driver library.\n") + parser.helpText());
        return Usage;
    }

    // The library records the path it was loaded from, so it is loaded by its full path.
    const QString path = QFileInfo(files.front()).absoluteFilePath();
    if (!QFileInfo(path).isFile()) {
        say(stderr, QStringLiteral("regdriver: %1: no such file").arg(path));
        return NotLoaded;
    }
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        say(stderr, QStringLiteral("regdriver: %1 cannot be loaded: %2").arg(path, QString::fromLocal8Bit(error ? error : "")));
        return NotLoaded;
    }

    const bool removing = parser.isSet(unregister);
    using Registration = int (*)();
    auto function = reinterpret_cast<Registration>(
        dlsym(handle, removing ? "DllUnregisterServer" : "DllRegisterServer"));
    if (!function) {
        dlclose(handle);
        say(stderr, QStringLiteral("regdriver: %1 is no driver library (it has no registration function)").arg(path));
        return NotADriver;
    }
    const int rc = function();
    dlclose(handle);

    const bool quiet = parser.isSet(silent);
    if (rc == 0) {
        if (!quiet)
            say(stdout, (removing ? QStringLiteral("regdriver: %1 unregistered") : QStringLiteral("regdriver: %1 registered")).arg(path));
        return Ok;
    }
    if (removing && rc == kNotRegistered) {
        if (!quiet)
            say(stdout, QStringLiteral("regdriver: %1 was not registered").arg(path));
        return Ok;
    }
    QString why;
    if (rc == kStartupFailed)
        why = QStringLiteral("the library could not start (see its message above)");
    else if (rc == kRegistryFailed)
        why = QStringLiteral("the registry's system layer in %1 cannot be written; run as a user who may write it, "
                             "or name another registry folder with NB_REGISTRY_DIR")
                  .arg(nb::RegistryStore::layerDirectory(nb::RegLayer::System));
    else
        why = QStringLiteral("error %1").arg(hex(rc));
    say(stderr, (removing ? QStringLiteral("regdriver: %1 was not unregistered: %2") : QStringLiteral("regdriver: %1 was not registered: %2"))
                    .arg(path, why));
    return Failed;
}

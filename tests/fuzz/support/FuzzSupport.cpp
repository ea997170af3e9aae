#include "FuzzSupport.h"

#include "ProcessInit.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace nb::fuzz {

namespace {

QTemporaryDir* folder()
{
    // Lives until the process ends, so that every input can use it; removed at exit. Not under
    // /dev/shm: the readers refuse every file under /dev.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/nbfuzz-XXXXXX"));
    return &dir;
}

} // namespace

void initOnce()
{
    static const bool done = [] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("NB_REGISTRY_DIR", folder()->filePath(QStringLiteral("registry")).toLocal8Bit());
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        initProcessLocale();
        return true;
    }();
    (void)done;
}

QString tempFolder()
{
    return folder()->path();
}

QString writeTempFile(const QString& name, QByteArrayView bytes)
{
    const QString path = folder()->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    if (file.write(bytes.data(), bytes.size()) != bytes.size())
        return QString();
    file.close();
    return path;
}

} // namespace nb::fuzz

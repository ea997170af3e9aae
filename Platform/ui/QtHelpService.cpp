#include "QtHelpService.h"

#include "FileErrors.h"
#include "UrlOpener.h"
#include "WinPath.h"

#include <QFileInfo>
#include <QUrl>

#include <cerrno>

namespace nb {

QUrl QtHelpService::helpUrl(const QString& helpFile, unsigned contextId)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath());
    if (contextId != 0)
        url.setFragment(QString::number(contextId));
    return url;
}

bool QtHelpService::showContext(QObject*, const QString& helpFile, unsigned contextId, int* error)
{
    const auto fail = [error](int why) {
        if (error)
            *error = why;
        return false;
    };
    if (helpFile.isEmpty())
        return fail(noHelpFile);
    const QString path = WinPath::resolve(helpFile);
    const QFileInfo info(path);
    // Only a file the viewer can read goes to the desktop, which would fail without a word.
    if (!info.exists())
        return fail(ENOENT);
    if (info.isDir())
        return fail(EISDIR);
    if (!info.isFile())
        return fail(kNotRegularFile);
    if (!info.isReadable())
        return fail(EACCES);
    if (!UrlOpener::instance().openUrl(helpUrl(path, contextId)))
        return fail(noViewer);
    return true;
}

} // namespace nb

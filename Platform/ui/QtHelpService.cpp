#include "QtHelpService.h"

#include "UrlOpener.h"
#include "WinPath.h"

#include <QFileInfo>
#include <QUrl>

namespace nb {

QUrl QtHelpService::helpUrl(const QString& helpFile, unsigned contextId)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath());
    if (contextId != 0)
        url.setFragment(QString::number(contextId));
    return url;
}

bool QtHelpService::showContext(QObject*, const QString& helpFile, unsigned contextId)
{
    if (helpFile.isEmpty())
        return false;
    const QString path = WinPath::resolve(helpFile);
    if (!QFileInfo(path).isFile())
        return false;
    return UrlOpener::instance().openUrl(helpUrl(path, contextId));
}

} // namespace nb

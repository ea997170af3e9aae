#include "QtUrlOpener.h"

#include <QDesktopServices>

namespace nb {

bool QtUrlOpener::openUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("file") && scheme != QLatin1String("http") && scheme != QLatin1String("https")
        && scheme != QLatin1String("mailto"))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace nb

#include "ShellOpen.h"

#include "UrlOpener.h"
#include "WinPath.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace nb {

int OpenWithShell(const QString& target)
{
    const QString t = target.trimmed();
    if (t.isEmpty())
        return 0;

    static const QRegularExpression link(QStringLiteral("^(https?|mailto):"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    QUrl url;
    if (link.match(t).hasMatch()) {
        url = QUrl(t, QUrl::StrictMode);
        const bool web = url.scheme().startsWith(QLatin1String("http"), Qt::CaseInsensitive);
        if (!url.isValid() || (web && url.host().isEmpty()) || (!web && url.path().isEmpty()))
            return SE_ERR_FNF;
    } else {
        QString path;
        if (t.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl fileUrl(t);
            if (!fileUrl.isLocalFile())
                return SE_ERR_ACCESSDENIED;
            path = fileUrl.toLocalFile();
        } else if (scheme.match(t).hasMatch()) {
            // Any other scheme may start a program of its own; a drive letter has one letter.
            return SE_ERR_ACCESSDENIED;
        } else {
            path = WinPath::resolve(t);
        }
        const QFileInfo fi(path);
        if (!fi.exists())
            return SE_ERR_FNF;
        if (!fi.isFile() || fi.isExecutable() || fi.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
            return SE_ERR_ACCESSDENIED;
        url = QUrl::fromLocalFile(fi.absoluteFilePath());
    }
    return UrlOpener::instance().openUrl(url) ? SHELL_OPEN_OK : SE_ERR_NOASSOC;
}

} // namespace nb

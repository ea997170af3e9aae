#include "QrcResourceProvider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace nb {

QrcResourceProvider::QrcResourceProvider(QStringList roots)
    : m_roots(std::move(roots))
{
    for (const QString& root : m_roots) {
        // Ids repeated across roots are fine (the earlier root wins); within one root they are
        // a fault of the data.
        ResourceTable own;
        for (const char* kind : {"strings", "dialogs"}) {
            const QString path = root + QLatin1Char('/') + QLatin1String(kind) + QStringLiteral(".txt");
            QFile f(path);
            if (!f.exists() || !f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray data = f.readAll();
            if (kind[0] == 's')
                own.addStrings(data, path, &m_errors);
            else
                own.addDialogs(data, path, &m_errors);
        }
        for (const auto& [id, text] : own.strings())
            if (!m_table.string(id))
                m_table.setString(id, text);
        for (const auto& [key, text] : own.dialogs())
            if (!m_table.dialogText(key.first, key.second))
                m_table.setDialogText(key.first, key.second, text);
    }
}

std::optional<QString> QrcResourceProvider::string(unsigned id) const
{
    return m_table.string(id);
}

std::optional<QString> QrcResourceProvider::dialogText(unsigned dialogId, unsigned controlId) const
{
    return m_table.dialogText(dialogId, controlId);
}

QString QrcResourceProvider::filePath(const QString& kind, const QString& name) const
{
    // A name may come with or without its extension ("182" finds "182.bmp").
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")))
        return QString();
    for (const QString& root : m_roots) {
        const QString folder = root + QLatin1Char('/') + kind;
        const QString exact = folder + QLatin1Char('/') + name;
        if (QFileInfo(exact).isFile())
            return exact;
        const QStringList hits = QDir(folder).entryList({name + QStringLiteral(".*")}, QDir::Files, QDir::Name);
        if (!hits.isEmpty())
            return folder + QLatin1Char('/') + hits.first();
    }
    return QString();
}

} // namespace nb

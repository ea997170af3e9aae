#pragma once
// Pictures a test draws are kept for a person to look at only when asked: NB_SHOT_DIR names the
// folder. A plain run writes nothing into the build folder.
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace nb::test {

inline void keepPicture(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("NB_SHOT_DIR");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(name));
}

inline void keepPicture(const QPixmap& pixmap, const QString& name)
{
    keepPicture(pixmap.toImage(), name);
}

} // namespace nb::test

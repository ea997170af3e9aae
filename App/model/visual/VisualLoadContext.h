#pragma once
#include <QString>

#include <functional>

namespace nb {

// What pages and window items need of the plant file being loaded; the configuration readers
// fill it from their load context.
struct VisualLoadContext {
    // The plant file: the INI sections "VIEW<n>" and [BitmapList]. Empty: the open plant file of
    // the installed settings.
    QString plantFile;
    // [DEFAULTS] widths that replace -1 in a value window's geometry.
    int defValueWidth = 40;
    int defUnitWidth = 20;
    int defVisualWidth = 130;
    // Expands the %NAME% variable of a path in place: 0, or a negative code (path unchanged)
    // when it cannot. Without it paths are taken as they stand.
    std::function<int(QString&)> expandPath;

    // The plant file in effect.
    QString PlantFile() const;
    // 0 when the path could be expanded (or nothing expands it).
    int Expand(QString& path) const;
};

} // namespace nb

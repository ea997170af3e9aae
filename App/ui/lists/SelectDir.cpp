/*
 * Shows a read-only tree of folders and drives over a file-system model rooted at the file
 * system's root, with only the name column and no header. SetStartFolder records the folder and
 * makes its index current. GetChosenFolder reads the current index back as a native path, or
 * returns the recorded folder when no index is current.
 */
#include "lists/SelectDir.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>

namespace nb {

C_SelectDir::C_SelectDir(QWidget* parent) : QTreeView(parent), m_model(new QFileSystemModel(this))
{
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setReadOnly(true);
    m_model->setRootPath(QDir::rootPath());
    setModel(m_model);
    for (int column = 1; column < m_model->columnCount(); ++column)
        hideColumn(column);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void C_SelectDir::SetStartFolder(const QString& folder)
{
    m_start = folder;
    QString local = folder;
    // Backslashes become slashes so QFileInfo and the model can resolve Windows-style text.
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(local);
    if (local.isEmpty() || !info.isDir()) {
        setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex index = m_model->index(info.absoluteFilePath());
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    expand(index);
    scrollTo(index);
}

QString C_SelectDir::GetChosenFolder() const
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return m_start;
    return QDir::toNativeSeparators(m_model->filePath(index));
}

} // namespace nb

/*
 * Lists the ordinary files that match a folder pattern, in case-insensitive order. The names go
 * either to the caller as a plain list or into the widget, where AddString keeps any further text
 * in the same order. The folder is made absolute and read directly.
 */
#include "lists/FileListBox.h"

#include "ResourceSource.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace nb {

namespace {

bool SortsBefore(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    // Names that are equal apart from case are ordered case-sensitively, so "A.alm" and "a.alm"
    // always keep the same relative order.
    return c != 0 ? c < 0 : a < b;
}

} // namespace

CFileListBox::CFileListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int CFileListBox::AddString(const QString& text)
{
    int row = count();
    // A new text goes before the first item that sorts after it, so it lands after any items equal
    // to it.
    for (int i = 0; i < count(); ++i) {
        if (SortsBefore(text, item(i)->text())) {
            row = i;
            break;
        }
    }
    insertItem(row, text);
    return row;
}

QStringList CFileListBox::ListFiles(const QString& pattern, bool* readable)
{
    QString path = pattern;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
    QString name = slash < 0 ? path : path.mid(slash + 1);
    // "*.*" takes names without an extension too, as on Windows.
    if (name.isEmpty() || name == QLatin1String("*.*"))
        name = QStringLiteral("*");

    // Absolute from here on: nothing depends on (or changes) the current folder later.
    const QDir dir(QFileInfo(folder).absoluteFilePath());
    const bool canRead = dir.exists() && dir.isReadable();
    if (readable)
        *readable = canRead;
    if (!canRead)
        return {};
    // Without QDir::CaseSensitive the name filter ignores case. Ordering is left to SortsBefore.
    QStringList files = dir.entryList({name}, QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(files.begin(), files.end(), SortsBefore);
    return files;
}

bool CFileListBox::FillFiles(const QString& pattern, unsigned stringId)
{
    clear();
    bool readable = false;
    addItems(ListFiles(pattern, &readable));
    if (stringId != 0)
        AddString(LoadResString(stringId));
    if (count() > 0)
        setCurrentRow(0);
    return readable;
}

} // namespace nb

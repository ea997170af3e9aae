#pragma once
#include <QListWidget>

namespace nb {

// A sorted list of the ordinary files of a folder that match a pattern ("ALARMS/*.alm"; a
// pattern without a folder means the current folder; "\" separates like "/"). Names are
// matched and sorted without regard to case, as the Windows file system compares them. The
// process's current folder is never changed.
class CFileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CFileListBox(QWidget* parent = nullptr);

    // Empties the list and fills it; when stringId is not 0, its string is added as one more
    // item (in sorted place). Selects item 0. False when the folder cannot be read (the list
    // then holds only the extra item).
    bool FillFiles(const QString& pattern, unsigned stringId = 0);
    // The names FillFiles lists for the pattern, in its order (for lists kept without a widget);
    // readable, when given, tells whether the folder could be read.
    static QStringList ListFiles(const QString& pattern, bool* readable = nullptr);

    // Adds the text in sorted place; answers its row.
    int AddString(const QString& text);
};

} // namespace nb

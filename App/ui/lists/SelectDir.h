#pragma once
#include <QTreeView>

class QFileSystemModel;

namespace nb {

// The folder tree of the folder selection: the file system's folders, opened at a start folder;
// the chosen folder is the current one (the start folder while none was chosen).
class C_SelectDir : public QTreeView {
    Q_OBJECT
public:
    explicit C_SelectDir(QWidget* parent = nullptr);

    // Opens the tree at the folder and makes it current; an empty or missing folder selects
    // nothing.
    void SetStartFolder(const QString& folder);
    // The chosen folder as a local path; the start folder as given when none was chosen.
    QString GetChosenFolder() const;

    QFileSystemModel* GetModel() const { return m_model; }

private:
    QFileSystemModel* m_model;
    QString m_start;
};

} // namespace nb

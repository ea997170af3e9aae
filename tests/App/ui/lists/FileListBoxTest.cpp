// The alarm file list and the folder selection.
#include "lists/FileListBox.h"
#include "lists/SelectDir.h"
#include "lists/SelectDirDialog.h"

#include "ModalDialog.h"
#include "ScopedEnvironment.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace nb;
using namespace nb::test;

namespace {

QStringList itemsOf(const QListWidget& list)
{
    // Item texts are collected in list order, so the comparisons also check the sorting.
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.item(i)->text();
    return items;
}

class FileListBoxTest : public ::testing::Test {
protected:
    FileListBoxTest()
    {
        // This makes a directory whose name matches *.alm. The expected lists show that it is not
        // listed, and neither is ".hidden.alm".
        QDir(dir.path()).mkpath(QStringLiteral("ALARMS/old.alm"));
        QDir(dir.path()).mkpath(QStringLiteral("EMPTY"));
        for (const char* name : {"ALARMS/b20261201.alm", "ALARMS/A20261130.ALM", "ALARMS/c.txt", "ALARMS/.hidden.alm",
                                 "ALARMS/noext"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            // The files stay empty, because only their names matter to the listing.
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }

    QTemporaryDir dir;
    CFileListBox list;
};

TEST_F(FileListBoxTest, MatchingFilesSortedWithoutRegardToCase)
{
    struct Case {
        QString pattern;
        unsigned stringId;
        QStringList items;
        bool readable;
    } cases[] = {
        {dir.filePath(QStringLiteral("ALARMS/*.alm")), 0, {QStringLiteral("A20261130.ALM"), QStringLiteral("b20261201.alm")}, true},
        {QDir::toNativeSeparators(dir.filePath(QStringLiteral("alarms/*.ALM"))).replace(u'/', u'\\'), 0, {}, false},
        {dir.filePath(QStringLiteral("ALARMS\\*.*")).replace(u'/', u'\\'), 0,
         {QStringLiteral("A20261130.ALM"), QStringLiteral("b20261201.alm"), QStringLiteral("c.txt"), QStringLiteral("noext")}, true},
        {dir.filePath(QStringLiteral("EMPTY/*.alm")), 0, {}, true},
        {dir.filePath(QStringLiteral("EMPTY/*.alm")), 2032, {QStringLiteral("<leer>")}, true},
        {dir.filePath(QStringLiteral("ALARMS/*.alm")), 2032,
         {QStringLiteral("<leer>"), QStringLiteral("A20261130.ALM"), QStringLiteral("b20261201.alm")}, true},
        {dir.filePath(QStringLiteral("MISSING/*.alm")), 0, {}, false},
    };
    // "A20261130.ALM" comes before "b20261201.alm", so sorting ignores case. Backslash separators
    // are accepted. A folder named in the wrong case ("alarms") is not found, so the call returns
    // false. An existing empty folder returns true with no items. String id 2032 puts "<leer>"
    // first, even in an empty folder, while id 0 adds nothing.
    for (const auto& c : cases) {
        EXPECT_EQ(list.FillFiles(c.pattern, c.stringId), c.readable) << c.pattern.toStdString();
        EXPECT_EQ(itemsOf(list), c.items) << c.pattern.toStdString();
        // The first row becomes current whenever anything was listed, otherwise none (-1).
        EXPECT_EQ(list.currentRow(), c.items.isEmpty() ? -1 : 0) << c.pattern.toStdString();
    }
}

TEST_F(FileListBoxTest, TheCurrentFolderStaysWhereItWas)
{
    const QString before = QDir::currentPath();
    list.FillFiles(dir.filePath(QStringLiteral("ALARMS/*.alm")));
    // Filling from a full path does not move the process's current folder.
    EXPECT_EQ(QDir::currentPath(), before);
    ScopedCurrentFolder alarms(dir.filePath(QStringLiteral("ALARMS")));
    ASSERT_TRUE(alarms.changed());
    // A pattern without a folder is resolved against the current folder that ScopedCurrentFolder
    // set.
    list.FillFiles(QStringLiteral("*.alm"));
    EXPECT_EQ(itemsOf(list), (QStringList{QStringLiteral("A20261130.ALM"), QStringLiteral("b20261201.alm")}));
    EXPECT_EQ(QDir::currentPath(), dir.filePath(QStringLiteral("ALARMS")));
}

// The dialog's button with this id, clicked as the user would.
void Click(CSelectDirDialog& dialog, unsigned id)
{
    // A missing id, or a control that is not a push button, gives null and ends the helper through
    // the ASSERT.
    auto* button = qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

TEST_F(FileListBoxTest, TheFolderDialogOpensAtTheFieldsFolderAndGivesTheChosenOneBack)
{
    QLineEdit edit;
    const QString alarms = dir.filePath(QStringLiteral("ALARMS"));
    edit.setText(alarms);
    {
        // The callback clicks Cancel once the dialog is shown modal; ran() later proves it was
        // reached.
        OnModal<CSelectDirDialog> cancel([](CSelectDirDialog& d) { Click(d, CSelectDirDialog::IDC_CANCEL); });
        // Cancel makes BrowseInto return false and leaves the field's text unchanged.
        EXPECT_FALSE(CSelectDirDialog::BrowseInto(&edit));
        EXPECT_TRUE(cancel.ran());
        EXPECT_EQ(edit.text(), alarms);
    }
    {
        OnModal<CSelectDirDialog> ok([&](CSelectDirDialog& d) {
            // The tree starts at the folder written in the field. cleanPath evens out separators
            // and trailing slashes before comparing.
            EXPECT_EQ(QDir::cleanPath(d.GetTree()->GetChosenFolder()), QDir::cleanPath(alarms));
            Click(d, CSelectDirDialog::IDC_OK);
        });
        EXPECT_TRUE(CSelectDirDialog::BrowseInto(&edit));
        EXPECT_TRUE(ok.ran());
        EXPECT_EQ(QDir::cleanPath(edit.text()), QDir::cleanPath(alarms));
    }
}

TEST_F(FileListBoxTest, TheTreeChoosesAFolderBelowTheStart)
{
    CSelectDirDialog dialog;
    // m_path, set before show, is the folder the tree starts at.
    dialog.m_path = dir.path();
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return dialog.isVisible(); }));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Verzeichnis auswählen"));
    C_SelectDir* tree = dialog.GetTree();
    EXPECT_EQ(QDir::cleanPath(tree->GetChosenFolder()), QDir::cleanPath(dir.path()));
    // The index comes from the tree's file system model, so the tree can select that folder
    // directly.
    const QModelIndex empty = tree->GetModel()->index(dir.filePath(QStringLiteral("EMPTY")));
    ASSERT_TRUE(empty.isValid());
    tree->setCurrentIndex(empty);
    // OnOK copies the tree's current folder into m_path and accepts the dialog.
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(QDir::cleanPath(dialog.m_path), QDir::cleanPath(dir.filePath(QStringLiteral("EMPTY"))));
}

TEST(SelectDirTest, AnEmptyStartFolderSelectsNothing)
{
    CSelectDirDialog dialog;
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return dialog.isVisible(); }));
    // Without a start folder nothing is current, the chosen folder is empty, and rejecting leaves
    // m_path empty.
    EXPECT_FALSE(dialog.GetTree()->currentIndex().isValid());
    EXPECT_EQ(dialog.GetTree()->GetChosenFolder(), QString());
    dialog.reject();
    EXPECT_EQ(dialog.m_path, QString());
}

} // namespace

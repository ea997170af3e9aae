// The open-file dialog of the plant files: German dates and sizes in its list whatever the
// process's locale, and detail columns wide enough for what they show.
#include "app/OpenPlantDialog.h"

#include "WaitUntil.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace nb::test {
namespace {

// Needs a display for the dialog and its view; the checks run on the real detail view once the
// dialog is shown.
TEST(OpenPlantDialog, ListsDatesAndSizesInGermanInColumnsThatHoldThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plant = dir.filePath(QStringLiteral("Anlage mit einem langen Namen.cfg"));
    {
        QFile file(plant);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 1536 bytes is 1.5 × 1024, so the size column is expected to read "1,5 kB", with the
        // German decimal comma.
        file.write(QByteArray(1536, ';'));
    }
    {
        // After the writing, which would set the time again.
        QFile file(plant);
        // ReadWrite rather than WriteOnly, because a QFile opened WriteOnly alone is truncated,
        // which would lose the 1536 bytes.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7)), QFileDevice::FileModificationTime));
    }

    COpenPlantDialog dialog(nullptr, dir.path());
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    QAbstractItemModel* model = details->model();
    // The list fills in the background.
    QModelIndex row;
    // WaitUntil polls until the lambda returns true; until then `row` stays an invalid index. Rows
    // are looked up under the view's root index, where the listing of `dir` appears.
    ASSERT_TRUE(WaitUntil([&] {
        for (int r = 0; r < model->rowCount(details->rootIndex()); ++r) {
            const QModelIndex name = model->index(r, COpenPlantDialog::kNameColumn, details->rootIndex());
            if (name.data().toString() == QStringLiteral("Anlage mit einem langen Namen.cfg")) {
                row = name;
                return true;
            }
        }
        return false;
    }));
    // Reads another column of the row found above as text, so each detail cell is compared as
    // shown.
    const auto cell = [&](int column) { return row.siblingAtColumn(column).data().toString(); };
    // Day, month and two-digit year with dots, the order set by the file time above, whatever the
    // locale.
    EXPECT_EQ(cell(COpenPlantDialog::kDateColumn), QStringLiteral("05.03.26 14:07"));
    EXPECT_EQ(cell(COpenPlantDialog::kSizeColumn), QStringLiteral("1,5 kB"));

    // No column cuts its text.
    const QAbstractItemView* view = details;
    // Column widths may still change after the rows arrive, so this waits for the date column to
    // fit before the other columns are checked.
    ASSERT_TRUE(WaitUntil([&] {
        return details->header()->sectionSize(COpenPlantDialog::kDateColumn)
               >= view->sizeHintForColumn(COpenPlantDialog::kDateColumn);
    }));
    // SCOPED_TRACE labels any failure with the column index.
    for (const int column : {COpenPlantDialog::kSizeColumn, COpenPlantDialog::kTypeColumn, COpenPlantDialog::kDateColumn}) {
        SCOPED_TRACE(column);
        EXPECT_GE(details->header()->sectionSize(column), view->sizeHintForColumn(column));
        EXPECT_FALSE(details->header()->isSectionHidden(column));
    }
    // The name column is held to the pixel width of this file's name in the view's font, not to
    // the column's size hint.
    EXPECT_GE(details->header()->sectionSize(COpenPlantDialog::kNameColumn),
              details->fontMetrics().horizontalAdvance(cell(COpenPlantDialog::kNameColumn)));
}

} // namespace
} // namespace nb::test

/*
 * Builds Qt's own (non-native) open dialog for plant files, with a proxy model that rewrites the
 * date and size columns in German form. The constructor installs the proxy and sets column widths;
 * GetOpenFileName runs the dialog modally and returns the chosen path or an empty string.
 */
#include "app/OpenPlantDialog.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace nb {
namespace {

// Qt's file list writes dates and sizes in the system locale, which need not be the program's
// language: a "C" locale gives English month names.
class GermanFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // Other roles, invalid indexes, or a source that is not a QFileSystemModel are passed
        // through unchanged.
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        // The column is read from the proxy index, but the file queries need the source index.
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case COpenPlantDialog::kDateColumn: {
            const QDateTime time = files->lastModified(source);
            return time.isValid() ? m_locale.toString(time, QLocale::ShortFormat) : QString();
        }
        case COpenPlantDialog::kSizeColumn:
            // Folders keep Qt's own size text.
            if (files->isDir(source))
                return QIdentityProxyModel::data(index, role);
            // One decimal in traditional 1024-based units: for example, 1536 bytes shows as "1,5
            // KB" in the German locale.
            return m_locale.formattedDataSize(files->size(source), 1, QLocale::DataSizeTraditionalFormat);
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

private:
    const QLocale m_locale{QLocale::German, QLocale::Germany};
};

} // namespace

QString COpenPlantDialog::Filter()
{
    return QStringLiteral("Anlagenkonfiguration  (*.cfg);;Alle Dateien (*)");
}

COpenPlantDialog::COpenPlantDialog(QWidget* parent, const QString& directory)
    : QFileDialog(parent, QString(), directory, Filter())
{
    // The desktop's own dialog would bypass the columns below.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setProxyModel(new GermanFileColumns(this));
    // Qt's widget dialog names its detail view "treeView"; if that view is not found, the columns
    // keep their default sizing.
    if (auto* details = findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        // The name column takes the spare width, because the last section no longer stretches.
        header->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
        for (const int column : {kSizeColumn, kTypeColumn, kDateColumn})
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    resize(760, 460);
}

QString COpenPlantDialog::GetOpenFileName(QWidget* parent)
{
    COpenPlantDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string if nothing was selected.
    return dialog.selectedFiles().value(0);
}

} // namespace nb

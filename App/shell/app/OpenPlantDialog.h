#pragma once
#include <QFileDialog>

namespace nb {

// The open-file dialog of the plant files ("Anlagenkonfiguration  (*.cfg)", then all files).
// Qt's own file dialog, so that its texts are the program's German ones; its list shows dates
// and sizes in the German form whatever locale the process runs in, and its detail columns are
// as wide as their contents.
class COpenPlantDialog : public QFileDialog {
    Q_OBJECT
public:
    static constexpr int kNameColumn = 0;
    static constexpr int kSizeColumn = 1;
    static constexpr int kTypeColumn = 2;
    static constexpr int kDateColumn = 3;

    explicit COpenPlantDialog(QWidget* parent = nullptr, const QString& directory = QString());

    // The filter list of plant files.
    static QString Filter();
    // The path chosen, or empty when the user cancelled.
    static QString GetOpenFileName(QWidget* parent);
};

} // namespace nb

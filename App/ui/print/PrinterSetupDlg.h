#pragma once
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace nb {

// The printer set-up: which printer the reports print with, the paper and the orientation. It
// edits the printer it is given (the application's, which every report starts from) only when
// closed with OK. Where the system offers no printer, reports are written to a PDF file: the
// dialog offers that as the printer, asks for the file and says why.
class CPrinterSetupDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPrinterSetupDlg(QPrinter& printer, QWidget* parent = nullptr);

    // The printers of the system, by name; empty when there is none.
    static QStringList SystemPrinters();
    // The entry that writes PDF files.
    static QString PdfEntry();

    QComboBox* GetPrinterCombo() const { return m_printerCombo; }
    QComboBox* GetPaperCombo() const { return m_paperCombo; }
    QRadioButton* GetPortraitButton() const { return m_portrait; }
    QRadioButton* GetLandscapeButton() const { return m_landscape; }
    QLineEdit* GetFileEdit() const { return m_fileEdit; }
    QLabel* GetNoteLabel() const { return m_note; }

    // Applies the choice to the printer; a PDF file without a name is asked for first.
    void accept() override;

private:
    bool pdfChosen() const;
    void updateFileControls();
    void browse();

    QPrinter& m_printer;
    QComboBox* m_printerCombo = nullptr;
    QComboBox* m_paperCombo = nullptr;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
    QLineEdit* m_fileEdit = nullptr;
    QPushButton* m_browse = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace nb

/*
 * Builds the printer set-up dialog and writes its choices into the QPrinter it was given. The
 * constructor builds the printer, file, paper and orientation controls and then fills them from
 * the printer's current state. Choosing an entry in the printer combo enables or disables the file
 * controls, and Browse fills the file field. Only accept writes back to the printer, after it
 * checks the PDF file name, so Cancel leaves the printer as it was.
 */
#include "print/PrinterSetupDlg.h"

#include "FileFilter.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "DialogKeys.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace nb {
namespace {

// The texts come from the string table, so the language library can replace them.
enum : unsigned {
    IDS_CAPTION = 30200,
    IDS_PRINTER = 30201,
    IDS_NAME = 30202,
    IDS_FILE = 30203,
    IDS_BROWSE = 30204,
    IDS_NO_PRINTER = 30205,
    IDS_PAPER = 30206,
    IDS_PAPER_SIZE = 30207,
    IDS_ORIENTATION = 30208,
    IDS_PORTRAIT = 30209,
    IDS_LANDSCAPE = 30210,
    IDS_PDF_ENTRY = 30211,
    IDS_PDF_FILTER = 30212,
    IDS_PDF_FILE_MISSING = 30213,
    IDS_DEFAULT_FILE = 30214,
    IDS_OK = 226,
    IDS_CANCEL = 227,
};

// A paper size paired with the string id of its shown name; the combo keeps the size id as item
// data, so findData and accept can convert between a combo entry and a QPageSize.
struct Paper {
    QPageSize::PageSizeId id;
    unsigned name;
};
const Paper kPaperSizes[] = {{QPageSize::A4, 30215}, {QPageSize::A3, 30216}, {QPageSize::A5, 30217},
                             {QPageSize::Letter, 30218}, {QPageSize::Legal, 30219}};

// The folder is the documents folder, or the home folder when the platform reports none; the name
// is the application's, or the string-table default when the application has none. For example, an
// application named "Notes" with the documents folder "/home/u/Documents" gives
// "/home/u/Documents/Notes.pdf".
QString defaultPdfFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    const QString name = QCoreApplication::applicationName().isEmpty() ? LoadResString(IDS_DEFAULT_FILE)
                                                                        : QCoreApplication::applicationName();
    return QDir(folder).filePath(name + QStringLiteral(".pdf"));
}

} // namespace

QStringList CPrinterSetupDlg::SystemPrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

QString CPrinterSetupDlg::PdfEntry()
{
    return LoadResString(IDS_PDF_ENTRY);
}

CPrinterSetupDlg::CPrinterSetupDlg(QPrinter& printer, QWidget* parent) : QDialog(parent), m_printer(printer)
{
    DialogKeys::Install(this);
    setWindowTitle(LoadResString(IDS_CAPTION));
    auto* layout = new QVBoxLayout(this);

    auto* printerBox = new QGroupBox(LoadResString(IDS_PRINTER), this);
    auto* printerGrid = new QGridLayout(printerBox);
    m_printerCombo = new QComboBox(printerBox);
    const QStringList printers = SystemPrinters();
    m_printerCombo->addItems(printers);
    // The PDF entry is always added last, so the combo is never empty, and it is the only entry
    // when the system has no printer.
    m_printerCombo->addItem(PdfEntry());
    auto* nameLabel = new QLabel(LoadResString(IDS_NAME), printerBox);
    nameLabel->setBuddy(m_printerCombo);
    printerGrid->addWidget(nameLabel, 0, 0);
    printerGrid->addWidget(m_printerCombo, 0, 1, 1, 2);
    m_fileEdit = new QLineEdit(printerBox);
    // Wide enough for a path in the documents folder.
    m_fileEdit->setMinimumWidth(m_fileEdit->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
    m_browse = new QPushButton(LoadResString(IDS_BROWSE), printerBox);
    auto* fileLabel = new QLabel(LoadResString(IDS_FILE), printerBox);
    fileLabel->setBuddy(m_fileEdit);
    printerGrid->addWidget(fileLabel, 1, 0);
    printerGrid->addWidget(m_fileEdit, 1, 1);
    printerGrid->addWidget(m_browse, 1, 2);
    m_note = new QLabel(printerBox);
    m_note->setWordWrap(true);
    // The note explaining the missing printer exists and shows only when the printer list is
    // empty.
    if (printers.isEmpty())
        m_note->setText(LoadResString(IDS_NO_PRINTER));
    m_note->setVisible(printers.isEmpty());
    printerGrid->addWidget(m_note, 2, 0, 1, 3);
    printerGrid->setColumnStretch(1, 1);
    layout->addWidget(printerBox);

    auto* paperBox = new QGroupBox(LoadResString(IDS_PAPER), this);
    auto* paperLayout = new QHBoxLayout(paperBox);
    m_paperCombo = new QComboBox(paperBox);
    for (const Paper& paper : kPaperSizes)
        m_paperCombo->addItem(LoadResString(paper.name), int(paper.id));
    auto* sizeLabel = new QLabel(LoadResString(IDS_PAPER_SIZE), paperBox);
    sizeLabel->setBuddy(m_paperCombo);
    paperLayout->addWidget(sizeLabel);
    paperLayout->addWidget(m_paperCombo, 1);
    layout->addWidget(paperBox);

    auto* orientationBox = new QGroupBox(LoadResString(IDS_ORIENTATION), this);
    auto* orientationLayout = new QHBoxLayout(orientationBox);
    m_portrait = new QRadioButton(LoadResString(IDS_PORTRAIT), orientationBox);
    m_landscape = new QRadioButton(LoadResString(IDS_LANDSCAPE), orientationBox);
    orientationLayout->addWidget(m_portrait);
    orientationLayout->addWidget(m_landscape);
    orientationLayout->addStretch(1);
    layout->addWidget(orientationBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(LoadResString(IDS_OK));
    buttons->button(QDialogButtonBox::Cancel)->setText(LoadResString(IDS_CANCEL));
    connect(buttons, &QDialogButtonBox::accepted, this, &CPrinterSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPrinterSetupDlg::reject);
    layout->addWidget(buttons);

    // What the printer holds now.
    const bool pdf = printer.outputFormat() == QPrinter::PdfFormat || printers.isEmpty();
    const int printerIndex = pdf ? m_printerCombo->findText(PdfEntry()) : m_printerCombo->findText(printer.printerName());
    // A printer name the list no longer holds falls back to index 0: the first system printer, or
    // the PDF entry when there is none.
    m_printerCombo->setCurrentIndex(printerIndex >= 0 ? printerIndex : 0);
    // An output file already set on the printer is kept; otherwise the field starts with the
    // default path.
    m_fileEdit->setText(printer.outputFileName().isEmpty() ? defaultPdfFile() : printer.outputFileName());
    const int paperIndex = m_paperCombo->findData(int(printer.pageLayout().pageSize().id()));
    // A page size missing from kPaperSizes falls back to the first entry, A4.
    m_paperCombo->setCurrentIndex(paperIndex >= 0 ? paperIndex : 0);
    (printer.pageLayout().orientation() == QPageLayout::Landscape ? m_landscape : m_portrait)->setChecked(true);

    // The signal is connected after the initial index is set, so the explicit call below sets the
    // file controls' state for the start.
    connect(m_printerCombo, &QComboBox::currentIndexChanged, this, [this] { updateFileControls(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { browse(); });
    updateFileControls();
}

bool CPrinterSetupDlg::pdfChosen() const
{
    return m_printerCombo->currentText() == PdfEntry();
}

void CPrinterSetupDlg::updateFileControls()
{
    m_fileEdit->setEnabled(pdfChosen());
    m_browse->setEnabled(pdfChosen());
}

// The save dialog starts at the current text; when cancelled it returns an empty string and the
// field stays unchanged.
void CPrinterSetupDlg::browse()
{
    const QString file = QFileDialog::getSaveFileName(this, PdfEntry(), m_fileEdit->text(),
                                                      QtFileFilter(LoadResString(IDS_PDF_FILTER)));
    if (!file.isEmpty())
        m_fileEdit->setText(file);
}

void CPrinterSetupDlg::accept()
{
    QString file = m_fileEdit->text().trimmed();
    // An empty name or a folder shows a warning and returns before QDialog::accept, so the dialog
    // stays open with the focus on the file field.
    if (pdfChosen()) {
        if (file.isEmpty() || QFileInfo(file).isDir()) {
            MessageService::instance().messageBox(LoadResString(IDS_PDF_FILE_MISSING),
                                                  windowTitle(), MB_OK | MB_ICONEXCLAMATION);
            m_fileEdit->setFocus();
            return;
        }
        // A missing suffix gets ".pdf": "report" becomes "report.pdf", while "report.txt" is kept
        // as it is.
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".pdf");
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        // The name is made absolute against the current working directory, so a relative entry
        // such as "out.pdf" is fixed at the moment of accepting.
        m_printer.setOutputFileName(QFileInfo(file).absoluteFilePath());
    } else {
        // The file name is cleared and the format set back to native, so a printer last used for
        // PDF prints to the chosen device again.
        m_printer.setOutputFileName(QString());
        m_printer.setOutputFormat(QPrinter::NativeFormat);
        m_printer.setPrinterName(m_printerCombo->currentText());
    }
    // Paper size and orientation are applied in both branches, for the PDF entry and for a system
    // printer.
    m_printer.setPageSize(QPageSize(QPageSize::PageSizeId(m_paperCombo->currentData().toInt())));
    m_printer.setPageOrientation(m_landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QDialog::accept();
}

} // namespace nb

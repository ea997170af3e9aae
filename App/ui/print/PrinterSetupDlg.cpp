#include "print/PrinterSetupDlg.h"

#include "MessageService.h"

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

const QPageSize::PageSizeId kPaperSizes[] = {QPageSize::A4, QPageSize::A3, QPageSize::A5, QPageSize::Letter,
                                             QPageSize::Legal};

QString defaultPdfFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    const QString name = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Bericht")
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
    return QStringLiteral("PDF-Datei");
}

CPrinterSetupDlg::CPrinterSetupDlg(QPrinter& printer, QWidget* parent) : QDialog(parent), m_printer(printer)
{
    setWindowTitle(QStringLiteral("Druckereinrichtung"));
    auto* layout = new QVBoxLayout(this);

    auto* printerBox = new QGroupBox(QStringLiteral("Drucker"), this);
    auto* printerGrid = new QGridLayout(printerBox);
    m_printerCombo = new QComboBox(printerBox);
    const QStringList printers = SystemPrinters();
    m_printerCombo->addItems(printers);
    m_printerCombo->addItem(PdfEntry());
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), printerBox);
    nameLabel->setBuddy(m_printerCombo);
    printerGrid->addWidget(nameLabel, 0, 0);
    printerGrid->addWidget(m_printerCombo, 0, 1, 1, 2);
    m_fileEdit = new QLineEdit(printerBox);
    // Wide enough for a path in the documents folder.
    m_fileEdit->setMinimumWidth(m_fileEdit->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
    m_browse = new QPushButton(QStringLiteral("&Durchsuchen..."), printerBox);
    auto* fileLabel = new QLabel(QStringLiteral("&Datei:"), printerBox);
    fileLabel->setBuddy(m_fileEdit);
    printerGrid->addWidget(fileLabel, 1, 0);
    printerGrid->addWidget(m_fileEdit, 1, 1);
    printerGrid->addWidget(m_browse, 1, 2);
    m_note = new QLabel(printerBox);
    m_note->setWordWrap(true);
    if (printers.isEmpty())
        m_note->setText(QStringLiteral("Auf diesem Rechner ist kein Drucker eingerichtet. Berichte werden "
                                       "deshalb in eine PDF-Datei gedruckt."));
    m_note->setVisible(printers.isEmpty());
    printerGrid->addWidget(m_note, 2, 0, 1, 3);
    printerGrid->setColumnStretch(1, 1);
    layout->addWidget(printerBox);

    auto* paperBox = new QGroupBox(QStringLiteral("Papier"), this);
    auto* paperLayout = new QHBoxLayout(paperBox);
    m_paperCombo = new QComboBox(paperBox);
    for (const QPageSize::PageSizeId id : kPaperSizes)
        m_paperCombo->addItem(QPageSize::name(id), int(id));
    auto* sizeLabel = new QLabel(QStringLiteral("&Format:"), paperBox);
    sizeLabel->setBuddy(m_paperCombo);
    paperLayout->addWidget(sizeLabel);
    paperLayout->addWidget(m_paperCombo, 1);
    layout->addWidget(paperBox);

    auto* orientationBox = new QGroupBox(QStringLiteral("Orientierung"), this);
    auto* orientationLayout = new QHBoxLayout(orientationBox);
    m_portrait = new QRadioButton(QStringLiteral("&Hochformat"), orientationBox);
    m_landscape = new QRadioButton(QStringLiteral("&Querformat"), orientationBox);
    orientationLayout->addWidget(m_portrait);
    orientationLayout->addWidget(m_landscape);
    orientationLayout->addStretch(1);
    layout->addWidget(orientationBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPrinterSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPrinterSetupDlg::reject);
    layout->addWidget(buttons);

    // What the printer holds now.
    const bool pdf = printer.outputFormat() == QPrinter::PdfFormat || printers.isEmpty();
    const int printerIndex = pdf ? m_printerCombo->findText(PdfEntry()) : m_printerCombo->findText(printer.printerName());
    m_printerCombo->setCurrentIndex(printerIndex >= 0 ? printerIndex : 0);
    m_fileEdit->setText(printer.outputFileName().isEmpty() ? defaultPdfFile() : printer.outputFileName());
    const int paperIndex = m_paperCombo->findData(int(printer.pageLayout().pageSize().id()));
    m_paperCombo->setCurrentIndex(paperIndex >= 0 ? paperIndex : 0);
    (printer.pageLayout().orientation() == QPageLayout::Landscape ? m_landscape : m_portrait)->setChecked(true);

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

void CPrinterSetupDlg::browse()
{
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("PDF-Datei"), m_fileEdit->text(),
                                                      QStringLiteral("PDF-Dateien (*.pdf)"));
    if (!file.isEmpty())
        m_fileEdit->setText(file);
}

void CPrinterSetupDlg::accept()
{
    QString file = m_fileEdit->text().trimmed();
    if (pdfChosen()) {
        if (file.isEmpty() || QFileInfo(file).isDir()) {
            MessageService::instance().messageBox(QStringLiteral("Bitte geben Sie den Namen der PDF-Datei an."),
                                                  windowTitle(), MB_OK | MB_ICONEXCLAMATION);
            m_fileEdit->setFocus();
            return;
        }
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".pdf");
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_printer.setOutputFileName(QFileInfo(file).absoluteFilePath());
    } else {
        m_printer.setOutputFileName(QString());
        m_printer.setOutputFormat(QPrinter::NativeFormat);
        m_printer.setPrinterName(m_printerCombo->currentText());
    }
    m_printer.setPageSize(QPageSize(QPageSize::PageSizeId(m_paperCombo->currentData().toInt())));
    m_printer.setPageOrientation(m_landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QDialog::accept();
}

} // namespace nb

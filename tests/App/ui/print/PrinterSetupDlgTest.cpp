// The printer set-up shows only texts of the string table, so the language library replaces
// every one of them.
#include "print/PrinterSetupDlg.h"

#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPrinter>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// Every text the dialog shows, but the names of the system's own printers.
QStringList shownTexts(const CPrinterSetupDlg& dialog)
{
    QStringList texts{dialog.windowTitle()};
    for (const auto* box : dialog.findChildren<QGroupBox*>())
        texts << box->title();
    for (const auto* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    for (const auto* button : dialog.findChildren<QAbstractButton*>())
        texts << button->text();
    const QStringList printers = CPrinterSetupDlg::SystemPrinters();
    for (const auto* combo : dialog.findChildren<QComboBox*>())
        for (int i = 0; i < combo->count(); ++i)
            if (!printers.contains(combo->itemText(i)))
                texts << combo->itemText(i);
    texts.removeAll(QString());
    return texts;
}

TEST(PrinterSetupDlg, ShowsTheStringTablesTexts)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    {
        CPrinterSetupDlg dialog(printer);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Druckereinrichtung"));
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
        EXPECT_EQ(dialog.GetPaperCombo()->itemText(0), QStringLiteral("A4"));
        EXPECT_EQ(CPrinterSetupDlg::PdfEntry(), QStringLiteral("PDF-Datei"));
    }

    // With a language library every text is the library's.
    LanguageTexts language;
    for (unsigned id = 30200; id <= 30219; ++id)
        language.string(id, QStringLiteral("L%1").arg(id));
    language.string(226, QStringLiteral("L226")).string(227, QStringLiteral("L227")).install();
    CPrinterSetupDlg dialog(printer);
    const QStringList texts = shownTexts(dialog);
    EXPECT_GE(texts.size(), 15);
    for (const QString& text : texts)
        EXPECT_TRUE(text.startsWith(QLatin1Char('L')) && text.mid(1).toUInt() != 0) << text.toStdString();
    EXPECT_EQ(dialog.GetPrinterCombo()->currentText(), QStringLiteral("L30211"));
    // The default file name is the application's, and the file lies in the documents folder.
    EXPECT_TRUE(dialog.GetFileEdit()->text().endsWith(QStringLiteral(".pdf")));
}

} // namespace

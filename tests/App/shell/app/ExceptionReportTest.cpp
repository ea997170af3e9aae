// The program's exception report: which prompt each kind and cause of exception takes.
#include "app/ExceptionReport.h"
#include "app/InfoTemplateText.h"

#include "ArchiveException.h"
#include "FileException.h"
#include "ProductInfo.h"
#include "RecordingMessageService.h"
#include "ResourceSource.h"
#include "UserException.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace nb::test {
namespace {

const QString kPath = QStringLiteral("/daten/aufzeichnung.llo");

// Every case below runs against this one path; the expected texts substitute it, so the file name
// shown in a box comes from ReportException's first argument and not from the exception.
QString prompt(unsigned id)
{
    // The expected text is read from the module's own resources, so the test follows whatever
    // those resources hold instead of repeating the strings. Every "%1" in it becomes the path
    // with native separators.
    QString text = ResourceSource::module().string(id);
    text.replace(QStringLiteral("%1"), QDir::toNativeSeparators(kPath));
    return text;
}

TEST(ExceptionReport, EachCauseTakesItsPrompt)
{
    // Each case gives an exception, whether it happened while saving, and the one id that must
    // serve as both the box text and its help context. The 61732 passed last to ReportException is
    // the id that the generic archive error, a sharing violation and access denied while saving
    // end up with in this table.
    const struct {
        const char* name;
        std::shared_ptr<CException> exception;
        bool saving;
        unsigned expected;
    } cases[] = {
        {"archive end of file", std::make_shared<CArchiveException>(CArchiveException::endOfFile), false, 61728},
        {"archive bad class", std::make_shared<CArchiveException>(CArchiveException::badClass), false, 61728},
        {"archive bad schema", std::make_shared<CArchiveException>(CArchiveException::badSchema), false, 61728},
        {"archive generic", std::make_shared<CArchiveException>(CArchiveException::genericException), false, 61732},
        {"file not found", std::make_shared<CFileException>(CFileException::fileNotFound, kPath), false, 61729},
        {"bad path", std::make_shared<CFileException>(CFileException::badPath, QString()), false, 61729},
        {"access denied reading", std::make_shared<CFileException>(CFileException::accessDenied, kPath), false, 61731},
        {"access denied saving", std::make_shared<CFileException>(CFileException::accessDenied, kPath), true, 61732},
        {"disk full", std::make_shared<CFileException>(CFileException::diskFull, kPath), true, 61730},
        {"sharing violation", std::make_shared<CFileException>(CFileException::sharingViolation, kPath), true, 61732},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, installed only for this iteration, so the box count starts
        // at zero every time.
        RecordingMessageService boxes;
        ScopedMessageService scope(&boxes);
        ReportException(kPath, *c.exception, c.saving, 61732);
        // ASSERT rather than EXPECT, so the at(0) below is never reached on an empty list.
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes().at(0).text, prompt(c.expected));
        EXPECT_EQ(boxes.boxes().at(0).helpContext, c.expected);
        // Every cause in the table shows the same OK button with the exclamation icon.
        EXPECT_EQ(boxes.boxes().at(0).type, MB_OK | MB_ICONEXCLAMATION);
    }
}

TEST(ExceptionReport, ANewerVersionNamesTheFileAndTheApplication)
{
    // The application's formatter, on a product whose name is not the program's own.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString installIni = dir.filePath(QStringLiteral("INSTALL.INI"));
    {
        QFile file(installIni);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is written with CRLF line ends and raw 8-bit bytes. The next assertion checks
        // that the product info reads the application name as the test expects before the
        // formatter relies on it.
        file.write("[Info]\r\nRegistryCompany=Pr\xfc" "fwerk\r\nRegistryAppName=Stand\r\nAppName=Pr\xfc" "fstand 7\r\n");
    }
    const CProductInfo product(installIni);
    ASSERT_EQ(product.GetAppName(), QStringLiteral("Prüfstand 7"));
    const CInfoTemplateText formatter(product);
    // The formatter is installed globally. Restore is declared after it, so it is destroyed first
    // and resets the pointer to null, even when an ASSERT leaves the test early. Later tests
    // therefore never reach a destroyed formatter.
    SetInfoTemplateText(&formatter);
    struct Restore {
        ~Restore() { SetInfoTemplateText(nullptr); }
    } restore;

    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    // A newer-version archive error takes its text from the installed formatter and help context
    // 2050, not the 61732 passed in.
    ReportException(kPath, CArchiveException(CArchiveException::newerVersion), false, 61732);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes().at(0).text,
              QStringLiteral("Die Datei ") + QDir::toNativeSeparators(kPath)
                  + QStringLiteral(" wurde mit einer aktuelleren Version als die aktuelle Version erstellt.\n\nUm die "
                                   "Datei öffnen zu können benötigen Sie eine aktuellere Version von Prüfstand 7."));
    EXPECT_EQ(boxes.boxes().at(0).helpContext, 2050u);
}

TEST(ExceptionReport, AUserExceptionIsNotReportedAgain)
{
    RecordingMessageService boxes;
    ScopedMessageService scope(&boxes);
    // A user exception counts as already reported, so no box is recorded.
    ReportException(kPath, CUserException(), false, 61732);
    EXPECT_TRUE(boxes.boxes().empty());
}

} // namespace
} // namespace nb::test

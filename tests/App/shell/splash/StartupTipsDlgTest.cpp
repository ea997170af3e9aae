// The tips dialog on a tips file of the test's own and a profile in a registry folder of the
// test's own: where it starts, what it keeps, and what it shows without a file or without tips.
#include "splash/StartupTipsDlg.h"

#include "DriverTestSupport.h"
#include "ModalDialog.h"
#include "RecordingMessageService.h"
#include "RegistryKey.h"
#include "ResourceSource.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nb {
namespace {

using namespace nb::test;

// Each test writes tips.txt in its own temporary directory and reads the dialog's values back from
// the product key in its own registry folder.
class StartupTipsDlgTest : public ::testing::Test {
protected:
    QString write(const QByteArray& content)
    {
        QFile f(tipsFile);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        return tipsFile;
    }
    // The default 0xFFFFFFFF lets a test tell a value never written from a stored 0.
    quint32 dword(const QString& name, quint32 missing = 0xFFFFFFFF) const
    {
        return CRegistryKey(kProductKey, HKEY_CURRENT_USER, KEY_READ).GetDWord(CStartupTipsDlg::kSection, name, missing);
    }
    QString stamp() const
    {
        return CRegistryKey(kProductKey, HKEY_CURRENT_USER, KEY_READ)
            .GetString(CStartupTipsDlg::kSection, CStartupTipsDlg::kTimeStamp);
    }
    // Opens the dialog, lets the action run while it shows and closes it with OK or Cancel.
    void run(const std::function<void(CStartupTipsDlg&)>& action, bool ok = true)
    {
        // OnModal runs this callback while the dialog is shown; the callback then closes it with
        // OK or Cancel.
        OnModal<CStartupTipsDlg> onShow([&](CStartupTipsDlg& dialog) {
            action(dialog);
            if (ok)
                dialog.accept();
            else
                dialog.reject();
        });
        CStartupTipsDlg dialog(kProductKey, nullptr, tipsFile);
        dialog.DoModal();
        // Fails the test if the dialog never came up.
        EXPECT_TRUE(onShow.ran());
    }
    static QString shown(const CStartupTipsDlg& dialog)
    {
        const auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(CStartupTipsDlg::IDC_TIP_STRING));
        // A missing label yields a readable text that no expected tip matches.
        return label ? label->text() : QStringLiteral("(no control 1004)");
    }

    RegistryFolder registry;
    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
    QTemporaryDir dir;
    QString tipsFile = dir.filePath(QStringLiteral("tips.txt"));
};

TEST_F(StartupTipsDlgTest, EachOpeningShowsTheNextTipAndKeepsWhereItStopped)
{
    // The line starting with ; is skipped; after the third tip reading wraps round to Eins.
    write("; Tipps\r\nEins\r\nZwei\r\nDrei\r\n");
    QStringList seen;
    for (int i = 0; i < 4; ++i)
        run([&](CStartupTipsDlg& d) { seen << shown(d); });
    EXPECT_EQ(seen, (QStringList{"Eins", "Zwei", "Drei", "Eins"}));
    EXPECT_FALSE(stamp().isEmpty());
    // FilePos is the byte offset after the last tip shown: with Eins shown fourth, 9 bytes of
    // comment line plus 6 of Eins with CR LF give 15.
    EXPECT_EQ(dword(CStartupTipsDlg::kFilePos), quint32(QByteArray("; Tipps\r\nEins\r\n").size()));

    // "Nächster Tipp" and then Cancel: the position is kept all the same.
    run(
        [&](CStartupTipsDlg& d) {
            EXPECT_EQ(d.GetTipText(), "Zwei");
            d.NextButton()->click();
            EXPECT_EQ(shown(d), "Drei");
        },
        false);
    // The button had shown Drei, so this opening starts after it and wraps round to Eins.
    run([&](CStartupTipsDlg& d) { EXPECT_EQ(d.GetTipText(), "Eins"); });
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(StartupTipsDlgTest, AChangedFileStartsAgainAtItsFirstTip)
{
    write("Eins\r\nZwei\r\n");
    run([](CStartupTipsDlg& d) { EXPECT_EQ(d.GetTipText(), "Eins"); });
    run([](CStartupTipsDlg& d) { EXPECT_EQ(d.GetTipText(), "Zwei"); });
    // Another time stamp in the profile stands for a newer file.
    CRegistryKey(kProductKey, HKEY_CURRENT_USER).SetString(CStartupTipsDlg::kSection, CStartupTipsDlg::kTimeStamp,
                                                             QStringLiteral("Mon Jan  1 00:00:00 2001"));
    run([](CStartupTipsDlg& d) { EXPECT_EQ(d.GetTipText(), "Eins"); });
    // The stored stamp is overwritten at this opening.
    EXPECT_NE(stamp(), QStringLiteral("Mon Jan  1 00:00:00 2001"));
}

TEST_F(StartupTipsDlgTest, TheCheckBoxIsKeptAsStartUpWhenClosedWithSchliessen)
{
    write("Eins\r\n");
    // Never written before the first run.
    EXPECT_EQ(dword(CStartupTipsDlg::kStartUp), 0xFFFFFFFFu);
    run([](CStartupTipsDlg& d) {
        EXPECT_TRUE(d.StartupCheck()->isChecked()) << "StartUp 0 by default: the box is set";
        d.StartupCheck()->setChecked(false);
    });
    // OK with the box cleared stores 1; OK with it set stores 0.
    EXPECT_EQ(dword(CStartupTipsDlg::kStartUp), 1u);
    run([](CStartupTipsDlg& d) {
        EXPECT_FALSE(d.StartupCheck()->isChecked());
        d.StartupCheck()->setChecked(true);
    }, false);
    EXPECT_EQ(dword(CStartupTipsDlg::kStartUp), 1u) << "Cancel keeps StartUp";
    run([](CStartupTipsDlg& d) { d.StartupCheck()->setChecked(true); });
    EXPECT_EQ(dword(CStartupTipsDlg::kStartUp), 0u);
}

TEST_F(StartupTipsDlgTest, WithoutAFileTheMessageIsTheTipAndThereIsNoNextTip)
{
    run([](CStartupTipsDlg& d) {
        // The tip text is the resource string IDS_FILE_ABSENT.
        EXPECT_EQ(d.GetTipText(), ResourceSource::module().string(CStartupTipsDlg::IDS_FILE_ABSENT));
        EXPECT_FALSE(d.NextButton()->isEnabled());
    });
    // Without a file no position is written.
    EXPECT_EQ(dword(CStartupTipsDlg::kFilePos), 0xFFFFFFFFu);
}

TEST_F(StartupTipsDlgTest, AFileWithoutTipsShowsNoTipInsteadOfReadingForever)
{
    // Comment, empty and indented lines all count as no tip.
    write("; nur Kommentare\r\n\r\n  eingerueckt\r\n");
    run([](CStartupTipsDlg& d) {
        EXPECT_TRUE(d.GetTipText().isEmpty());
        EXPECT_FALSE(d.NextButton()->isEnabled());
    });
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(StartupTipsDlgTest, AStoredPositionBeyondTheFileIsReportedAndReadingGoesOn)
{
    write("Eins\r\nZwei\r\n");
    run([](CStartupTipsDlg&) {});
    // 5000 lies beyond the file's 12 bytes.
    CRegistryKey(kProductKey, HKEY_CURRENT_USER).SetDWord(CStartupTipsDlg::kSection, CStartupTipsDlg::kFilePos, 5000);
    run([](CStartupTipsDlg& d) { EXPECT_EQ(d.GetTipText(), "Eins"); });
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // The one box carries IDS_FILE_CORRUPT as its help context, and reading starts again at Eins.
    EXPECT_EQ(boxes.boxes().at(0).helpContext, unsigned(CStartupTipsDlg::IDS_FILE_CORRUPT));
}

} // namespace
} // namespace nb

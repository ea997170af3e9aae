// The demonstration driver as the program has it: the library loaded with dlopen, in a process
// whose platform layer (held folders, gate, writer, message boxes) it shares.
#include "DriverTestSupport.h"
#include "HeldFolder.h"
#include "ModalDialog.h"
#include "RecordingMessageService.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace nb;
using namespace nb::test;

namespace {

QPushButton* buttonOf(QDialog& dialog, const QString& text)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The plant's folder is held from the open; the user then swaps it for a link to a folder of their
// choosing. The driver's save (its settings sheet's OK) goes through the folder held, which no
// longer stands at its name: it is refused, said in the program's own box, and neither the plant
// file held nor the folder the link leads to changes.
TEST(LoadedPescaryTest, ASaveIntoASwappedPlantFolderIsRefusedAndChangesNothing)
{
    RegistryFolder registry;
    DriverFolder installed;
    installed.write(QStringLiteral("INSTALL.INI"), kInstallIni);
    const QString library = installed.copy(QStringLiteral(NB_PESCARY));

    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const QString plantFolder = top.filePath(QStringLiteral("anlage"));
    const QString elsewhere = top.filePath(QStringLiteral("anderswo"));
    ASSERT_TRUE(QDir().mkpath(plantFolder));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString plant = plantFolder + QStringLiteral("/Demo.cfg");
    const QByteArray content = "[global]\r\nComDriver=Demo\r\n";
    {
        QFile f(plant);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), plant));
    const HeldFolder held(plantFolder);
    ASSERT_TRUE(held.isOpen());

    RecordingMessageService boxes;
    const ScopedMessageService boxScope(&boxes);
    LoadedDriver driver(library);
    ASSERT_TRUE(driver.loaded());
    DriverObject protocol(driver.create(0));
    ASSERT_NE(protocol, nullptr);

    // Swapped after the open, before the OK.
    const QString moved = top.filePath(QStringLiteral("alt"));
    ASSERT_TRUE(QDir().rename(plantFolder, moved));
    ASSERT_TRUE(QFile::link(elsewhere, plantFolder));

    bool refused = false;
    {
        OnModal<QDialog> onDialog([&](QDialog& dialog) {
            QLineEdit* edit = dialog.findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            edit->setText(QStringLiteral("100"));
            QPushButton* ok = buttonOf(dialog, QStringLiteral("OK"));
            ASSERT_NE(ok, nullptr);
            ok->click();
            // A save that failed keeps the sheet open, so that nothing typed is lost.
            refused = dialog.isVisible();
            dialog.reject();
        });
        EXPECT_EQ(protocol->EditProperties(), 0);
        ASSERT_TRUE(onDialog.ran());
    }
    EXPECT_TRUE(refused);
    const std::vector<RecordingMessageService::Box> said = boxes.boxes();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].text.startsWith(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden."))) << said[0].text.toStdString();

    EXPECT_EQ(readFile(moved + QStringLiteral("/Demo.cfg")), content);
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(moved).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("Demo.cfg")});
}

} // namespace

#include "SystemErrorText.h"

#include "FileErrors.h"
#include "PrivateProfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

using namespace nb;

TEST(SystemErrorText, SaysTheReasonInGermanFromTheStringTable)
{
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {ENOENT, "Die Datei oder der Ordner existiert nicht."},
        {EACCES, "Der Zugriff wurde verweigert."},
        {EPERM, "Der Zugriff wurde verweigert."},
        {ENOSPC, "Auf dem Datenträger ist nicht genug Platz."},
        {EROFS, "Der Datenträger ist schreibgeschützt."},
        {ELOOP, "Der Pfad führt über eine Verknüpfung, der nicht gefolgt wird, oder über zu viele Verknüpfungen."},
        {nb::kFolderSwapped, "Der Ordner der Anlage ist nicht mehr der, der geöffnet wurde."},
        // A stale network handle is no swapped folder.
        {ESTALE, "Die Datei auf dem Netzlaufwerk ist nicht mehr erreichbar."},
        {nb::kNotRegularFile,
         "Der Name bezeichnet keine gewöhnliche Datei, sondern ein Gerät, eine Pipe oder eine Datei des Systems."},
        {EBUSY, "Die Datei wird von einem anderen Programm verwendet."},
        {ENODEV, "Das Gerät ist nicht vorhanden."},
        {EFBIG, "Die Datei ist zu groß."},
        // No text of its own: the generic one with the number, never strerror's English.
        {EPROTO, "Systemfehler 71"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemErrorText(c.error), QString::fromUtf8(c.text)) << c.error;
}

TEST(SystemErrorText, AFileMessageNamesThePathFirst)
{
    EXPECT_EQ(FileErrorText(QStringLiteral("/tmp/a b.dat"), EACCES),
              QStringLiteral("/tmp/a b.dat: Der Zugriff wurde verweigert."));
}

// A plant save that another user's link refuses is said in the user's words, naming the file.
TEST(SystemErrorText, ASaveRefusedForAForeignLinkSaysWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the link belongs to another user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("root-only"));
    const QString plant = dir.filePath(QStringLiteral("Demo.cfg"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[global]\r\n");
    f.close();
    ASSERT_TRUE(QFile::link(target, plant));
    ASSERT_EQ(::lchown(QFile::encodeName(plant).constData(), 4242, 4242), 0);
    const FileWriteResult r = PrivateProfile::WritePrivateProfileString("global", "ErrorHelpfile", "x", plant);
    ASSERT_FALSE(r.Written());
    EXPECT_EQ(FileErrorText(plant, r.Error()),
              plant + QString::fromUtf8(": Der Pfad führt über eine Verknüpfung, der nicht gefolgt wird, oder über zu "
                                        "viele Verknüpfungen."));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[global]\r\n"));
}

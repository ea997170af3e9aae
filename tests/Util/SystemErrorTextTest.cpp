/*
 * Checks that system error numbers and the library's own codes become fixed German sentences, that
 * a file message puts the path before the reason, and that a profile save refused at a symbolic
 * link owned by another user names that link. The first two tests are plain table and value
 * checks. The link test builds files and links in a temporary directory, writes through each link,
 * and checks both the returned FileWriteResult and the bytes of the file behind it.
 */
#include "SystemErrorText.h"

#include "FileErrors.h"
#include "PrivateProfile.h"

#include <QDir>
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
        // A second name is no link.
        {nb::kSecondName, "Die Datei hat einen weiteren Namen in einem Ordner, in dem auch andere Benutzer Namen "
                          "anlegen dürfen; sie wird nicht geändert."},
        {EBUSY, "Die Datei wird von einem anderen Programm verwendet."},
        {ENODEV, "Das Gerät ist nicht vorhanden."},
        {EFBIG, "Die Datei ist zu groß."},
        // No text of its own: the generic one with the number, never strerror's English.
        {EPROTO, "Systemfehler 71"},
    };
    // Streaming c.error adds the numeric code to a failure message, so the failing row of the
    // table can be found.
    for (const auto& c : cases)
        EXPECT_EQ(SystemErrorText(c.error), QString::fromUtf8(c.text)) << c.error;
}

TEST(SystemErrorText, AFileMessageNamesThePathFirst)
{
    // The path goes in front with ": " and no quoting, so the space inside it appears unchanged in
    // the message.
    EXPECT_EQ(FileErrorText(QStringLiteral("/tmp/a b.dat"), EACCES),
              QStringLiteral("/tmp/a b.dat: Der Zugriff wurde verweigert."));
}

// A plant save refused at another user's link names the file and that link, at the name and on
// the way; the writer's own link beside them is followed and written; a loop of links names none.
TEST(SystemErrorText, ASaveRefusedForAForeignLinkNamesTheLink)
{
    // Giving a link to another uid with lchown needs root, so without it the test is skipped
    // rather than failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the links belong to another user";
    // Only the fact that this uid differs from 0, the owner of the running process's own links,
    // matters here.
    constexpr uid_t kStranger = 4242;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    // Every target starts as exactly these bytes, which is how a refused save is later shown to
    // have left its file untouched.
    const auto writeFile = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[global]\r\n");
    };
    // lchown changes the owner of the link itself, not of its target; that owner alone separates
    // "theirs" from "own" while both point at the same place.
    const auto makeLink = [](const QString& target, const QString& link, uid_t owner) {
        ASSERT_TRUE(QFile::link(target, link));
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), owner, owner), 0);
    };
    // Each target gets one foreign and one own link: the .cfg links sit at the final name, the
    // directory links sit on the way to Demo.cfg; loop.cfg points at itself, so it can never be
    // resolved.
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("disk/plant")));
    writeFile(root + "/root-only.cfg");
    writeFile(root + "/disk/plant/Demo.cfg");
    makeLink(root + "/root-only.cfg", root + "/theirs.cfg", kStranger);
    makeLink(root + "/root-only.cfg", root + "/own.cfg", 0);
    makeLink(root + "/disk/plant", root + "/theirs", kStranger);
    makeLink(root + "/disk/plant", root + "/own", 0);
    makeLink(root + "/loop.cfg", root + "/loop.cfg", 0);
    // %1 is filled with the full path of the refused link.
    const QString foreign = QString::fromUtf8("Der Pfad führt über die Verknüpfung „%1“, die einem anderen Benutzer "
                                              "gehört; ihr wird nicht gefolgt.");
    const QString loop = QString::fromUtf8("Der Pfad führt über eine Verknüpfung, der nicht gefolgt wird, oder über "
                                           "zu viele Verknüpfungen.");
    const struct {
        const char* plant;  // below root
        const char* link;   // the link the message names, below root; null when written
        const char* target; // the file that stays as it was, or is written
    } cases[] = {
        {"theirs.cfg", "theirs.cfg", "root-only.cfg"},
        {"own.cfg", nullptr, "root-only.cfg"},
        {"theirs/Demo.cfg", "theirs", "disk/plant/Demo.cfg"},
        {"own/Demo.cfg", nullptr, "disk/plant/Demo.cfg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plant);
        const QString plant = root + "/" + c.plant;
        // The result carries whether the write happened, the error number and the link
        // responsible, all of which FileErrorText uses below.
        const FileWriteResult r = PrivateProfile::WritePrivateProfileString("global", "ErrorHelpfile", "x", plant);
        QFile target(root + "/" + c.target);
        ASSERT_TRUE(target.open(QIODevice::ReadOnly));
        // The writer's own links are followed, so the key must land in the real target.
        if (!c.link) {
            EXPECT_TRUE(r.Written());
            EXPECT_TRUE(target.readAll().contains("ErrorHelpfile=x"));
            continue;
        }
        // ASSERT stops this case here, so the error and link are read only from a refused write.
        ASSERT_FALSE(r.Written());
        // For "theirs/Demo.cfg" the message names root + "/theirs", the directory link on the way,
        // not the file at the end.
        EXPECT_EQ(FileErrorText(plant, r.Error(), r.Link()),
                  plant + QStringLiteral(": ") + foreign.arg(root + "/" + c.link));
        EXPECT_EQ(target.readAll(), QByteArray("[global]\r\n"));
    }
    // The self-link yields the generic ELOOP text with no link named, the same sentence as the
    // ELOOP row of the first test.
    const QString looped = root + "/loop.cfg";
    const FileWriteResult r = PrivateProfile::WritePrivateProfileString("global", "ErrorHelpfile", "x", looped);
    ASSERT_FALSE(r.Written());
    EXPECT_EQ(FileErrorText(looped, r.Error(), r.Link()), looped + QStringLiteral(": ") + loop);
}

#include "SystemErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>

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
        {ESTALE, "Der Ordner der Anlage ist nicht mehr der, der geöffnet wurde."},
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

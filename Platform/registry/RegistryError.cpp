#include "RegistryError.h"

#include "RegistryTypes.h"

#include <QLocale>

namespace nb {

QString RegistryError::text(long code)
{
    return text(code, QLocale().language() == QLocale::German);
}

QString RegistryError::text(long code, bool german)
{
    struct Entry {
        long code;
        const char* de;
        const char* en;
    };
    static const Entry table[] = {
        {ERROR_SUCCESS, "Der Vorgang wurde erfolgreich beendet.", "The operation completed successfully."},
        {ERROR_FILE_NOT_FOUND, "Das System kann die angegebene Datei nicht finden.", "The system cannot find the file specified."},
        {ERROR_ACCESS_DENIED, "Zugriff verweigert", "Access is denied."},
        {ERROR_INVALID_HANDLE, "Das Handle ist ungültig.", "The handle is invalid."},
        {ERROR_INVALID_DATA, "Die Daten sind unzulässig.", "The data is invalid."},
        {ERROR_INVALID_PARAMETER, "Falscher Parameter.", "The parameter is incorrect."},
        {ERROR_MORE_DATA, "Weitere Daten sind verfügbar.", "More data is available."},
        {ERROR_NO_MORE_ITEMS, "Es sind keine Daten mehr verfügbar.", "No more data is available."},
        {ERROR_BADDB, "Die Konfigurationsregistrierungsdatenbank ist beschädigt.", "The configuration registry database is corrupt."},
        {ERROR_REGISTRY_IO_FAILED,
         "Ein E/A-Vorgang, der von der Registrierung initialisiert wurde, konnte nicht wiederhergestellt werden.",
         "An I/O operation initiated by the registry failed unrecoverably."},
        {ERROR_KEY_DELETED,
         "Unzulässiger Vorgang für einen Registrierungsschlüssel, der zum Löschen markiert wurde.",
         "Illegal operation attempted on a registry key that has been marked for deletion."},
    };
    for (const Entry& e : table)
        if (e.code == code)
            return QString::fromUtf8(german ? e.de : e.en);
    return german ? QStringLiteral("Unbekannter Fehler %1.").arg(code) : QStringLiteral("Unknown error %1.").arg(code);
}

} // namespace nb

// The user file over any bytes: loaded read-only, every record's texts and rights read, logins
// tried; a file that loaded is saved byte for byte, a file that failed is never saved over.
#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "users/UserList.h"

#include <QFile>

using namespace nb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initOnce();
    const QString path = fuzz::tempFolder() + QStringLiteral("/system.dat");
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }

    CUserList users(path);
    const CUserList::LoadResult result = users.Load();
    for (int i = 0; i < users.GetCount(); ++i) {
        const CUserList::Record& r = users.GetRecord(i);
        const QString name = r.Name();
        const QString password = r.Password();
        r.Blocked();
        r.Level();
        NB_FUZZ_CHECK(name.size() <= CUserList::NAME_SIZE && password.size() <= CUserList::PASSWORD_SIZE);
        users.CheckLogin(name, password);
        users.Find(name);
    }
    users.HasFreeAdministrator();
    users.Names();

    if (result != CUserList::LoadResult::Ok) {
        NB_FUZZ_CHECK(!users.Save());
        QFile f(path);
        NB_FUZZ_CHECK(f.open(QIODevice::ReadOnly) && f.readAll() == bytes);
        return 0;
    }
    if (size == 0)
        return 0; // an empty file is no file: nothing to write back
    NB_FUZZ_CHECK(users.Save());
    QFile f(path);
    NB_FUZZ_CHECK(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    // The count and the records come back as read; bytes after the last record are not kept.
    fuzz::checkSameBytes(bytes.left(saved.size()), saved, "user file loaded and saved");
    return 0;
}

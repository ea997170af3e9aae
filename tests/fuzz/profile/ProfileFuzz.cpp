// The INI engine over any file: every section, key and value is read, then one key is written
// and must read back as written.
#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "PrivateProfile.h"

using namespace nb;

namespace {

// A name or value that any INI file must hand back unchanged once written.
QString plainText(fuzz::FuzzInput& in, bool allowSpace)
{
    static const char alphabet[] = "abcXYZ019_.-";
    QString out;
    const int length = 1 + in.byte() % 8;
    for (int i = 0; i < length; ++i) {
        const uint8_t b = in.byte();
        out += allowSpace && (b & 0x80) && i > 0 && i + 1 < length ? QLatin1Char(' ')
                                                                  : QLatin1Char(alphabet[b % (sizeof(alphabet) - 1)]);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initOnce();
    // Each input is a new file; the cache would only hide the parse.
    PrivateProfile::setCacheEnabled(false);

    // The first bytes steer the reads and the write, the rest is the file.
    fuzz::FuzzInput steer(data, size < 24 ? size : 24);
    fuzz::FuzzInput all(data, size);
    all.bytes(24);
    const QString path = fuzz::writeTempFile(QStringLiteral("fuzz.ini"), all.rest());
    if (path.isEmpty())
        return 0;

    const int bufferSize = steer.byte() % 40 - 4; // also "no limit" (<= 0)
    const QStringList sections = PrivateProfile::GetPrivateProfileSectionNames(path);
    PrivateProfile::GetPrivateProfileSectionNames(path, bufferSize);
    int reads = 0;
    for (const QString& section : sections) {
        PrivateProfile::GetPrivateProfileSection(section, path);
        PrivateProfile::GetPrivateProfileKeys(section, path, bufferSize);
        for (const QString& key : PrivateProfile::GetPrivateProfileKeys(section, path)) {
            if (++reads > 64)
                break;
            const QString value = PrivateProfile::GetPrivateProfileString(section, key, QStringLiteral("x"), 0, path);
            const QString cut = PrivateProfile::GetPrivateProfileString(section, key, QString(), bufferSize, path);
            NB_FUZZ_CHECK(bufferSize <= 0 ? cut == value : cut == value.left(bufferSize - 1));
            PrivateProfile::GetPrivateProfileInt(section, key, 7, path);
        }
    }

    // One change: a key written into an existing or a new section, a key or a section deleted,
    // or a section's body replaced.
    const uint8_t op = steer.byte();
    const QString section = !sections.isEmpty() && (op & 0x10) ? sections[steer.byte() % sections.size()]
                                                               : plainText(steer, false);
    const QString key = plainText(steer, false);
    const QString value = plainText(steer, true);
    switch (op % 4) {
    case 0:
        // A section name the file lists finds that section again, a new plain one is appended:
        // either way the value must read back as written.
        if (PrivateProfile::WritePrivateProfileString(section, key, value, path))
            NB_FUZZ_CHECK(PrivateProfile::GetPrivateProfileString(section, key, QString(), 0, path) == value);
        break;
    case 1:
        PrivateProfile::WritePrivateProfileString(section, key, QString(), path);
        break;
    case 2:
        PrivateProfile::WritePrivateProfileString(section, QString(), QString(), path);
        break;
    default:
        if (PrivateProfile::WritePrivateProfileSection(section, {key + u'=' + value}, path))
            NB_FUZZ_CHECK(PrivateProfile::GetPrivateProfileString(section, key, QString(), 0, path) == value);
        break;
    }
    return 0;
}

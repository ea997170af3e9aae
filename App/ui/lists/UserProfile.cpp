/*
 * Reads and writes profile strings below a registry path in HKEY_CURRENT_USER, opening the key
 * anew for each call. Application() builds one function-static profile from the product
 * information on first use. An empty key path or section makes reads return the default and writes
 * return false without opening the registry.
 */
#include "lists/UserProfile.h"

#include "ProductInfo.h"
#include "RegistryKey.h"

#include <utility>

namespace nb {

CUserProfile::CUserProfile(QString productKeyPath) : m_keyPath(std::move(productKeyPath)) {}

CUserProfile& CUserProfile::Application()
{
    // Without a product key there is no profile: reads give their defaults, writes fail.
    static CUserProfile profile([] {
        const CProductInfo info;
        return info.IsValid() ? info.GetRegistryPath() : QString();
    }());
    return profile;
}

QString CUserProfile::GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) const
{
    if (m_keyPath.isEmpty() || section.isEmpty())
        return defaultValue;
    // Opened for reading only, so a read needs no write access to the key.
    const CRegistryKey key(m_keyPath, HKEY_CURRENT_USER, KEY_READ);
    if (!key.IsOpen())
        return defaultValue;
    return key.GetString(section, entry, defaultValue);
}

bool CUserProfile::WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    if (m_keyPath.isEmpty() || section.isEmpty())
        return false;
    CRegistryKey key(m_keyPath, HKEY_CURRENT_USER);
    return key.IsOpen() && key.SetString(section, entry, value);
}

} // namespace nb

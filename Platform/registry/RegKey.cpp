#include "RegKey.h"

#include "RegistryStore.h"

namespace nb {

QString RegKey::join(const QString& path, const QString& name)
{
    if (path.isEmpty())
        return name;
    if (name.isEmpty())
        return path;
    return path + u'\\' + name;
}

long RegKey::open(RegHive hive, const QString& path, quint32 rights, RegKey& out)
{
    out.close();
    if (!RegistryStore::keyExists(hive, path))
        return ERROR_FILE_NOT_FOUND;
    out.m_valid = true;
    out.m_hive = hive;
    out.m_path = path;
    out.m_rights = rights;
    return ERROR_SUCCESS;
}

long RegKey::create(RegHive hive, const QString& path, quint32 rights, RegKey& out)
{
    out.close();
    const long rc = RegistryStore::createKey(hive, path);
    if (rc != ERROR_SUCCESS)
        return rc;
    out.m_valid = true;
    out.m_hive = hive;
    out.m_path = path;
    out.m_rights = rights;
    return ERROR_SUCCESS;
}

long RegKey::openSubkey(const QString& name, quint32 rights, RegKey& out) const
{
    if (!m_valid) {
        out.close();
        return ERROR_INVALID_HANDLE;
    }
    return open(m_hive, join(m_path, name), rights, out);
}

long RegKey::createSubkey(const QString& name, quint32 rights, RegKey& out) const
{
    if (!m_valid) {
        out.close();
        return ERROR_INVALID_HANDLE;
    }
    if (!(m_rights & KEY_CREATE_SUB_KEY) && !RegistryStore::keyExists(m_hive, join(m_path, name))) {
        out.close();
        return ERROR_ACCESS_DENIED;
    }
    return create(m_hive, join(m_path, name), rights, out);
}

void RegKey::close()
{
    m_valid = false;
    m_path.clear();
    m_rights = 0;
}

long RegKey::check(quint32 needed) const
{
    if (!m_valid)
        return ERROR_INVALID_HANDLE;
    if ((m_rights & needed) != needed)
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

long RegKey::queryValue(const QString& name, RegValue& out) const
{
    if (const long rc = check(KEY_QUERY_VALUE))
        return rc;
    return RegistryStore::queryValue(m_hive, m_path, name, out);
}

long RegKey::enumValues(std::vector<RegValue>& out) const
{
    out.clear();
    if (const long rc = check(KEY_QUERY_VALUE))
        return rc;
    const long rc = RegistryStore::enumValues(m_hive, m_path, out);
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : rc;
}

long RegKey::enumSubkeys(QStringList& out) const
{
    out.clear();
    if (const long rc = check(KEY_ENUMERATE_SUB_KEYS))
        return rc;
    const long rc = RegistryStore::enumSubkeys(m_hive, m_path, out);
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : rc;
}

long RegKey::setValue(const RegValue& value) const
{
    if (const long rc = check(KEY_SET_VALUE))
        return rc;
    return RegistryStore::setValue(m_hive, m_path, value);
}

long RegKey::deleteValue(const QString& name) const
{
    if (const long rc = check(KEY_SET_VALUE))
        return rc;
    return RegistryStore::deleteValue(m_hive, m_path, name);
}

long RegKey::deleteSubkey(const QString& name) const
{
    if (!m_valid)
        return ERROR_INVALID_HANDLE;
    if (!(m_rights & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)))
        return ERROR_ACCESS_DENIED;
    if (name.isEmpty())
        return ERROR_INVALID_PARAMETER;
    return RegistryStore::deleteKey(m_hive, join(m_path, name));
}

} // namespace nb

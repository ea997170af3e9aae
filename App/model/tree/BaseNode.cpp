/*
 * Serializes the part every tree node shares: an empty string kept for the old layout, then the
 * formatted name as an object. Loading takes the node's version from the object schema and refuses
 * a newer one. Up to version 4 the name is parsed from that string; from version 5 on the string
 * is read and ignored, and the name object is copied into m_name. A loaded name object that nobody
 * else claims in the load scope is kept in m_loadedObjects, because the archive may hand it out
 * again.
 */
#include "tree/BaseNode.h"

#include "Archive.h"
#include "tree/LoadScope.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseNode, CObject, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseNode::CBaseNode() = default;
CBaseNode::~CBaseNode() = default;

void CBaseNode::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    if (ar.IsStoring()) {
        m_version = currentVersion;
        // Placeholder for the old plain name; readers of version 5 and later read it and discard
        // it.
        ar << QString();
        ar.WriteObject(&m_name);
        return;
    }
    // For example schema 4 takes the name from the string below, schema 5 to 12 from the stored
    // object.
    m_version = ar.GetObjectSchema();
    // A layout of a newer program cannot be read.
    if (m_version > currentVersion)
        ar.ThrowArchiveException(CArchiveException::newerVersion);
    QString oldName;
    ar >> oldName;
    if (m_version > 4)
        ReadFormatedObject(ar, m_name);
    else
        m_name.Parse(oldName);
}

QString CBaseNode::GetName() const
{
    return m_name.GetText();
}

const CFormatedString& CBaseNode::GetNameObject() const
{
    return m_name;
}

void CBaseNode::SetName(const CFormatedString& name)
{
    m_name.Copy(name);
}

void CBaseNode::SetNameText(const QString& taggedText)
{
    m_name.Parse(taggedText);
}

void CBaseNode::ReadFormatedObject(CArchive& ar, CFormatedString& target)
{
    CFormatedString* loaded = ar.ReadObjectAs<CFormatedString>();
    if (!loaded) {
        target.RemoveAll();
        return;
    }
    if (loaded != &target)
        target.Copy(*loaded);
    // TryClaim succeeds only for an object no one owns yet; this node then keeps it alive for the
    // archive's back references.
    if (CLoadScope::TryClaim(ar, loaded))
        m_loadedObjects.emplace_back(loaded);
}

} // namespace nb

/*
 * Ties owner claims to the archive's adoptions. TryClaim counts a null object or a storing archive
 * as claimed, so Claim throws only on a second claim while loading.
 */
#include "tree/LoadScope.h"

#include "Archive.h"

namespace nb {

bool CLoadScope::TryClaim(CArchive& ar, const CObject* object)
{
    if (!object || !ar.IsLoading())
        return true;
    return ar.Adopt(object);
}

void CLoadScope::Claim(CArchive& ar, const CObject* object)
{
    if (!TryClaim(ar, object))
        ar.ThrowArchiveException(CArchiveException::badIndex);
}

bool CLoadScope::IsClaimed(const CArchive& ar, const CObject* object)
{
    return ar.IsAdopted(object);
}

} // namespace nb

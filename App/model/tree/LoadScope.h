#pragma once

namespace nb {

class CArchive;
class CObject;

// Keeps the model's ownership sound while a tree is loaded. The archive hands out the same
// pointer for every later reference to an object, so a damaged file could make two owners of one
// object; every owner claims what it takes over, and a second claim is a bad file, not a double
// delete. The claims are the archive's adoptions (CArchive::Adopt): they last as long as the
// archive, so that a failed load can still tell what an owner deletes and what nobody does.
// Each model Serialize opens a scope, which marks the code that loads a tree. Storing archives
// are not tracked.
class CLoadScope {
public:
    explicit CLoadScope(CArchive&) {}
    CLoadScope(const CLoadScope&) = delete;
    CLoadScope& operator=(const CLoadScope&) = delete;

    // Claims the object for an owner; a second claim throws the archive's bad-index exception.
    // A null object is not claimed.
    static void Claim(CArchive& ar, const CObject* object);
    // Claims the object when nobody has; false when it is owned already.
    static bool TryClaim(CArchive& ar, const CObject* object);
    static bool IsClaimed(const CArchive& ar, const CObject* object);
};

} // namespace nb

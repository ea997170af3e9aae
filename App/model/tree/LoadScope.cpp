#include "tree/LoadScope.h"

#include "Archive.h"

#include <unordered_map>

namespace nb {

namespace {

struct ScopeState {
    int depth = 0;
    std::unordered_set<const CObject*> claimed;
};

// A tree is loaded on one thread; archives on other threads have their own state.
thread_local std::unordered_map<const CArchive*, ScopeState> t_scopes;

} // namespace

CLoadScope::CLoadScope(CArchive& ar)
{
    if (!ar.IsLoading())
        return;
    m_archive = &ar;
    ++t_scopes[&ar].depth;
}

CLoadScope::~CLoadScope()
{
    if (!m_archive)
        return;
    auto it = t_scopes.find(m_archive);
    if (it != t_scopes.end() && --it->second.depth <= 0)
        t_scopes.erase(it);
}

bool CLoadScope::TryClaim(CArchive& ar, const CObject* object)
{
    if (!object || !ar.IsLoading())
        return true;
    auto it = t_scopes.find(&ar);
    if (it == t_scopes.end())
        return true; // outside any scope nothing else can claim it
    return it->second.claimed.insert(object).second;
}

void CLoadScope::Claim(CArchive& ar, const CObject* object)
{
    if (!TryClaim(ar, object))
        ar.ThrowArchiveException(CArchiveException::badIndex);
}

bool CLoadScope::IsClaimed(const CArchive& ar, const CObject* object)
{
    auto it = t_scopes.find(&ar);
    return it != t_scopes.end() && it->second.claimed.count(object) != 0;
}

} // namespace nb

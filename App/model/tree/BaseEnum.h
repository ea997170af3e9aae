#pragma once
#include "Object.h"

namespace nb {

// A list that can count its elements and empty itself, deleting them or not.
class CBaseEnum : public CObject {
    NB_DECLARE_DYNAMIC(CBaseEnum)
public:
    ~CBaseEnum() override;
    virtual int GetCount() const = 0;
    virtual void RemoveAll(bool deleteElements) = 0;

protected:
    CBaseEnum() = default;
};

} // namespace nb

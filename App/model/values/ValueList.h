#pragma once
#include "tree/BaseNodeEnum.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace nb {

class CBaseValue;

// A list of values: a tool's parameters, its second parameter list and its recorded values;
// also used without ownership for marked rows.
class CValueList : public CBaseNodeEnum {
    NB_DECLARE_SERIAL(CValueList)
public:
    CValueList();
    ~CValueList() override;

    // The array form. A parameter list read from a standard-value file drops its read-only
    // values when [global] UseStdCheck is set.
    void Serialize(CArchive& ar) override;

    CBaseValue* GetValue(int index) const;
    // The first value with this id; nullptr when none.
    CBaseValue* FindById(uint16_t id) const;

    // Marks the list as a parameter list, the only kind the standard-value check applies to.
    void SetParameterList(bool parameterList) { m_parameterList = parameterList; }
    bool IsParameterList() const { return m_parameterList; }

protected:
    const CRuntimeClass* ElementClass() const override;

private:
    bool m_parameterList = false;
    // Values dropped while loading stay alive with the list: the archive may hand them out
    // again to a later reference.
    std::vector<std::unique_ptr<CBaseValue>> m_dropped;
};

} // namespace nb

#pragma once
#include "values/BaseValueShort.h"
#include "FormatedString.h"
#include "StringHelpers.h"

#include <cmath>

namespace nb::test {

// A plain unsigned one-word value with the numeric display of the value family, for tests of
// the base classes.
class TestUint : public CBaseValueShort {
public:
    TestUint(uint16_t id, uint16_t flags, CBaseTool* owner) : CBaseValueShort(id, flags, owner)
    {
        m_definitionCode = 1;
    }
    void FormatRaw(CFormatedString& out, double number) const override
    {
        QString digits;
        FormatUIntToTemplate(unsigned(std::floor(number / m_scale + 0.5)), m_format.GetText(), digits);
        out = CFormatedString::FromTemplate(digits, m_format);
    }
};

// A value of two words, as the recorded 32-bit values are.
class TestTwoWords : public TestUint {
public:
    TestTwoWords(uint16_t id, uint16_t flags, CBaseTool* owner) : TestUint(id, flags, owner) { BindRaw(id, 2); }
    int StoreRaw(uint16_t* destination) const override
    {
        destination[0] = GetRaw(0);
        destination[1] = GetRaw(1);
        return 2;
    }
};

} // namespace nb::test

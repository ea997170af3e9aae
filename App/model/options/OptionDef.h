#pragma once
#include "Object.h"

#include <QString>

#include <cstdint>

namespace nb {

class CBaseValue;
class CTextFileReader;

// One option of the option file whose word is taken from outside the plant file.
class COptionDef : public CObject {
public:
    explicit COptionDef(uint16_t number) : m_number(number) {}

    virtual uint16_t GetNumber() const { return m_number; }
    // The option word this definition gives.
    virtual uint16_t GetValue() const = 0;
    // The device value to be read before GetValue; nullptr when none has to be read.
    virtual CBaseValue* GetValueObject() const = 0;
    // Takes the rest of the "%OPT" line (the H' field); non-zero when the definition is usable.
    // Throws CNBException on a malformed field.
    virtual int ParseDefinition(QString& rest, int bufferSize, CTextFileReader* reader, int flags) = 0;
    virtual int Reserved() const { return 0; }

private:
    uint16_t m_number;
};

} // namespace nb

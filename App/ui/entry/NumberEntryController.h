#pragma once
#include "entry/EntryController.h"

namespace nb {

class CBaseValueNumeric;

// "Zahl eingeben": the value's text in one edit, its picture and unit above it and its range
// below. The typed text goes through the value's own reading and range rule.
class CNumberEntryController : public CEntryController {
public:
    CNumberEntryController(CBaseValueNumeric& value, bool hiddenInput);

    // The value's text without unit.
    QString Text() const;
    // The picture followed by the unit.
    QString PictureText() const;
    QString RangeText() const;
    // 0 when the value took the text; string 137 when it refused it (value unchanged).
    unsigned Accept(const QString& text);

private:
    CBaseValueNumeric& m_number;
};

} // namespace nb

#pragma once
#include "entry/EntryController.h"

namespace nb {

class CBaseValueBit;

// "Ja/Nein eingeben": two radio buttons, 0 for the cleared bit and 1 for the set bit, named
// by the value's own texts.
class CYesNoController : public CEntryController {
public:
    explicit CYesNoController(CBaseValueBit& value);

    // 1 when the value's bit is set, else 0.
    int Choice() const;
    QString ClearText() const;
    QString SetText() const;
    // Choice 1 sets the bit, 0 clears it: 0. Without a choice (-1) nothing changes: -1.
    int Accept(int choice);

private:
    CBaseValueBit& m_bit;
};

} // namespace nb

#pragma once
#include "entry/EntryController.h"

namespace nb {

class CBaseValueRelais;

// "Relais eingeben": the relay expression (such as 1+-2*3) in one edit.
class CRelaisEntryController : public CEntryController {
public:
    CRelaisEntryController(CBaseValueRelais& value, bool hiddenInput);

    QString Text() const;
    // 0 when the expression was taken; string 137 when it was refused (value unchanged).
    unsigned Accept(const QString& text);
};

} // namespace nb

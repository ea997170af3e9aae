#pragma once
#include "entry/EntryController.h"

namespace nb {

class CBaseValueString;

// "Text eingeben": the value's text in one edit, limited to its character count. A value that
// was not read starts with an empty edit, so that OK never sends a placeholder to the device.
class CTextEntryController : public CEntryController {
public:
    CTextEntryController(CBaseValueString& value, bool hiddenInput);

    QString Text() const;
    int MaxChars() const;
    // The text is cut or blank-padded to the value's length; always taken (0).
    unsigned Accept(const QString& text);

private:
    CBaseValueString& m_text;
};

} // namespace nb

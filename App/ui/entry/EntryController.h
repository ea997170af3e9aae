#pragma once
#include <QString>

namespace nb {

class CBaseValue;

// What every value-entry dialog shares, without widgets: the value being edited (not owned),
// its name for the bold label, whether OK is offered and whether the input is hidden. The
// dialogs change only the value object; writing it to the device is the caller's business.
// A dialog ended with OK marks the value valid: it holds what the device is to get, so a
// following write sends it even when the value was never read.
class CEntryController {
public:
    explicit CEntryController(CBaseValue& value, bool hiddenInput = false);
    virtual ~CEntryController();
    CEntryController(const CEntryController&) = delete;
    CEntryController& operator=(const CEntryController&) = delete;

    CBaseValue& Value() const { return m_value; }
    QString Name() const;
    // Only a writable value can be changed.
    bool OkEnabled() const;
    // A value that is written but never read is typed without showing the characters.
    bool HiddenInput() const { return m_hiddenInput; }

    // Whether a value's input is hidden: writable and not readable.
    static bool IsHiddenInputValue(const CBaseValue& value);

    // A text typed for the value, through its SetFromText: 0 when taken, else string 137
    // ("Fehlerhafte Eingabe !") and the value keeps what it held before.
    static unsigned TakeText(CBaseValue& value, const QString& text);

    // The dialog ended with OK.
    void Taken();

protected:
    // The value's text without unit, as plain text.
    QString ValueText() const;
    // TakeText for this value; taken, the value is marked valid.
    unsigned AcceptText(const QString& text);

private:
    CBaseValue& m_value;
    bool m_hiddenInput;
};

} // namespace nb

#pragma once
#include "entry/EntryController.h"

#include <array>
#include <cstdint>

namespace nb {

class CBaseValueBitField;

// "Schaltergruppe": the four switches of a control word on four buttons, each showing the
// value's on or off character; a click toggles it. Only the four switch bits change.
class CSwitchGroupController : public CEntryController {
public:
    static constexpr int switchCount = 4;
    // Buttons 1013, 1012, 1011, 1010 carry bits 15, 14, 13, 12.
    static constexpr std::array<unsigned, switchCount> buttonIds{1013, 1012, 1011, 1010};
    static constexpr std::array<uint16_t, switchCount> bits{0x8000, 0x4000, 0x2000, 0x1000};

    explicit CSwitchGroupController(CBaseValueBitField& value);

    QChar OnChar() const;
    QChar OffChar() const;
    // The character of switch i in the value's word.
    QString SwitchText(int i) const;
    // What a click makes of a button's text: the on character unless it shows it already.
    QString Toggled(const QString& text) const;
    // 0 when every text is the on or off character (then the bits are set or cleared); else
    // string 138 with the index of the first other text in badSwitch, and the word unchanged.
    unsigned Accept(const std::array<QString, switchCount>& texts, int* badSwitch = nullptr);

private:
    CBaseValueBitField& m_field;
};

} // namespace nb

#pragma once
#include <cstdint>

namespace nb {

class CBaseValue;
class CBaseValueBitField;
class CBaseValueFlags;
class CDataExchange;

// The data exchanges of device values. Each does nothing when its control is hidden.

// Messages of these exchanges (string ids).
enum : unsigned {
    IDS_VALUE_INVALID_INPUT = 137, // "Fehlerhafte Eingabe !"
    IDS_VALUE_INVALID_BIT = 138,   // "Falscher Wert für Bitfeld"
};

// Loading: the value's text without unit, as plain text. Saving: the control's text through
// the value's SetFromText; a refused text (or one the value cannot read at all) shows string 137
// and fails the exchange, and the value keeps what it held before.
void DDX_BaseValue(CDataExchange* pDX, unsigned id, CBaseValue& value);

// One switch of a bit field in a control that shows a character: loading shows the bit's
// picture character; saving sets the bit for the first picture character, clears it for the
// second, and refuses anything else with string 138.
void DDX_BitFieldBit(CDataExchange* pDX, unsigned id, CBaseValueBitField& value, uint16_t bit);

// A check list (QListWidget of checkable items, each with its bit as item data): loading checks
// the items whose bit is set in the value's word; saving merges the sum of the checked items'
// bits into the word under the value's used-bits mask.
void DDX_FlagsCheckList(CDataExchange* pDX, unsigned id, CBaseValueFlags& value);

} // namespace nb

#pragma once
#include <QString>

#include <cstdint>

namespace nb {

class CDataExchange;

// The class library's standard exchanges and validations, on Qt controls found by control id.
// Texts: QLineEdit, QComboBox (its edit text, or the item with that text), QPlainTextEdit,
// QTextEdit (plain), buttons and labels. Numbers are read and written without regard to the
// locale: blanks around the number are allowed, nothing else. A text that does not read, or
// does not fit the member's type, shows the class library's prompt and fails the exchange.

void DDX_Text(CDataExchange* pDX, unsigned id, QString& value);
void DDX_Text(CDataExchange* pDX, unsigned id, int& value);
void DDX_Text(CDataExchange* pDX, unsigned id, unsigned& value);
void DDX_Text(CDataExchange* pDX, unsigned id, int64_t& value);
// "%.15g" shown; any decimal number (with point and exponent) read.
void DDX_Text(CDataExchange* pDX, unsigned id, double& value);
// "%.6g" shown.
void DDX_Text(CDataExchange* pDX, unsigned id, float& value);

// An unsigned number up to maxVal (at most 0xFFFFFFFF); above it the range prompt "0 to maxVal".
void DDX_TextUnsigned(CDataExchange* pDX, unsigned id, uint64_t& value, uint64_t maxVal);

// Check box: 0 unchecked, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange* pDX, unsigned id, int& value);
// Radio group that starts at the button with this id: the group's buttons (its QButtonGroup,
// else the radio buttons of the same parent from this one on) are numbered from 0; -1 when
// none is checked.
void DDX_Radio(CDataExchange* pDX, unsigned id, int& value);
// Combo box: the selected item's index, -1 for none.
void DDX_CBIndex(CDataExchange* pDX, unsigned id, int& index);
// Combo box: loading selects the first item that begins with the text (an editable combo
// takes the text as it is); saving takes the text shown.
void DDX_CBString(CDataExchange* pDX, unsigned id, QString& value);
// List box (QListWidget): the current row, -1 for none.
void DDX_LBIndex(CDataExchange* pDX, unsigned id, int& index);

// Validations, on saving only; the control prepared last gets the focus when they refuse.
void DDV_MinMaxInt(CDataExchange* pDX, int64_t value, int64_t minVal, int64_t maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, uint64_t value, uint64_t minVal, uint64_t maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal);
// Loading limits an edit to maxChars characters; saving refuses a longer text.
void DDV_MaxChars(CDataExchange* pDX, const QString& value, int maxChars);

} // namespace nb

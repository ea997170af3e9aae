#pragma once
#include <QString>

#include <cstdint>
#include <ctime>
#include <span>

class QComboBox;
class QWidget;

namespace nb {

class CDataExchange;

// Exchanges the class library lacks: 16-bit numbers, dates and times typed in German order,
// combo-box selections by item data, and combo boxes filled from the string table.
//
// A combo box's item data is the item's Qt::UserRole value; it is compared as 32 bits, so an
// item with data -1 matches the member 0xFFFFFFFF. An item without data has the data 0.

// Messages of these exchanges (string ids).
enum : unsigned {
    IDS_DDX_ITEM_NOT_FOUND = 20204,
    IDS_DDX_INVALID_DATE = 20205,
    IDS_DDX_TEXT_TOO_SHORT = 20206,
};

// A 16-bit number typed as an unsigned decimal; a number above 65535 is refused with the
// class library's range prompt.
void DDX_TextWord(CDataExchange* pDX, unsigned id, uint16_t& value);

// The time of day of a point in time (local time) in the edit, in the form of kind (see
// DateTimeText.h); saving keeps the date and takes the typed time. The edit is enabled or
// disabled by enable in both directions.
void DDX_EditTime(CDataExchange* pDX, unsigned id, time_t& value, int kind, bool enable);
// The date of a point in time as "%d.%m.%y"; saving keeps the time of day and takes the typed
// date. The edit is enabled or disabled by enable.
void DDX_EditDate(CDataExchange* pDX, unsigned id, time_t& value, bool enable);
// An OLE date (days since 30 December 1899, local time) in a date edit and a time edit, both
// enabled; saving takes the date of the one and the time of day of the other.
void DDX_DateAndTime(CDataExchange* pDX, unsigned dateId, unsigned timeId, double& oleDate, int kind);

// Loading selects the first item whose data equals the member; when none has it, string
// 20204 is shown (only with showMessage) and the exchange fails. Saving takes the selected
// item's data; without a selection the member stays as it is.
void DDX_CBItemData(CDataExchange* pDX, unsigned id, int32_t& value, bool showMessage = true);
void DDX_CBItemDataDword(CDataExchange* pDX, unsigned id, uint32_t& value, bool showMessage = true);

// Saving refuses a number outside [minVal, maxVal] with the class library's range prompt.
void DDV_MinMaxWord(CDataExchange* pDX, uint16_t value, uint16_t minVal, uint16_t maxVal);
// Saving refuses a text shorter than minLength characters (string 20206).
void DDV_MinLength(CDataExchange* pDX, const QString& value, int minLength);

struct ComboStringEntry {
    unsigned stringId;
    int32_t itemData;
};

// Empties the combo box and adds, in table order, each entry's string with its item data; a
// combo box that inserts alphabetically (QComboBox::InsertAlphabetically, the sorted style)
// keeps them sorted. Nothing is selected afterwards. Answers 0 when the dialog has no such
// combo box, else 1.
int FillComboFromStringTable(QWidget* dialog, unsigned comboId, std::span<const ComboStringEntry> table);
int FillComboFromStringTable(QWidget* dialog, unsigned comboId, const ComboStringEntry* table, int count);

// Adds an item, in sorted place when the combo box inserts alphabetically; answers its index.
int AddComboItem(QComboBox* combo, const QString& text, int64_t itemData);

} // namespace nb

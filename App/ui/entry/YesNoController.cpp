/*
 * Connects a CBaseValueBit to the yes/no dialog. It reports the bit as choice 0 or 1, passes on
 * the value's texts for both states, and writes a valid choice back into the value.
 */
#include "entry/YesNoController.h"

#include "values/BaseValueBit.h"

namespace nb {

CYesNoController::CYesNoController(CBaseValueBit& value) : CEntryController(value), m_bit(value)
{
}

int CYesNoController::Choice() const
{
    // Any nonzero bit reads as choice 1.
    return m_bit.GetBit() != 0 ? 1 : 0;
}

QString CYesNoController::ClearText() const
{
    return m_bit.GetClearText();
}

QString CYesNoController::SetText() const
{
    return m_bit.GetSetText();
}

int CYesNoController::Accept(int choice)
{
    // Only 0 and 1 are valid; any other number, such as -1 for no choice, leaves the value and its
    // Taken state untouched.
    if (choice != 0 && choice != 1)
        return -1;
    m_bit.SetBit(choice == 1);
    Taken();
    return 0;
}

} // namespace nb

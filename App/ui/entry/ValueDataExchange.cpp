/*
 * Data exchanges between dialog controls and device values. A value's text goes through an edit,
 * one bit-field bit goes through a one-character edit, and flag bits go through a check list. Each
 * exchange first looks up its control and skips hidden ones. When saving, a refused input shows a
 * message string and fails the exchange.
 */
#include "entry/ValueDataExchange.h"

#include "DataExchange.h"
#include "DialogControls.h"
#include "entry/EntryController.h"
#include "values/BaseValueBitField.h"
#include "values/BaseValueFlags.h"
#include "FormatedString.h"

#include <QListWidget>

namespace nb {

namespace {

// The control, or nullptr when it is hidden; a control the dialog lacks fails the exchange.
QWidget* visibleControl(CDataExchange* pDX, unsigned id, bool edit)
{
    QWidget* control = DialogControls::Find(pDX->m_pDlgWnd, id);
    // A hidden control ends the exchange silently. A control that is not found at all falls
    // through to the Prepare call.
    if (control && !control->isVisibleTo(pDX->m_pDlgWnd))
        return nullptr;
    return edit ? pDX->PrepareEditCtrl(id) : pDX->PrepareCtrl(id);
}

// The item's bit mask is stored as Qt::UserRole data and cut to 16 bits.
uint16_t itemBit(const QListWidgetItem* item)
{
    return uint16_t(item->data(Qt::UserRole).toUInt());
}

} // namespace

void DDX_BaseValue(CDataExchange* pDX, unsigned id, CBaseValue& value)
{
    QWidget* control = visibleControl(pDX, id, true);
    if (!control)
        return;
    if (!pDX->m_bSaveAndValidate) {
        CFormatedString text;
        value.GetText(text, 0);
        CDataExchange::SetControlText(control, text.GetText());
        return;
    }
    // The message comes from TakeText, so the string shown is whatever that call answers; zero
    // means the text was taken.
    const unsigned message = CEntryController::TakeText(value, CDataExchange::ControlText(control));
    if (message != 0) {
        CDataExchange::ShowPromptId(message);
        pDX->Fail();
    }
}

void DDX_BitFieldBit(CDataExchange* pDX, unsigned id, CBaseValueBitField& value, uint16_t bit)
{
    QWidget* control = visibleControl(pDX, id, true);
    if (!control)
        return;
    if (!pDX->m_bSaveAndValidate) {
        CDataExchange::SetControlText(control, QString(value.GetBitChar(bit)));
        return;
    }
    // Any nonzero answer from SetBitFromText counts as a refusal, shown with
    // IDS_VALUE_INVALID_BIT.
    if (value.SetBitFromText(bit, CDataExchange::ControlText(control)) != 0) {
        CDataExchange::ShowPromptId(IDS_VALUE_INVALID_BIT);
        pDX->Fail();
    }
}

void DDX_FlagsCheckList(CDataExchange* pDX, unsigned id, CBaseValueFlags& value)
{
    QWidget* control = visibleControl(pDX, id, false);
    if (!control)
        return;
    auto* list = qobject_cast<QListWidget*>(control);
    if (!list) {
        qWarning("data exchange: control %u is no check list", id);
        pDX->Fail();
    }
    if (!pDX->m_bSaveAndValidate) {
        const uint16_t word = value.GetRaw(0);
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            // An item is checked when any bit of its mask is set in the word.
            item->setCheckState((word & itemBit(item)) != 0 ? Qt::Checked : Qt::Unchecked);
        }
        return;
    }
    // The masks are added, not ORed, so the result equals their OR only when no two checked items
    // share a bit; for example, 0x01 and 0x04 give 0x05.
    uint16_t sum = 0;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        if (item->checkState() == Qt::Checked)
            sum = uint16_t(sum + itemBit(item));
    }
    value.SetCheckedBits(sum);
}

} // namespace nb

#pragma once
#include "BaseDialog.h"

class QLineEdit;
class QVBoxLayout;

namespace nb {

class CEntryController;
class CLabelCtrl;

// The frame of the value-entry dialogs: the value's name in bold (static 1020) above the
// dialog's own controls, and "OK" (1), "Abbrechen" (2) and "&Hilfe" (1070) below them. OK is
// offered only for a writable value.
class CEntryDialog : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDC_VALUE_NAME = 1020;
    static constexpr unsigned IDC_VALUE_EDIT = 1021;

    CEntryDialog(unsigned templateId, const QString& caption, CEntryController& controller, QWidget* parent);

    CEntryController& Controller() const { return m_controller; }
    // A value that is not writable is never changed, whatever closes the dialog.
    void accept() override;

protected:
    bool OnInitDialog() override;
    // Where a dialog puts its own controls, between the name and the buttons.
    QVBoxLayout* Body() const { return m_body; }
    // Edit 1021 in the body; with hidden input every character shows as a placeholder.
    QLineEdit* AddValueEdit(bool hiddenInput);
    // Shows the message of a refused input and fails the exchange on the control.
    [[noreturn]] static void Refuse(CDataExchange* pDX, unsigned controlId, unsigned messageId);

private:
    CEntryController& m_controller;
    CLabelCtrl* m_name = nullptr;
    QVBoxLayout* m_body = nullptr;
};

} // namespace nb

#pragma once
#include <QDialog>

namespace nb {

class CDataExchange;

// Base of the program's dialogs. A dialog is built on a template id: its caption and the texts
// of its controls come from the resource source by (template id, control id) when it is first
// shown, and its help button (control 1070) and F1 open the help topic of the template. An edit
// the focus comes to selects its text (FocusSelection); Enter on a focused button presses it, and
// an Alt key no control claims only beeps (DialogKeys).
class CBaseDialog : public QDialog {
    Q_OBJECT
public:
    // The "&Hilfe" button of the dialog templates.
    static constexpr unsigned IDC_HELP_BUTTON = 1070;

    explicit CBaseDialog(unsigned templateId, QWidget* parent = nullptr);

    unsigned GetTemplateId() const { return m_templateId; }
    // The help topic's id; the template id unless changed, 0 for none.
    unsigned GetHelpId() const { return m_helpId; }
    void SetHelpId(unsigned helpId) { m_helpId = helpId; }

    // The control with this id (see DialogControls).
    QWidget* GetDlgItem(unsigned id) const;
    // Runs the dialog modally; IDOK or IDCANCEL.
    int DoModal();

    // Opens the help topic 0x20000 + the help id; nothing without a help id.
    virtual void OnHelpButton();
    // The help command, F1 or Shift+F1 on any control (DialogKeys): the topic the help button
    // opens, whether or not the dialog has that button.
    Q_INVOKABLE void OnCommandHelp();

    // Moves the members into the controls (false) or takes them back with validation (true);
    // false when a value was refused: its message was shown and its control has the focus.
    bool UpdateData(bool saveAndValidate = true);
    // OK: the dialog closes only when its data could be taken.
    void accept() override;

protected:
    // Runs once, when the dialog is first shown, after the texts were put into the controls.
    // The base puts the members into the controls (UpdateData(false)).
    virtual bool OnInitDialog();
    // The dialog's exchange and validation calls (DDX_..., DDV_...); the base has none.
    virtual void DoDataExchange(CDataExchange* pDX);
    bool IsInitialized() const { return m_initialized; }

    void showEvent(QShowEvent* event) override;

private:
    unsigned m_templateId;
    unsigned m_helpId;
    bool m_initialized = false;
};

} // namespace nb

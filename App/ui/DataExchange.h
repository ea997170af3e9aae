#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace nb {

// One run of a dialog's data exchange: which dialog, which direction, and the control that the
// last exchange function worked on, so that a refused value can put the focus back on it.
//
// Exchange functions (DDX_...) move one value between a member and a control; validation
// functions (DDV_...) test the member the exchange before them has just taken. In the save
// direction a refused value shows its message and calls Fail(), which puts the focus on the
// control and throws CUserException; the dialog's UpdateData catches it and answers false, so
// that OK keeps the dialog open.
class CDataExchange {
public:
    // The class library's standard prompts (string ids).
    enum : unsigned {
        IDS_INTERNAL_FAILURE = 61704,
        IDS_PARSE_INT = 61712,
        IDS_PARSE_REAL = 61713,
        IDS_PARSE_INT_RANGE = 61714,
        IDS_PARSE_REAL_RANGE = 61715,
        IDS_PARSE_STRING_SIZE = 61716,
        IDS_PARSE_UINT = 61719,
    };

    CDataExchange(QWidget* dialog, bool saveAndValidate);

    bool m_bSaveAndValidate; // true: control to member, with validation
    QWidget* m_pDlgWnd;      // the dialog (or page) whose controls are exchanged

    // The control with this id below the dialog, remembered for Fail(). A missing control is a
    // fault of the dialog: it is logged and the exchange fails.
    QWidget* PrepareCtrl(unsigned id);
    // The same for a control whose text is edited: Fail() also selects its whole text.
    QWidget* PrepareEditCtrl(unsigned id);
    // A control given directly (one that has no id of its own, such as a grid).
    void PrepareCtrl(QWidget* control, bool edit = false);
    QWidget* LastControl() const { return m_pLastControl; }
    bool LastControlIsEdit() const { return m_bEditLastControl; }

    // Ends the exchange as failed. Saving: the last prepared control gets the focus (and its
    // text is selected when it is an edit). Throws CUserException.
    [[noreturn]] void Fail();

    // Shows a prompt of the data exchange: OK, exclamation mark, the program's caption. The
    // text's "%1", "%2", ... take the arguments (substituted, never used as a format).
    static void ShowPrompt(const QString& text, const QStringList& args = {});
    static void ShowPromptId(unsigned stringId, const QStringList& args = {});
    // "%1", "%2", ... of text replaced by the arguments.
    static QString FormatPrompt(const QString& text, const QStringList& args);

    // Runs exchange in the given direction on the dialog: true when every value was taken.
    // A refused value was already reported; any other exception of the system's is reported
    // here. This is what a dialog's UpdateData does.
    static bool Run(QWidget* dialog, bool saveAndValidate, const std::function<void(CDataExchange*)>& exchange);

    // The text a control holds or shows: edits, combo boxes, spin boxes, buttons, labels.
    static QString ControlText(const QWidget* control);
    // Puts text into a control; false when the control has no text of that kind.
    static bool SetControlText(QWidget* control, const QString& text);

private:
    QWidget* m_pLastControl = nullptr;
    bool m_bEditLastControl = false;
};

} // namespace nb

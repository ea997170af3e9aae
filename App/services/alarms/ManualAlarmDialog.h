#pragma once
#include "BaseDialog.h"

class QPlainTextEdit;

namespace nb {

// "Manuelle Eingabe in Fehlerliste": the text of a manual alarm entry. Enter is OK, as in an edit
// without want-return; a new line is typed with Ctrl+Enter, as the dialog's text says.
class CManualAlarmDialog : public CBaseDialog {
    Q_OBJECT
public:
    enum : unsigned { IDD = 292, IDC_TEXT = 209 };

    explicit CManualAlarmDialog(QWidget* parent = nullptr);

    // The text as shown, every line end CR LF: the lines typed and the lines the edit wrapped
    // (soft breaks), so that a long line is stored as it was seen.
    QString GetText() const;
    QPlainTextEdit* GetEdit() const { return m_edit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* m_edit;
};

} // namespace nb

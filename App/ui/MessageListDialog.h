#pragma once
#include "ResizableDialog.h"

#include <QString>
#include <QStringList>

#include <functional>

class QListWidget;
class QPushButton;

namespace nb {

// The "Protokoll" dialog: the text lines of a load-message list in a list box, with the
// buttons the flags ask for. It ends with IDOK ("Schließen"), IDYES, IDNO or IDCANCEL.
class CMessageListDialog : public CResizableDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 312;
    enum : unsigned { IDC_LIST = 315, IDC_INFO = 316, IDC_YES = 317, IDC_SAVE = 319, IDC_NO = 320, IDC_CLOSE = 1 };
    enum : int { flagYesNo = 0x02, flagInfo = 0x04, flagSave = 0x20 };

    // save writes the list to the chosen file and throws CException when it cannot.
    CMessageListDialog(QStringList lines, int flags, QString title,
                       std::function<void(const QString&)> save, QWidget* parent = nullptr);

    QListWidget* GetListBox() const { return m_list; }
    QPushButton* GetButton(unsigned id) const;

    // "&Speichern...": asks for a file and saves there; the dialog stays open.
    void OnSave();

protected:
    bool OnInitDialog() override;
    // Once shown: as wide as its longest line needs, within the screen.
    void showEvent(QShowEvent* event) override;
    // The save-file dialog (default extension string 212, filter string 191, overwrite
    // prompt); empty when cancelled.
    virtual QString AskSavePath();

private:
    QPushButton* addButton(unsigned id, const QString& text, const QRect& rect);
    // Widens the dialog (never narrows it) so that the list shows whole lines, no wider than the
    // screen, and centres it on its parent again.
    void fitToLines();

    QStringList m_lines;
    int m_flags;
    QString m_title;
    std::function<void(const QString&)> m_save;
    QListWidget* m_list = nullptr;
};

} // namespace nb

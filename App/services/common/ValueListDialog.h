#pragma once
#include "BaseDialog.h"

#include <QStringList>

#include <vector>

class QComboBox;
class QPushButton;

namespace nb {

class CBaseValuesListCtrl;
class CValueListController;

// What the parametrization and standard-values dialogs share: the values list (control 1008)
// with its column widths kept under the dialog's key, the rows and the controls' enables shown as
// the controller has them, the user's marks and a double click (an edit of that row) taken to the
// controller, and closing refused while its task runs. Each dialog builds its own controls
// around the list and then attaches its controller.
class CValueListDialog : public CBaseDialog {
    Q_OBJECT
public:
    ~CValueListDialog() override;

    CBaseValuesListCtrl* GetList() const { return m_list; }
    QPushButton* GetButton(unsigned id) const;

    // Escape and the close button: only while no task runs.
    void reject() override;

protected:
    CValueListDialog(unsigned templateId, const char* columnWidthsKey, QWidget* parent);

    // A button of the dialog; none is an auto-default, so Enter presses none of them.
    static QPushButton* MakeButton(QWidget* parent, const char* text, unsigned id);
    // The file dialog for a standard-values file (*.std), starting in the folder; empty when
    // cancelled.
    QString AskStandardValuesFile(const QString& folder, bool save);
    // A combo as the controller has it: its items (filled again only when they differ) and the
    // selection.
    static void ShowChoices(QComboBox* combo, const QStringList& items, int selection);
    // Joins the controller (a member of the subclass, built by now): enabledControls are the
    // controls whose enables it decides.
    void Attach(CValueListController& controller, std::vector<unsigned> enabledControls);
    // Before the rows are shown: the subclass's own controls as the controller has them now.
    virtual void SyncControls() {}

    bool OnInitDialog() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void sync(int row);

    const char* m_columnWidthsKey;
    CBaseValuesListCtrl* m_list;
    CValueListController* m_controller = nullptr;
    std::vector<unsigned> m_enabledControls;
    bool m_syncing = false;
};

} // namespace nb

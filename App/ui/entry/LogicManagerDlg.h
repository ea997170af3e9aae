#pragma once
#include "BaseDialog.h"
#include "entry/LogicManagerController.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;

namespace nb {

class CBinaryLogicSelectorCtrl;
class CLabelCtrl;
class CLogicSelectorCtrl;
class CUnaryLogicSelectorCtrl;

// "Logik Manager" (182): a logic value drawn as its circuit. Each input has a signal list
// (1151-1153) and an input symbol (1155, 1157, 1158); gate 1159 joins inputs 1 and 2, gate 1160
// joins that with input 3; the two times are typed in 1149 and 1150. The dialog paints the
// wiring between them. OK takes everything into the value's words; the device is not written.
class CLogicManagerDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 182;
    static constexpr unsigned IDC_NAME = 1020;
    static constexpr unsigned IDC_FIRST_TIME = 1149;
    static constexpr unsigned IDC_SECOND_TIME = 1150;
    static constexpr std::array<unsigned, 3> IDC_SIGNALS{1151, 1152, 1153};
    static constexpr std::array<unsigned, 3> IDC_INPUTS{1155, 1157, 1158};
    static constexpr std::array<unsigned, 2> IDC_GATES{1159, 1160};
    static constexpr unsigned IDC_FIRST_LABEL = 1163;
    static constexpr unsigned IDC_SECOND_LABEL = 1164;
    static constexpr unsigned IDC_FIRST_UNIT = 1165;
    static constexpr unsigned IDC_SECOND_UNIT = 1166;
    // A time that would not be taken as typed: the entry dialogs' "Fehlerhafte Eingabe !", then
    // the times the value can hold.
    static constexpr unsigned IDS_INVALID_INPUT = 137;
    static constexpr unsigned IDS_TIME_NOT_TAKEN = 2390;

    explicit CLogicManagerDlg(CBaseValueLogicMgr& value, QWidget* parent = nullptr);

    CLogicManagerController& Controller() { return m_entry; }
    CLogicSelectorCtrl* InputSelector(int input) const { return m_inputs.at(size_t(input)); }
    CLogicSelectorCtrl* GateSelector(int gate) const { return m_gates.at(size_t(gate)); }
    QComboBox* SignalList(int input) const { return m_signals.at(size_t(input)); }

    void accept() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateEnabling();
    // The first time edit whose text would not be taken as typed; nullptr when both are.
    QLineEdit* RefusedTime() const;

    // A point of a selector in the dialog's coordinates.
    QPoint InDialog(const CLogicSelectorCtrl* selector, QPoint point) const;

    CLogicManagerController m_entry;
    CLabelCtrl* m_name;
    std::array<QLabel*, 2> m_labels{};
    std::array<QLineEdit*, 2> m_times{};
    std::array<QLabel*, 2> m_units{};
    std::array<QComboBox*, 3> m_signals{};
    std::array<CLogicSelectorCtrl*, 3> m_inputs{};
    std::array<CLogicSelectorCtrl*, 2> m_gates{};
};

// The value-entry dialogs' selector classes for the program's own module; also done when the
// first logic dialog is made.
void RegisterLogicSelectorClasses();

} // namespace nb

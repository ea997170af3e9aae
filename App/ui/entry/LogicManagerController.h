#pragma once
#include "entry/EntryController.h"

#include <QStringList>

#include <array>
#include <vector>

namespace nb {

class CBaseValueLogicMgr;

// "Logik Manager": the two times, the three inputs (mode and selected signal) and the two gates
// of a logic value, held apart from the value until OK. The device is not written here.
class CLogicManagerController : public CEntryController {
public:
    struct Signal {
        QString text;
        int index = 0;
    };

    explicit CLogicManagerController(CBaseValueLogicMgr& value);

    CBaseValueLogicMgr& Logic() const { return m_logic; }

    // which 0: the first time, 1: the second.
    QString TimeText(int which) const { return m_times.at(size_t(which)); }
    void SetTimeText(int which, const QString& text) { m_times.at(size_t(which)) = text; }
    // Both times read and formatted again with the picture, as they will be taken.
    void NormalizeTimes();
    // Whether the text is taken as the time it says: a number from 0 to the largest time with no
    // more places than the picture has. Another text would be stored as a time it does not say:
    // its extra places cut, 0 for no number, a number out of range as its limit.
    bool TakesTimeText(const QString& text) const;
    // The smallest and the largest time and the picture, for the message that refuses a time.
    QStringList TimeLimits() const;
    QString TimeLabel(int which) const;
    QString UnitText() const;

    // The signals of the input's text list (its texts that are not empty, with their index);
    // empty when the device has no such list.
    std::vector<Signal> Signals(int input) const;
    bool HasSignalList(int input) const;
    QString SelectedSignal(int input) const { return m_selected.at(size_t(input)); }
    void SelectSignal(int input, const QString& text) { m_selected.at(size_t(input)) = text; }

    // Kept within the symbols of the selectors (0..3 for inputs, 0..5 for gates).
    int InputMode(int input) const { return m_modes.at(size_t(input)); }
    void SetInputMode(int input, int mode);
    int GateType(int gate) const { return m_gates.at(size_t(gate)); }
    void SetGateType(int gate, int type);
    // A signal list is offered while its input uses a signal (negated or direct).
    bool SignalEnabled(int input) const;

    // Writes the times, the selected signals (0 for a text the list lacks; an input without a
    // list keeps its word), the modes and the gates into the value's words. Always taken (0).
    unsigned Accept();

private:
    CBaseValueLogicMgr& m_logic;
    std::array<QString, 2> m_times;
    std::array<QString, 3> m_selected;
    std::array<int, 3> m_modes{};
    std::array<int, 2> m_gates{};
};

} // namespace nb

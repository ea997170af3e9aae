#include "entry/LogicManagerController.h"

#include "values/BaseValueLogicMgr.h"
#include "visual/BaseValueTextList.h"

#include <algorithm>
#include <cmath>

namespace nb {

CLogicManagerController::CLogicManagerController(CBaseValueLogicMgr& value)
    : CEntryController(value), m_logic(value)
{
    for (int which = 0; which < 2; ++which)
        m_times[size_t(which)] = value.GetTimeText(which).GetText();
    for (int input = 0; input < CBaseValueLogicMgr::inputCount; ++input) {
        SetInputMode(input, value.GetInputMode(input));
        m_selected[size_t(input)] = value.GetSignalName(input);
    }
    for (int gate = 0; gate < CBaseValueLogicMgr::gateCount; ++gate)
        SetGateType(gate, value.GetGateType(gate));
}

void CLogicManagerController::NormalizeTimes()
{
    for (QString& time : m_times)
        time = m_logic.NormalizeTimeText(time);
}

bool CLogicManagerController::TakesTimeText(const QString& text) const
{
    const QString normalized = m_logic.NormalizeTimeText(text);
    if (normalized == text)
        return true;
    bool typedIsNumber = false;
    bool shownIsNumber = false;
    const double typed = text.trimmed().toDouble(&typedIsNumber);
    const double shown = normalized.trimmed().toDouble(&shownIsNumber);
    if (!typedIsNumber || !shownIsNumber || !std::isfinite(typed))
        return false;
    // Out of range is refused, never taken as the limit: 99999 is no 6553.5, -5 no 000.0.
    const double largest = m_logic.NormalizeTimeText(QStringLiteral("99999999")).trimmed().toDouble();
    return typed >= 0.0 && typed <= largest && typed == shown;
}

QStringList CLogicManagerController::TimeLimits() const
{
    return {m_logic.NormalizeTimeText(QStringLiteral("0")), m_logic.NormalizeTimeText(QStringLiteral("99999999")),
            m_logic.GetLabel(CBaseValueLogicMgr::TimePicture).GetText()};
}

QString CLogicManagerController::TimeLabel(int which) const
{
    return m_logic.GetLabel(which == 0 ? CBaseValueLogicMgr::FirstTimeLabel : CBaseValueLogicMgr::SecondTimeLabel)
        .GetText();
}

QString CLogicManagerController::UnitText() const
{
    return m_logic.GetLabel(CBaseValueLogicMgr::TimeUnit).GetText();
}

std::vector<CLogicManagerController::Signal> CLogicManagerController::Signals(int input) const
{
    std::vector<Signal> signalList;
    const CBaseValueTextList* list = m_logic.GetInputList(input);
    if (!list)
        return signalList;
    for (int i = 0; i < list->GetCount(); ++i) {
        const QString text = list->GetTextAt(uint16_t(i)).GetText();
        if (!text.isEmpty())
            signalList.push_back({text, i});
    }
    return signalList;
}

bool CLogicManagerController::HasSignalList(int input) const
{
    return m_logic.GetInputList(input) != nullptr;
}

void CLogicManagerController::SetInputMode(int input, int mode)
{
    m_modes.at(size_t(input)) = std::clamp(mode, 0, CBaseValueLogicMgr::inputModeCount - 1);
}

void CLogicManagerController::SetGateType(int gate, int type)
{
    m_gates.at(size_t(gate)) = std::clamp(type, 0, CBaseValueLogicMgr::gateTypeCount - 1);
}

bool CLogicManagerController::SignalEnabled(int input) const
{
    const int mode = InputMode(input);
    return mode == CBaseValueLogicMgr::NegatedSignal || mode == CBaseValueLogicMgr::DirectSignal;
}

unsigned CLogicManagerController::Accept()
{
    for (int which = 0; which < 2; ++which)
        m_logic.SetTimeFromText(which, m_times[size_t(which)]);
    for (int input = 0; input < CBaseValueLogicMgr::inputCount; ++input) {
        const CBaseValueTextList* list = m_logic.GetInputList(input);
        if (!list)
            continue;
        const QString& selected = m_selected[size_t(input)];
        const int index = selected.isEmpty() ? list->GetCount() : list->IndexOf(selected);
        m_logic.SetSignalIndex(input, index < list->GetCount() ? uint16_t(index) : 0);
    }
    for (int input = 0; input < CBaseValueLogicMgr::inputCount; ++input)
        m_logic.SetInputMode(input, m_modes[size_t(input)]);
    for (int gate = 0; gate < CBaseValueLogicMgr::gateCount; ++gate)
        m_logic.SetGateType(gate, m_gates[size_t(gate)]);
    Taken();
    return 0;
}

} // namespace nb

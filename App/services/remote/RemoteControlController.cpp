/*
 * Holds the remote-control state of one device chosen from the plant. The constructor takes the
 * device list and names from CDeviceChoices and selects the first device, or none. SelectDevice
 * looks up the power, cos phi and control-word values and reads the three state bits from the
 * control word. The dialog then changes the states with SetStates and pushes everything with Set.
 * That call writes both setpoints under the device lock, rolls back on a refused text, sets the
 * bits and stores the setpoints. OnControlWordWritten clears the states once the device's control
 * word reads 0.
 */
#include "remote/RemoteControlController.h"

#include "AppSettings.h"
#include "FileWriteFailure.h"
#include "FormatedString.h"
#include "common/DeviceChoices.h"
#include "common/ServiceMessages.h"
#include "tree/BaseTool.h"
#include "tree/ModelSettings.h"
#include "values/BaseValue.h"
#include "values/BaseValueNumeric.h"

namespace nb {

namespace {

uint16_t controlWord(const CBaseValue* value)
{
    // A null or non-numeric value fails the cast and yields 0, so such a value reads as no bits
    // set.
    auto* word = dynamic_cast<const CBaseValueNumeric*>(value);
    return word ? word->GetRaw(0) : 0;
}

} // namespace

CRemoteControlController::CRemoteControlController(CBasePlant* plant)
{
    const CDeviceChoices choices(plant);
    m_devices = choices.Tools();
    m_deviceNames = choices.Names();
    // With no devices the selection is -1, so GetDevice returns null and CanSet is false.
    SelectDevice(m_devices.empty() ? -1 : 0);
}

CBaseTool* CRemoteControlController::GetDevice() const
{
    // m_selected is only -1 or an index SelectDevice checked against m_devices, so the subscript
    // stays in range.
    return m_selected >= 0 ? m_devices[size_t(m_selected)] : nullptr;
}

void CRemoteControlController::SelectDevice(int index)
{
    // Any index outside the list, such as the -1 of an emptied combo, selects no device.
    m_selected = index >= 0 && index < int(m_devices.size()) ? index : -1;
    // Cleared first so that a device lacking a value does not keep the previous device's pointer
    // or states.
    m_power = m_cosPhi = m_control = nullptr;
    m_start = m_stop = m_acknowledge = false;
    CBaseTool* tool = GetDevice();
    if (!tool)
        return;
    m_power = tool->GetRemoteControlValue(ID_POWER);
    m_cosPhi = tool->GetRemoteControlValue(ID_COSPHI);
    m_control = tool->GetRemoteControlValue(ID_CONTROL);
    if (m_control) {
        // Word 0x11, for example, gives start true, stop false and acknowledge true, since 0x01
        // and 0x10 are set and 0x02 is not.
        const uint16_t word = controlWord(m_control);
        m_start = word & BIT_START;
        m_stop = word & BIT_STOP;
        m_acknowledge = word & BIT_ACKNOWLEDGE;
    }
}

CRemoteControlController::Setpoint CRemoteControlController::describe(const CBaseValue* value)
{
    Setpoint s;
    // A missing value gives present false, which the dialog uses to hide that row.
    if (!value)
        return s;
    s.present = true;
    CFormatedString text;
    value->GetText(text, 0);
    s.text = text.GetText();
    s.unit = value->GetUnitText();
    // Only numeric values have a range text; others leave it empty.
    if (auto* numeric = dynamic_cast<const CBaseValueNumeric*>(value))
        s.range = numeric->GetRangeText();
    return s;
}

void CRemoteControlController::SetStates(bool start, bool stop, bool acknowledge)
{
    m_start = start;
    m_stop = stop;
    m_acknowledge = acknowledge;
}

CRemoteControlController::SetResult CRemoteControlController::Set(const QString& powerText, const QString& cosPhiText)
{
    CBaseTool* tool = GetDevice();
    if (!tool || !CanSet())
        return SetResult::Nothing;
    {
        // The polling thread writes these words under the same lock: it sees both new setpoints
        // or neither.
        SingleLock lock(tool->GetLock());
        // Snapshot of the whole word image, taken before either setpoint is written, so restore
        // can undo an accepted power text when cos phi is then refused.
        std::vector<uint16_t> before(size_t(tool->GetWordImageSize()));
        for (int i = 0; i < int(before.size()); ++i)
            before[size_t(i)] = tool->GetWord(i);
        const auto restore = [&] {
            // Only words that changed are written back.
            for (int i = 0; i < int(before.size()); ++i)
                if (tool->GetWord(i) != before[size_t(i)])
                    tool->SetWord(i, before[size_t(i)]);
        };
        if (m_power && m_power->SetFromText(powerText) != 0) {
            restore();
            // Released before the message so the polling thread is not held by the lock while the
            // message is shown.
            lock.unlock();
            ShowExclamation(IDS_BAD_INPUT);
            return SetResult::PowerRefused;
        }
        if (m_cosPhi && m_cosPhi->SetFromText(cosPhiText) != 0) {
            restore();
            lock.unlock();
            ShowExclamation(IDS_BAD_INPUT);
            return SetResult::CosPhiRefused;
        }
        // The bits are written only after both texts were accepted. A control value that is not
        // numeric gets no bits.
        if (auto* word = dynamic_cast<CBaseValueNumeric*>(m_control)) {
            word->SetBits(BIT_START, m_start);
            word->SetBits(BIT_STOP, m_stop);
            word->SetBits(BIT_ACKNOWLEDGE, m_acknowledge);
        }
    }
    // The device has the setpoints now; a plant file that does not take them is told, or they
    // would silently be gone at the next start.
    FileWriteResult stored;
    // Only the two setpoints are stored, not the control word. A missing setpoint is skipped.
    for (const CBaseValue* setpoint : {m_power, m_cosPhi}) {
        if (setpoint)
            stored &= setpoint->StoreToConfig();
    }
    if (!stored) {
        const CAppSettings* settings = CModelSettings::Installed();
        // Without installed settings the failure is shown with an empty file name.
        FileWriteFailure::Show(settings ? settings->GetIniFile() : QString(), stored);
    }
    return SetResult::Done;
}

bool CRemoteControlController::OnControlWordWritten()
{
    // Returns false when there is no control word, when no state is set, or when the word still
    // reads nonzero. For example, with start set and the word back at 0, all three states clear
    // and the caller unchecks its boxes.
    if (!m_control || !(m_start || m_stop || m_acknowledge) || controlWord(m_control) != 0)
        return false;
    m_start = m_stop = m_acknowledge = false;
    return true;
}

} // namespace nb

#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace nb {

class CBasePlant;
class CBaseTool;
class CBaseValue;

// What the remote-control dialog does, without its widgets: the remote-control values of the
// selected device (active-power setpoint 501, power-factor setpoint 502, control word 503), the
// three control-word states, and setting them.
//
// The values belong to the device; the polling thread writes them cyclically. Setting takes
// both setpoint texts under the device's lock and applies them only when both are accepted, so
// the device never gets one new setpoint with the other refused, and a refused input leaves
// every word as it was; then the control-word bits, then both setpoints go into the plant file.
class CRemoteControlController {
public:
    enum : uint16_t { ID_POWER = 501, ID_COSPHI = 502, ID_CONTROL = 503 };
    enum : uint16_t { BIT_START = 0x01, BIT_STOP = 0x02, BIT_ACKNOWLEDGE = 0x10 };
    enum : unsigned { IDS_BAD_INPUT = 137 };

    // Which setpoint refused its text.
    enum class SetResult { Done, Nothing, PowerRefused, CosPhiRefused };

    // What the dialog shows of one setpoint.
    struct Setpoint {
        bool present = false;
        QString text;
        QString unit;
        QString range;
    };

    explicit CRemoteControlController(CBasePlant* plant);

    const QStringList& GetDeviceNames() const { return m_deviceNames; }
    int GetSelectedDevice() const { return m_selected; }
    CBaseTool* GetDevice() const;
    // Looks the three values up in the device's remote-control map and takes the states from
    // the control word.
    void SelectDevice(int index);

    CBaseValue* GetPowerValue() const { return m_power; }
    CBaseValue* GetCosPhiValue() const { return m_cosPhi; }
    CBaseValue* GetControlValue() const { return m_control; }
    Setpoint GetPower() const { return describe(m_power); }
    Setpoint GetCosPhi() const { return describe(m_cosPhi); }
    bool HasControlWord() const { return m_control != nullptr; }
    // "Setzen" is enabled when the device has at least one of the three values.
    bool CanSet() const { return m_power || m_cosPhi || m_control; }

    bool GetStart() const { return m_start; }
    bool GetStop() const { return m_stop; }
    bool GetAcknowledge() const { return m_acknowledge; }
    void SetStates(bool start, bool stop, bool acknowledge);

    // "Setzen": the texts of the setpoints the device has (the others are ignored) and the
    // states. A refused text shows string 137 and changes nothing: no word, no bit, no file.
    SetResult Set(const QString& powerText, const QString& cosPhiText);

    // After the polling thread wrote a control word: when some state is set and the word is now
    // 0, all three are cleared. True when they were.
    bool OnControlWordWritten();

private:
    static Setpoint describe(const CBaseValue* value);

    std::vector<CBaseTool*> m_devices;
    QStringList m_deviceNames;
    int m_selected = -1;
    CBaseValue* m_power = nullptr;
    CBaseValue* m_cosPhi = nullptr;
    CBaseValue* m_control = nullptr;
    bool m_start = false;
    bool m_stop = false;
    bool m_acknowledge = false;
};

} // namespace nb

#pragma once
#include "Object.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace nb {

class CBaseValue;

// How one curve of the data-logging chart is drawn on screen and on paper, which recorded
// value it shows and the range of its axis. Colours are Windows COLORREFs (0x00BBGGRR) and
// styles Windows pen styles (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none); the
// user interface turns them into its own pens. The pens of each curve are also kept in the
// registry, subkey "DL\Value<n>" of the product key.
//
// The short-term recorder stores the plant's curves on its own thread while the window edits
// them: every field is read and written under the object's lock, and storing, copying and
// loading take or give all fields at once, so a file never holds a curve half edited.
class CLineAttributes : public CObject {
    NB_DECLARE_SERIAL(CLineAttributes)
public:
    // Thickness 1 on screen and paper, solid black pens, axis 0 to 800, no value.
    CLineAttributes();
    CLineAttributes(uint32_t colour, int32_t thickness, int32_t style, uint32_t printerColour, int32_t printerThickness,
                    int32_t printerStyle, int32_t enablePrinterSettings, int32_t scaleMin, int32_t scaleMax,
                    int32_t ownScale);
    ~CLineAttributes() override;
    CLineAttributes(const CLineAttributes&) = delete;
    CLineAttributes& operator=(const CLineAttributes&) = delete;

    // The ten numbers as one block, the value as an object reference, then scaleMax, scaleMin
    // and ownScale once more (schema 0 has not got them). A value is only stored where the
    // archive holds it anyway: a recorded value of its device, with the recorded values in the
    // archive's content; a value read back that no device of the tree owns is dropped.
    void Serialize(CArchive& ar) override;

    // The pens of curve n from the registry (defaults where a value is missing); the value is
    // cleared, the scale stays.
    void Load(int curve);
    // Writes the pens of curve n to the registry; false when a write failed.
    bool Save(int curve) const;
    // All ten numbers and the value.
    void CopyFrom(const CLineAttributes& other);
    // The ten numbers; the value stays (an edited copy taken back).
    void CopyNumbersFrom(const CLineAttributes& other);
    // nullptr clears it. The value is not owned.
    void SetValue(CBaseValue* value) { Set(m_value, value); }
    CBaseValue* GetValue() const { return Get(m_value); }

    uint32_t GetColour() const { return Get(m_colour); }
    void SetColour(uint32_t colour) { Set(m_colour, colour); }
    int32_t GetThickness() const { return Get(m_thickness); }
    void SetThickness(int32_t thickness) { Set(m_thickness, thickness); }
    int32_t GetStyle() const { return Get(m_style); }
    void SetStyle(int32_t style) { Set(m_style, style); }
    uint32_t GetPrinterColour() const { return Get(m_printerColour); }
    void SetPrinterColour(uint32_t colour) { Set(m_printerColour, colour); }
    int32_t GetPrinterThickness() const { return Get(m_printerThickness); }
    void SetPrinterThickness(int32_t thickness) { Set(m_printerThickness, thickness); }
    int32_t GetPrinterStyle() const { return Get(m_printerStyle); }
    void SetPrinterStyle(int32_t style) { Set(m_printerStyle, style); }
    // Non-zero: print with the printer pen; 0: with the screen pen.
    int32_t GetEnablePrinterSettings() const { return Get(m_enablePrinterSettings); }
    void SetEnablePrinterSettings(int32_t enable) { Set(m_enablePrinterSettings, enable); }
    int32_t GetScaleMin() const { return Get(m_scaleMin); }
    void SetScaleMin(int32_t scaleMin) { Set(m_scaleMin, scaleMin); }
    int32_t GetScaleMax() const { return Get(m_scaleMax); }
    void SetScaleMax(int32_t scaleMax) { Set(m_scaleMax, scaleMax); }
    // Non-zero: the axis is scaleMin..scaleMax; 0: the value's own range when it has a value.
    int32_t GetOwnScale() const { return Get(m_ownScale); }
    void SetOwnScale(int32_t ownScale) { Set(m_ownScale, ownScale); }

    // The registry subkey of curve n: "DL\Value<n>".
    static QString RegistrySubkey(int curve);

private:
    // The ten numbers and the value, taken together.
    struct Fields {
        uint32_t colour;
        int32_t thickness;
        int32_t style;
        uint32_t printerColour;
        int32_t printerThickness;
        int32_t printerStyle;
        int32_t enablePrinterSettings;
        int32_t scaleMin;
        int32_t scaleMax;
        int32_t ownScale;
        CBaseValue* value;
    };
    Fields Snapshot() const;
    void Assign(const Fields& fields, bool withValue);
    // The screen and printer pens; the caller holds m_mutex.
    void AssignPensLocked(const Fields& fields);

    template <class T>
    T Get(const T& field) const
    {
        std::lock_guard lock(m_mutex);
        return field;
    }
    template <class T>
    void Set(T& field, T value)
    {
        std::lock_guard lock(m_mutex);
        field = value;
    }

    mutable std::mutex m_mutex;
    uint32_t m_colour = 0;
    int32_t m_thickness = 1;
    int32_t m_style = 0;
    uint32_t m_printerColour = 0;
    int32_t m_printerThickness = 1;
    int32_t m_printerStyle = 0;
    int32_t m_enablePrinterSettings = 0;
    int32_t m_scaleMin = 0;
    int32_t m_scaleMax = 800;
    int32_t m_ownScale = 0;
    CBaseValue* m_value = nullptr;
    // A value read from an archive that no device owns; kept while the archive may hand it
    // out again.
    std::vector<std::unique_ptr<CObject>> m_strayValues;
};

} // namespace nb

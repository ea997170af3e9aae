#pragma once
#include "BaseDialog.h"
#include "lists/TransparentBitmap.h"
#include "recording/LineAttributes.h"

class QCheckBox;

namespace nb {

class CColorCombo;
class CLineStyleCombo;
class CLineWidthCombo;

// The pens of one curve, on screen and on paper ("Linieneigenschaften definieren"). Works on a
// copy; OK copies it back into the curve and, when asked, stores the pens as the defaults of the
// curve's number. A style other than solid allows only thickness 1. Its six pickers share one
// colour set, made with the dialog.
class CLinePropertiesDlg : public CBaseDialog {
    Q_OBJECT
public:
    enum : unsigned {
        IDD = 174,
        IDC_COLOUR = 1114,
        IDC_STYLE = 1115,
        IDC_THICKNESS = 1116,
        IDC_PRINTER_SETTINGS = 1118,
        IDC_PRINTER_COLOUR = 1117,
        IDC_PRINTER_STYLE = 1119,
        IDC_PRINTER_THICKNESS = 1120,
        IDC_AS_DEFAULT = 1121,
    };

    explicit CLinePropertiesDlg(QWidget* parent = nullptr);

    // The curve edited and its number (for storing the defaults).
    void SetLine(CLineAttributes* line, int curve);
    const CLineAttributes& GetWorkingCopy() const { return m_work; }

    void accept() override;

private:
    void Load();
    void OnScreenChanged();
    void OnPrinterChanged();
    void UpdatePrinterEnabled();
    // Thickness 1 for a style other than solid, with the message; true when it was reset.
    bool CheckThickness(CLineStyleCombo* style, CLineWidthCombo* thickness);

    // Declared before the combos are made, which keep a pointer to it.
    CTransparentBitmap m_colors;
    CLineAttributes m_work;
    CLineAttributes* m_line = nullptr;
    int m_curve = 0;
    bool m_loading = false;
    CColorCombo* m_colour = nullptr;
    CLineStyleCombo* m_style = nullptr;
    CLineWidthCombo* m_thickness = nullptr;
    QCheckBox* m_printerSettings = nullptr;
    CColorCombo* m_printerColour = nullptr;
    CLineStyleCombo* m_printerStyle = nullptr;
    CLineWidthCombo* m_printerThickness = nullptr;
    QCheckBox* m_asDefault = nullptr;
};

} // namespace nb

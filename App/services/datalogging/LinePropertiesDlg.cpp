/*
 * Edits one line's screen and printer colour, style and thickness in a working copy. SetLine
 * copies the caller's attributes into it and Load shows them. A choice the user makes in a combo
 * is written back into the copy. While own printer settings are off, screen changes are copied to
 * the printer fields as well. OK copies the numbers into the caller's line and can also save them
 * as the default for the curve number. m_loading makes the handlers ignore changes made by Load or
 * by the mirroring.
 */
#include "datalogging/LinePropertiesDlg.h"

#include "DialogControls.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "lists/ColorCombo.h"
#include "lists/LineStyleCombo.h"
#include "lists/LineWidthCombo.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

namespace {

// Resource string ids of the messages this dialog shows.
constexpr unsigned thicknessOnlySolidText = 2033;
constexpr unsigned defaultNotStoredText = 30140;

// The item bitmap is set before the combo is filled, and the id is given last.
template <class Combo>
Combo* makeCombo(QWidget* parent, const CTransparentBitmap* colors, unsigned id, void (Combo::*fill)())
{
    auto* combo = new Combo(parent);
    // Without its colour set an owner-drawn combo draws nothing.
    combo->SetItemBitmap(colors);
    (combo->*fill)();
    DialogControls::SetControlId(combo, id);
    return combo;
}

template <class Combo>
void select(Combo* combo, uint32_t data)
{
    // A value the combo does not hold selects its first item.
    const int index = combo->FindItemData(data);
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

uint32_t selected(const COwnerDrawCombo* combo)
{
    // 0 when nothing is selected.
    return combo->currentIndex() >= 0 ? combo->GetItemData(combo->currentIndex()) : 0;
}

} // namespace

CLinePropertiesDlg::CLinePropertiesDlg(QWidget* parent)
    : CBaseDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Linieneigenschaften definieren"));
    auto* layout = new QVBoxLayout(this);

    auto* screen = new QFormLayout;
    // All six combos draw from the same m_colors bitmap.
    m_colour = makeCombo(this, &m_colors, IDC_COLOUR, &CColorCombo::FillColors);
    m_style = makeCombo(this, &m_colors, IDC_STYLE, &CLineStyleCombo::FillStyles);
    m_thickness = makeCombo(this, &m_colors, IDC_THICKNESS, &CLineWidthCombo::FillWidths);
    screen->addRow(QStringLiteral("Linien&farbe:"), m_colour);
    screen->addRow(QStringLiteral("Liniena&rt:"), m_style);
    screen->addRow(QStringLiteral("Liniens&tärke:"), m_thickness);
    layout->addLayout(screen);

    m_printerSettings = new QCheckBox(QStringLiteral("Für Ausdruck eigene &Einstellungen verwenden"), this);
    DialogControls::SetControlId(m_printerSettings, IDC_PRINTER_SETTINGS);
    layout->addWidget(m_printerSettings);
    auto* printer = new QFormLayout;
    m_printerColour = makeCombo(this, &m_colors, IDC_PRINTER_COLOUR, &CColorCombo::FillColors);
    m_printerStyle = makeCombo(this, &m_colors, IDC_PRINTER_STYLE, &CLineStyleCombo::FillStyles);
    m_printerThickness = makeCombo(this, &m_colors, IDC_PRINTER_THICKNESS, &CLineWidthCombo::FillWidths);
    printer->addRow(QStringLiteral("Linienfar&be:"), m_printerColour);
    printer->addRow(QStringLiteral("Linien&art:"), m_printerStyle);
    printer->addRow(QStringLiteral("Lin&ienstärke:"), m_printerThickness);
    layout->addLayout(printer);

    m_asDefault = new QCheckBox(
        QStringLiteral("Linieneinstellungen als &Standard für die ausgewählte Linien-Nr. verwenden"), this);
    DialogControls::SetControlId(m_asDefault, IDC_AS_DEFAULT);
    layout->addWidget(m_asDefault);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    DialogControls::SetControlId(buttons->button(QDialogButtonBox::Ok), IDOK);
    DialogControls::SetControlId(buttons->button(QDialogButtonBox::Cancel), IDCANCEL);
    connect(buttons, &QDialogButtonBox::accepted, this, &CLinePropertiesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CLinePropertiesDlg::reject);
    layout->addWidget(buttons);

    // QComboBox::activated fires only for a choice the user makes, so the selections made in code
    // do not reach these handlers.
    for (COwnerDrawCombo* combo : {static_cast<COwnerDrawCombo*>(m_colour), static_cast<COwnerDrawCombo*>(m_style),
                                   static_cast<COwnerDrawCombo*>(m_thickness)})
        connect(combo, &QComboBox::activated, this, &CLinePropertiesDlg::OnScreenChanged);
    for (COwnerDrawCombo* combo :
         {static_cast<COwnerDrawCombo*>(m_printerColour), static_cast<COwnerDrawCombo*>(m_printerStyle),
          static_cast<COwnerDrawCombo*>(m_printerThickness)})
        connect(combo, &QComboBox::activated, this, &CLinePropertiesDlg::OnPrinterChanged);
    // Also fires when Load sets the box; it then writes back the same flag it read.
    connect(m_printerSettings, &QCheckBox::toggled, this, [this] {
        m_work.SetEnablePrinterSettings(m_printerSettings->isChecked() ? 1 : 0);
        UpdatePrinterEnabled();
    });
    // Shows the working copy as it is before any SetLine.
    Load();
}

void CLinePropertiesDlg::SetLine(CLineAttributes* line, int curve)
{
    m_line = line;
    m_curve = curve;
    // With a null line the working copy stays as it was, and OK changes nothing.
    if (line)
        m_work.CopyFrom(*line);
    Load();
}

void CLinePropertiesDlg::Load()
{
    // While set, the screen and printer handlers return at once.
    m_loading = true;
    select(m_colour, m_work.GetColour());
    select(m_style, uint32_t(m_work.GetStyle()));
    select(m_thickness, uint32_t(m_work.GetThickness()));
    select(m_printerColour, m_work.GetPrinterColour());
    select(m_printerStyle, uint32_t(m_work.GetPrinterStyle()));
    select(m_printerThickness, uint32_t(m_work.GetPrinterThickness()));
    m_printerSettings->setChecked(m_work.GetEnablePrinterSettings() != 0);
    m_loading = false;
    // Run after m_loading is cleared, so the printer combos follow the loaded flag.
    UpdatePrinterEnabled();
}

void CLinePropertiesDlg::UpdatePrinterEnabled()
{
    const bool own = m_printerSettings->isChecked();
    m_printerColour->setEnabled(own);
    m_printerStyle->setEnabled(own);
    m_printerThickness->setEnabled(own);
}

bool CLinePropertiesDlg::CheckThickness(CLineStyleCombo* style, CLineWidthCombo* thickness)
{
    // Only a thickness of 1 is accepted with a style other than 0. For example, style 2 with
    // thickness 3 shows the message and sets the thickness back to 1. True means the thickness was
    // corrected.
    if (selected(style) == 0 || selected(thickness) == 1)
        return false;
    MessageService::instance().messageBox(ResourceSource::module().string(thicknessOnlySolidText),
                                          QCoreApplication::applicationName(), MB_OK | MB_ICONINFORMATION);
    select(thickness, 1);
    return true;
}

void CLinePropertiesDlg::OnScreenChanged()
{
    if (m_loading)
        return;
    // Corrected first, so the thickness read below is the one that was put back.
    CheckThickness(m_style, m_thickness);
    m_work.SetColour(selected(m_colour));
    m_work.SetStyle(int32_t(selected(m_style)));
    m_work.SetThickness(int32_t(selected(m_thickness)));
    // The printer values copy the screen values and the printer combos are set to match; m_loading
    // shields those selections from the printer handler.
    if (!m_printerSettings->isChecked()) {
        // Without own printer settings paper follows the screen.
        m_work.SetPrinterColour(m_work.GetColour());
        m_work.SetPrinterStyle(m_work.GetStyle());
        m_work.SetPrinterThickness(m_work.GetThickness());
        m_loading = true;
        select(m_printerColour, m_work.GetPrinterColour());
        select(m_printerStyle, uint32_t(m_work.GetPrinterStyle()));
        select(m_printerThickness, uint32_t(m_work.GetPrinterThickness()));
        m_loading = false;
    }
}

void CLinePropertiesDlg::OnPrinterChanged()
{
    if (m_loading)
        return;
    // The same thickness rule is applied to the printer values.
    CheckThickness(m_printerStyle, m_printerThickness);
    m_work.SetPrinterColour(selected(m_printerColour));
    m_work.SetPrinterStyle(int32_t(selected(m_printerStyle)));
    m_work.SetPrinterThickness(int32_t(selected(m_printerThickness)));
}

void CLinePropertiesDlg::accept()
{
    // Without a line set, OK just closes the dialog.
    if (m_line) {
        // In one step: the short-term recorder may store the curve meanwhile.
        m_line->CopyNumbersFrom(m_work);
        // The default is saved only when asked for; a failed save shows a message, but the dialog
        // still closes with the numbers already copied into the line.
        if (m_asDefault->isChecked() && !m_line->Save(m_curve)) {
            MessageService::instance().messageBox(ResourceSource::module().string(defaultNotStoredText),
                                                  QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION);
        }
    }
    CBaseDialog::accept();
}

} // namespace nb

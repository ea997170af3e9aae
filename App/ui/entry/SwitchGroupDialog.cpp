/*
 * Builds the switch group dialog as a row of four toggle buttons. On load, each button gets its
 * bit's character through DDX_BitFieldBit. On save, the four button texts are collected and handed
 * to the controller in one Accept, so a refused text changes no bit and is reported on its own
 * button.
 */
#include "entry/SwitchGroupDialog.h"

#include "DataExchange.h"
#include "DialogControls.h"
#include "entry/ValueDataExchange.h"
#include "values/BaseValueBitField.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

CSwitchGroupDialog::CSwitchGroupDialog(CBaseValueBitField& value, QWidget* parent)
    : CEntryDialog(IDD, QStringLiteral("Schaltergruppe"), m_entry, parent), m_entry(value)
{
    auto* row = new QHBoxLayout;
    // The buttons are added in buttonIds order, so bit 15 is leftmost.
    for (unsigned id : CSwitchGroupController::buttonIds) {
        auto* button = new QPushButton(this);
        DialogControls::SetControlId(button, id);
        // autoDefault is off, so Enter does not press a switch button.
        button->setAutoDefault(false);
        button->setFixedSize(40, 30);
        connect(button, &QPushButton::clicked, this,
                [this, button] { button->setText(m_entry.Toggled(button->text())); });
        row->addWidget(button);
    }
    row->addStretch();
    Body()->addLayout(row);
    resize(300, 130);
}

void CSwitchGroupDialog::DoDataExchange(CDataExchange* pDX)
{
    // The controller was built on a CBaseValueBitField, so its value is cast back to reach the
    // bits.
    auto& field = static_cast<CBaseValueBitField&>(m_entry.Value());
    if (!pDX->m_bSaveAndValidate) {
        for (int i = 0; i < CSwitchGroupController::switchCount; ++i)
            DDX_BitFieldBit(pDX, CSwitchGroupController::buttonIds[size_t(i)], field,
                            CSwitchGroupController::bits[size_t(i)]);
        return;
    }
    // Taken as a whole, so a refused switch leaves every bit as it was.
    std::array<QString, CSwitchGroupController::switchCount> texts;
    for (int i = 0; i < CSwitchGroupController::switchCount; ++i) {
        QWidget* button = GetDlgItem(CSwitchGroupController::buttonIds[size_t(i)]);
        // A button that cannot be found gives an empty text, which Accept refuses as that switch.
        texts[size_t(i)] = button ? DialogControls::ControlText(button) : QString();
    }
    // Accept sets bad only on refusal. Refuse then points at the first button whose text is
    // neither the on nor the off character.
    int bad = 0;
    if (const unsigned message = m_entry.Accept(texts, &bad))
        Refuse(pDX, CSwitchGroupController::buttonIds[size_t(bad)], message);
}

} // namespace nb

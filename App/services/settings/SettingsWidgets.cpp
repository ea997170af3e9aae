/*
 * Creates the controls of the settings pages, each parented to the given widget and tagged with
 * its control id through DialogControls, the id the pages' data exchange uses to find it.
 */
#include "settings/SettingsWidgets.h"

#include "DialogControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace nb {

namespace {

template <class W>
W* withId(W* widget, unsigned id)
{
    DialogControls::SetControlId(widget, id);
    return widget;
}

} // namespace

QLineEdit* settingsEdit(QWidget* parent, unsigned id)
{
    return withId(new QLineEdit(parent), id);
}

QComboBox* settingsCombo(QWidget* parent, unsigned id)
{
    auto* combo = withId(new QComboBox(parent), id);
    // Whatever the entries, the combo stays wide enough for 20 characters, so a list of short
    // entries does not shrink it.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(20);
    return combo;
}

QCheckBox* settingsCheck(QWidget* parent, const QString& text, unsigned id)
{
    return withId(new QCheckBox(text, parent), id);
}

QPushButton* settingsButton(QWidget* parent, const QString& text, unsigned id)
{
    auto* button = withId(new QPushButton(text, parent), id);
    // The button does not become the default when it gets the focus.
    button->setAutoDefault(false);
    // The browse buttons stay small beside their fields.
    if (text.endsWith(QStringLiteral("...")) && text.size() <= 4)
        button->setMaximumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral(" ... ")) + 16);
    return button;
}

QLabel* settingsLabel(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace nb

#pragma once
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace nb {

// The controls of the settings pages, each with its control id.
QLineEdit* settingsEdit(QWidget* parent, unsigned id);
QComboBox* settingsCombo(QWidget* parent, unsigned id);
QCheckBox* settingsCheck(QWidget* parent, const QString& text, unsigned id);
QPushButton* settingsButton(QWidget* parent, const QString& text, unsigned id);
// A label whose mnemonic moves the focus to the control.
QLabel* settingsLabel(QWidget* parent, const QString& text, QWidget* buddy);

} // namespace nb

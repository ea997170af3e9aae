// A library that carries its own copy of the dialog classes, as a driver does: what it makes are
// that copy's buttons and dialogs, whose classes the test program's copy does not know as its own.
#include "BaseDialog.h"
#include "CheckButton.h"
#include "DialogControls.h"
#include "MenuButton.h"
#include "NBExport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

extern "C" NB_EXPORT QPushButton* driverCopyCheckButton(QWidget* parent)
{
    return new nb::CCheckButton(QStringLiteral("Kurve 1"), parent);
}

extern "C" NB_EXPORT QPushButton* driverCopyMenuButton(QWidget* parent)
{
    return new nb::CMenuButton(parent);
}

// A dialog of the copy on the template: an edit (1000), a button (1001), OK and "&Hilfe".
extern "C" NB_EXPORT QDialog* driverCopyDialog(unsigned templateId)
{
    auto* dialog = new nb::CBaseDialog(templateId);
    auto* layout = new QVBoxLayout(dialog);
    auto* edit = new QLineEdit(dialog);
    nb::DialogControls::SetControlId(edit, 1000);
    auto* button = new QPushButton(QStringLiteral("&Lesen"), dialog);
    nb::DialogControls::SetControlId(button, 1001);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    nb::DialogControls::SetControlId(ok, 1);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* help = new QPushButton(QStringLiteral("&Hilfe"), dialog);
    nb::DialogControls::SetControlId(help, nb::CBaseDialog::IDC_HELP_BUTTON);
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(button), static_cast<QWidget*>(ok),
                       static_cast<QWidget*>(help)})
        layout->addWidget(w);
    return dialog;
}

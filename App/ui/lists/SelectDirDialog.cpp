/*
 * Builds a modal folder-picker: a C_SelectDir tree above OK, Cancel and Help buttons, each tagged
 * with a control id. m_path carries the folder both ways. OnInitDialog opens the tree at it, OnOK
 * overwrites it with the tree's choice before accepting, and Cancel rejects without touching it.
 * BrowseInto runs that round trip for a line edit.
 */
#include "lists/SelectDirDialog.h"

#include "DialogControls.h"
#include "MessageService.h"
#include "lists/SelectDir.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nb {

namespace {

QPushButton* AddButton(QWidget* parent, QHBoxLayout* row, unsigned id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    // Auto-default is off on every button, so only OK, made default below, answers the Enter key.
    button->setAutoDefault(false);
    DialogControls::SetControlId(button, id);
    row->addWidget(button);
    return button;
}

} // namespace

CSelectDirDialog::CSelectDirDialog(QWidget* parent) : CBaseDialog(IDD, parent), m_tree(new C_SelectDir(this))
{
    setWindowTitle(QStringLiteral("Verzeichnis auswählen"));
    DialogControls::SetControlId(m_tree, IDC_TREE);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = AddButton(this, buttons, IDC_OK, QStringLiteral("OK"));
    QPushButton* cancel = AddButton(this, buttons, IDC_CANCEL, QStringLiteral("Abbrechen"));
    buttons->addStretch();
    AddButton(this, buttons, IDC_HELP_BUTTON, QStringLiteral("&Hilfe"));
    layout->addLayout(buttons);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CSelectDirDialog::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(320, 360);
}

bool CSelectDirDialog::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    m_tree->SetStartFolder(m_path);
    return true;
}

void CSelectDirDialog::OnOK()
{
    m_path = m_tree->GetChosenFolder();
    accept();
}

bool CSelectDirDialog::BrowseInto(QLineEdit* edit, QWidget* parent)
{
    if (!edit)
        return false;
    // Without an explicit parent, the edit's top-level window becomes the dialog's parent.
    CSelectDirDialog dialog(parent ? parent : edit->window());
    dialog.m_path = edit->text();
    if (dialog.DoModal() != IDOK)
        return false;
    // The field changes only after OK; Cancel returns false with the text untouched.
    edit->setText(dialog.m_path);
    return true;
}

} // namespace nb

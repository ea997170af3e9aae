#include "DialogControls.h"

#include "ResourceSource.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QFormLayout>
#include <QPushButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include <deque>

namespace nb {

namespace {

// Children of root that belong to root's dialog, breadth first.
template <class Visit>
void forEachControl(const QWidget* root, Visit visit)
{
    std::deque<const QWidget*> queue{root};
    while (!queue.empty()) {
        const QWidget* w = queue.front();
        queue.pop_front();
        for (QObject* child : w->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget || widget->isWindow() || widget->property(DialogControls::dialogRootProperty).toBool())
                continue;
            if (!visit(widget))
                return;
            queue.push_back(widget);
        }
    }
}

} // namespace

void DialogControls::SetControlId(QWidget* widget, unsigned id)
{
    if (widget)
        widget->setProperty(controlIdProperty, id);
}

unsigned DialogControls::ControlId(const QWidget* widget)
{
    if (!widget)
        return 0;
    bool ok = false;
    const unsigned id = widget->property(controlIdProperty).toUInt(&ok);
    return ok ? id : 0;
}

QWidget* DialogControls::Find(const QWidget* root, unsigned id)
{
    QWidget* found = nullptr;
    if (!root || id == 0)
        return nullptr;
    forEachControl(root, [&](QWidget* w) {
        if (ControlId(w) != id)
            return true;
        found = w;
        return false;
    });
    return found;
}

std::optional<QString> DialogControls::ApplyTexts(QWidget* root, unsigned dialogId)
{
    const ResourceSource& resources = ResourceSource::module();
    forEachControl(root, [&](QWidget* w) {
        const unsigned id = ControlId(w);
        if (id != 0 && resources.hasDialogText(dialogId, id))
            SetControlText(w, resources.dialogText(dialogId, id));
        return true;
    });
    if (resources.hasDialogText(dialogId, 0))
        return resources.dialogText(dialogId, 0);
    return std::nullopt;
}

bool DialogControls::SetControlText(QWidget* control, const QString& text)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    } else {
        return false;
    }
    return true;
}

QString DialogControls::ControlText(const QWidget* control)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    return QString();
}

QHBoxLayout* DialogControls::OkCancelRow(QDialog* dialog, unsigned okId, unsigned cancelId)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    SetControlId(ok, okId);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), dialog);
    SetControlId(cancel, cancelId);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

QLineEdit* DialogControls::LabelledEdit(QFormLayout* form, QWidget* parent, unsigned labelId, const QString& text,
                                       unsigned editId)
{
    auto* label = new QLabel(text, parent);
    SetControlId(label, labelId);
    auto* edit = new QLineEdit(parent);
    SetControlId(edit, editId);
    label->setBuddy(edit);
    form->addRow(label, edit);
    return edit;
}

} // namespace nb

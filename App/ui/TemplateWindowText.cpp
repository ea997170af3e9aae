#include "TemplateWindowText.h"

#include "DialogControls.h"
#include "TemplateText.h"

#include <QLineEdit>
#include <QWidget>

namespace nb {

namespace {

void expand(const CTemplateText& formatter, QWidget* window)
{
    QString text;
    if (!TemplateWindowText::GetWindowText(window, text) || text.isEmpty())
        return;
    const QString expanded = formatter.ExpandTemplateVariables(text);
    if (expanded != text)
        TemplateWindowText::SetWindowText(window, expanded);
}

void expandChildren(const CTemplateText& formatter, QWidget* parent)
{
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow())
            continue;
        expand(formatter, widget);
        expandChildren(formatter, widget);
    }
}

} // namespace

bool TemplateWindowText::GetWindowText(const QWidget* window, QString& text)
{
    if (!window)
        return false;
    if (window->isWindow()) {
        text = window->windowTitle();
        return true;
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(window)) {
        text = edit->text();
        return true;
    }
    text = DialogControls::ControlText(window);
    return true;
}

bool TemplateWindowText::SetWindowText(QWidget* window, const QString& text)
{
    if (!window)
        return false;
    if (window->isWindow()) {
        window->setWindowTitle(text);
        return true;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(window)) {
        edit->setText(text);
        return true;
    }
    return DialogControls::SetControlText(window, text);
}

void TemplateWindowText::ExpandWindowText(const CTemplateText& formatter, QWidget* window, unsigned childId)
{
    if (!window)
        return;
    if (childId != 0) {
        window = DialogControls::Find(window, childId);
        if (!window)
            return;
    }
    expand(formatter, window);
}

void TemplateWindowText::ExpandWindowTree(const CTemplateText& formatter, QWidget* window)
{
    if (!window)
        return;
    expand(formatter, window);
    expandChildren(formatter, window);
}

} // namespace nb

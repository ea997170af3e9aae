#pragma once
#include <QString>

class QWidget;

namespace nb {

class CTemplateText;

// Template variables in the texts of windows: a dialog's caption and the texts of its
// controls, expanded by a template-text formatter.
class TemplateWindowText {
public:
    // The window's text, or with a child id the text of the dialog control with that id,
    // expanded and set back. Nothing happens without a window or when there is no such control.
    static void ExpandWindowText(const CTemplateText& formatter, QWidget* window, unsigned childId = 0);
    // The window's own text, then the text of every child window at every depth (parent before
    // children); windows of their own (dialogs opened from this one) are not children.
    static void ExpandWindowTree(const CTemplateText& formatter, QWidget* window);

    // The text a window shows: a top-level window's caption, a label's, button's or line
    // edit's text, a group box's title.
    static bool GetWindowText(const QWidget* window, QString& text);
    static bool SetWindowText(QWidget* window, const QString& text);
};

} // namespace nb

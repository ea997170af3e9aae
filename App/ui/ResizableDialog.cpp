#include "ResizableDialog.h"

#include "DialogControls.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

#include <vector>

namespace nb {

namespace {

constexpr qsizetype kCaptionMax = 255;

// A hidden group box (or check or radio button) titled "$Geometry:...": its rule text, else
// nothing.
std::optional<QString> geometryBoxRule(const QWidget* w)
{
    if (!w->isHidden())
        return std::nullopt;
    QString caption;
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        caption = group->title();
    else if (auto* button = qobject_cast<const QAbstractButton*>(w);
             button && !qobject_cast<const QPushButton*>(w) && !qobject_cast<const QToolButton*>(w))
        caption = button->text();
    else
        return std::nullopt;
    caption.truncate(kCaptionMax);
    const QLatin1String prefix(CResizableDialog::geometryPrefix);
    if (!caption.startsWith(prefix, Qt::CaseSensitive))
        return std::nullopt;
    return caption.mid(prefix.size());
}

} // namespace

CResizableDialog::CResizableDialog(unsigned templateId, QWidget* parent) : CBaseDialog(templateId, parent)
{
}

void CResizableDialog::AddGeometry(unsigned controlId, const AnchorRule& rule)
{
    m_layout.AddGeometry(controlId, rule, this);
}

void CResizableDialog::RemoveGeometry(unsigned controlId)
{
    m_layout.RemoveGeometry(controlId);
}

void CResizableDialog::showEvent(QShowEvent* event)
{
    const bool first = !IsInitialized();
    CBaseDialog::showEvent(event);
    if (first)
        InitGeometry();
}

void CResizableDialog::InitGeometry()
{
    m_rcInitialClient = rect();
    m_rcLastClient = rect();

    std::vector<QWidget*> children;
    for (QObject* child : this->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            children.push_back(w);
    for (QWidget* box : children) {
        const std::optional<QString> ruleText = geometryBoxRule(box);
        if (!ruleText)
            continue;
        const AnchorRule rule = ParseAnchorRule(*ruleText);
        const QRect area = box->geometry();
        for (QWidget* control : children) {
            if (control == box || geometryBoxRule(control))
                continue;
            const unsigned id = DialogControls::ControlId(control);
            if (id != 0 && area.contains(control->geometry()))
                AddGeometry(id, rule);
        }
    }
    m_layout.TakeReferenceRects(this);
    setMinimumSize(m_rcInitialClient.size());
    m_geometryReady = true;
}

void CResizableDialog::resizeEvent(QResizeEvent* event)
{
    CBaseDialog::resizeEvent(event);
    if (!m_geometryReady || isMinimized())
        return;
    m_layout.Apply(this, event->size(), m_rcInitialClient.size());
    m_rcLastClient = QRect(QPoint(0, 0), event->size());
}

} // namespace nb

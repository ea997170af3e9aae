#pragma once
#include "AnchorRule.h"
#include "BaseDialog.h"
#include "GeometryLayout.h"

#include <QRect>

namespace nb {

// A dialog whose controls keep their place relative to its edges when it is resized. Each
// control that follows a resize has an anchor rule (AnchorRule), given in code with
// AddGeometry (in OnInitDialog or before the dialog is shown) or by a hidden group box whose
// title begins with "$Geometry:": every control of the dialog lying completely inside such a box
// gets the rule written behind the prefix (the last box wins; a box's rule replaces one given
// in code). The dialog never becomes smaller than its initial size.
//
// Controls are placed by position (as a dialog template places them), not by a QLayout, and
// found by control id.
class CResizableDialog : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr const char* geometryPrefix = "$Geometry:";

    explicit CResizableDialog(unsigned templateId, QWidget* parent = nullptr);

    virtual void AddGeometry(unsigned controlId, const AnchorRule& rule);
    void AddGeometry(unsigned controlId, QStringView ruleText) { AddGeometry(controlId, ParseAnchorRule(ruleText)); }
    virtual void RemoveGeometry(unsigned controlId);

    const CGeometryLayout& GetGeometryLayout() const { return m_layout; }
    // Null until the dialog was first shown.
    QRect GetInitialClientRect() const { return m_rcInitialClient; }
    QRect GetLastClientRect() const { return m_rcLastClient; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // After the dialog's own initialisation: the initial size, the geometry boxes, the
    // reference rectangles.
    void InitGeometry();

    QRect m_rcLastClient;
    QRect m_rcInitialClient;
    CGeometryLayout m_layout;
    bool m_geometryReady = false;
};

} // namespace nb

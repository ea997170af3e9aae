#pragma once
#include "AnchorRule.h"

#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace nb {

// One anchored control: its control id, its rectangle in the dialog's client coordinates at
// the initial size, and its rule.
struct GeometryRecord {
    unsigned controlId = 0;
    QRect reference;
    AnchorRule rule;
};

// The anchored controls of a resizable dialog, at most one record per control id, in the order
// they were added. Controls are found by control id (DialogControls), so controls that share
// an id share a record, and only the first control with that id is moved.
class CGeometryLayout {
public:
    // A control that has a record gets the new rule and keeps its reference rectangle; any
    // other is appended with its current rectangle in dialog's coordinates.
    void AddGeometry(unsigned controlId, const AnchorRule& rule, const QWidget* dialog);
    void RemoveGeometry(unsigned controlId);
    const GeometryRecord* Find(unsigned controlId) const;
    const std::vector<GeometryRecord>& Records() const { return m_records; }

    // Takes every record's reference rectangle from its control as it is now.
    void TakeReferenceRects(const QWidget* dialog);
    // Places the controls for the client size now, the reference rectangles belonging to the
    // client size initial.
    void Apply(QWidget* dialog, const QSize& now, const QSize& initial) const;
    // Where a control with this reference and rule goes at that client size.
    static QRect Place(const QRect& reference, const AnchorRule& rule, const QSize& now, const QSize& initial);

    // A control's rectangle in the dialog's client coordinates; null when not found.
    static QRect ControlRect(const QWidget* dialog, unsigned controlId);

private:
    std::vector<GeometryRecord> m_records;
};

} // namespace nb

#pragma once
#include "entry/LogicSelectorCtrl.h"

namespace nb {

// The input of a logic function: 0 negation, 1 wire, 2 constant 1, 3 constant 0. Input at
// (0, h/2), output at (w, h/2).
class CUnaryLogicSelectorCtrl : public CLogicSelectorCtrl {
    Q_OBJECT
public:
    static constexpr int symbolCount = 4;

    explicit CUnaryLogicSelectorCtrl(QWidget* parent = nullptr);

    static QString ClassName() { return QStringLiteral("CUnaryLogicSelectorCtrl"); }
    // Enters the class for a module (empty: the program's own).
    static bool RegisterWndClass(const QString& module);

protected:
    void ComputePoints(int w, int h) const override;
    void DrawSymbol(QPainter& painter, int symbol, double w) const override;
};

// The class for the program's own module.
bool RegisterUnaryLogicSelectorClass();

} // namespace nb

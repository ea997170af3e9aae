#pragma once
#include "entry/LogicSelectorCtrl.h"

namespace nb {

// The gate of two inputs: 0 AND, 1 NAND, 2 OR, 3 NOR, 4 exclusive OR, 5 equivalence. Inputs at
// (0, h/2 - w/6) and (0, h/2 + w/6), output at (w, h/2).
class CBinaryLogicSelectorCtrl : public CLogicSelectorCtrl {
    Q_OBJECT
public:
    static constexpr int symbolCount = 6;

    explicit CBinaryLogicSelectorCtrl(QWidget* parent = nullptr);

    static QString ClassName() { return QStringLiteral("CBinaryLogicSelectorCtrl"); }
    // Enters the class for a module (empty: the program's own).
    static bool RegisterWndClass(const QString& module);

protected:
    void ComputePoints(int w, int h) const override;
    void DrawSymbol(QPainter& painter, int symbol, double w) const override;
};

// The class for the program's own module.
bool RegisterBinaryLogicSelectorClass();

} // namespace nb

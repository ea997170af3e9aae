#pragma once
#include <QString>
#include <QWidget>

namespace nb {

// A control that dialog layouts create by class name, as a registered window class creates its
// window: the factories live in one process-wide map from class name to factory, entered once
// per module (the program, the language library). The control belongs to its parent widget
// like any other, so destroying the dialog deletes it.
class CCustomControl : public QWidget {
    Q_OBJECT
public:
    using Factory = CCustomControl* (*)(QWidget* parent);

    explicit CCustomControl(QWidget* parent = nullptr);

    // Whether the control was made through its class name.
    bool IsCreatedByClass() const { return m_createdByClass; }

    // Enters the factory under the class name for the module (empty: the program's own).
    // A class already registered for the module counts as success only when it was registered
    // with the same factory.
    static bool RegisterClass(const QString& module, const QString& className, Factory factory);
    static bool IsRegistered(const QString& module, const QString& className);
    // A new control of the class below parent; nullptr for a class nobody registered.
    static CCustomControl* Create(const QString& className, QWidget* parent);

private:
    bool m_createdByClass = false;
};

} // namespace nb

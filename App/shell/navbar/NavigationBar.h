#pragma once
#include <QWidget>

class QComboBox;
class QLabel;

namespace nb {

// The bar under the toolbar: the views, machines and devices lists and the connection picture.
// No behaviour of its own; CViewNavigator fills and reads it. A list's item data is a 64-bit
// integer under Qt::UserRole.
class CNavigationBar : public QWidget {
    Q_OBJECT
public:
    enum : unsigned { IDD = 114, IDC_VIEWS = 32960, IDC_MACHINES = 32961, IDC_DEVICES = 32962, IDC_PICTURE = 1130 };

    explicit CNavigationBar(QWidget* parent = nullptr);

    QComboBox* Views() const { return m_views; }
    QComboBox* Machines() const { return m_machines; }
    QComboBox* Devices() const { return m_devices; }
    QLabel* Picture() const { return m_picture; }
    // The list with that control id; nullptr for any other.
    QComboBox* Combo(unsigned controlId) const;

private:
    QComboBox* m_views;
    QComboBox* m_machines;
    QComboBox* m_devices;
    QLabel* m_picture;
};

} // namespace nb

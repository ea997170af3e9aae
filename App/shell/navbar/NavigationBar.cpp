/*
 * Builds the navigation bar's widgets and lays them out in one row: three lists, a gap, the
 * connection picture, then a stretch that keeps them at the left. Each child carries its control
 * id as its object name, and Combo maps such an id back to its list.
 */
#include "navbar/NavigationBar.h"

#include "ResourceSource.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace nb {

namespace {
// The width is sized for minimumChars characters plus an icon, so an empty list keeps its width.
// At most 20 entries show before the popup scrolls.
QComboBox* makeCombo(QWidget* parent, unsigned id, int minimumChars)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::number(id));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(minimumChars);
    combo->setMaxVisibleItems(20);
    return combo;
}
} // namespace

CNavigationBar::CNavigationBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::number(IDD));
    m_views = makeCombo(this, IDC_VIEWS, 24);
    m_machines = makeCombo(this, IDC_MACHINES, 20);
    m_devices = makeCombo(this, IDC_DEVICES, 20);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QString::number(IDC_PICTURE));
    // Starts with bitmap 177, the id that CViewNavigator holds as IDB_NOT_CONNECTED before its
    // first connection update.
    m_picture->setPixmap(QPixmap(ResourceSource::module().filePath(QStringLiteral("bitmaps"), QStringLiteral("177"))));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(m_views);
    layout->addWidget(m_machines);
    layout->addWidget(m_devices);
    layout->addSpacing(8);
    layout->addWidget(m_picture);
    layout->addStretch(1);
}

QComboBox* CNavigationBar::Combo(unsigned controlId) const
{
    switch (controlId) {
    case IDC_VIEWS:
        return m_views;
    case IDC_MACHINES:
        return m_machines;
    case IDC_DEVICES:
        return m_devices;
    default:
        return nullptr;
    }
}

} // namespace nb

/*
 * Keeps the navigation bar's three lists in step with a plant's pages. SetPlant fills the views
 * list and selects the default page. RefreshCombos derives the machine list from the views
 * selection and the device list from the machine selection. SelectPage picks the entries that lead
 * to one page number, calling RefreshCombos in that order. Each page entry packs its number in the
 * high 16 bits and a level code in the low 16, which GetSelectedPage unpacks.
 */
#include "navbar/ViewNavigator.h"

#include "AppSettings.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "navbar/ComboChoiceList.h"
#include "navbar/NavigationBar.h"
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "visual/BaseView.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <utility>

namespace nb {

namespace {
// This is the level code of an item: PageItemData(3, LEVEL_PLANT) is 3 << 16 | 32776 = 229384,
// whose low word is 32776.
unsigned lowWord(intptr_t data)
{
    return unsigned(uint32_t(data) & 0xFFFF);
}

// This is the page number of an item: 229384 >> 16 is 3. The bare level entries 32777 and 32778
// give 0.
int highWord(intptr_t data)
{
    return int(uint32_t(data) >> 16);
}

intptr_t selectedData(const QComboBox* combo)
{
    return CComboChoiceList::SelectedItemData(combo);
}

// Selects the first entry whose item data matches; nothing when none does.
template <typename Match>
void selectWhere(QComboBox* combo, Match match)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (match(CComboChoiceList::ItemData(combo, i))) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}
} // namespace

CViewNavigator::CViewNavigator(Context context) : m_context(std::move(context)) {}

// Numbers outside 0..0xFFFF find nothing instead of wrapping into the 16-bit key used by Find. A
// node that is not a view also gives null.
CBaseView* CViewNavigator::pageOf(CBasePlant* plant, int number)
{
    if (!plant || number < 0 || number > 0xFFFF)
        return nullptr;
    CBaseNode* const* node = plant->GetViews().Find(uint16_t(number));
    return node ? dynamic_cast<CBaseView*>(*node) : nullptr;
}

QComboBox* CViewNavigator::comboOf(unsigned selector) const
{
    switch (selector) {
    case LEVEL_PLANT:
        return m_context.bar->Views();
    case LEVEL_MACHINE:
        return m_context.bar->Machines();
    case LEVEL_DEVICE:
        return m_context.bar->Devices();
    default:
        return nullptr;
    }
}

// The views list and the tools menu go before the early return, so kind 0 leaves nothing of the
// previous plant in either. Without a barVisible callback the bar is shown.
void CViewNavigator::SetPlant(int kind, CBasePlant* plant)
{
    m_context.bar->Views()->clear();
    removeToolsMenu();
    if (kind == 0 || !plant) {
        m_context.bar->hide();
        return;
    }
    m_context.bar->setVisible(!m_context.barVisible || m_context.barVisible());
    FillViewCombo(plant);
    SelectPage(plant, plant->GetDefaultView());
    if (m_context.bar->Views()->currentIndex() < 0) {
        // No default page: nothing is selected, and the other lists hold nothing of an earlier
        // plant (their item data would name its machines).
        m_context.bar->Machines()->clear();
        m_context.bar->Devices()->clear();
        m_context.bar->Machines()->setEnabled(false);
        m_context.bar->Devices()->setEnabled(false);
    }
    addToolsMenu();
}

// Only level-0 pages go into this list, followed by the two level entries whose item data are
// exactly 32777 and 32778. An empty or null plant therefore still gives those two entries.
void CViewNavigator::FillViewCombo(CBasePlant* plant)
{
    QComboBox* views = m_context.bar->Views();
    CComboChoiceList list(views);
    if (plant) {
        for (const auto& [number, node] : plant->GetViews()) {
            const auto* page = dynamic_cast<const CBaseView*>(node);
            if (page && page->GetLevel() == 0)
                list.AddString(page->GetName(), intptr_t(PageItemData(number, LEVEL_PLANT)));
        }
    }
    list.AddString(LoadResString(IDS_MACHINE_LEVEL), LEVEL_MACHINE);
    list.AddString(LoadResString(IDS_DEVICE_LEVEL), LEVEL_DEVICE);
}

void CViewNavigator::RefreshCombos(CBasePlant* plant, unsigned selector)
{
    CNavigationBar* bar = m_context.bar;
    // Both lower lists are emptied first; a plant page in the views list leaves them empty and
    // disabled.
    if (selector == LEVEL_PLANT) {
        bar->Machines()->clear();
        bar->Devices()->clear();
        switch (lowWord(selectedData(bar->Views()))) {
        case LEVEL_PLANT:
            bar->Machines()->setEnabled(false);
            bar->Devices()->setEnabled(false);
            break;
        // At machine level the machine list holds the level-1 pages, tagged LEVEL_MACHINE, and the
        // first one is selected.
        case LEVEL_MACHINE: {
            bar->Machines()->setEnabled(true);
            bar->Devices()->setEnabled(false);
            CComboChoiceList machines(bar->Machines());
            if (plant) {
                for (const auto& [number, node] : plant->GetViews()) {
                    const auto* page = dynamic_cast<const CBaseView*>(node);
                    if (page && page->GetLevel() == 1)
                        machines.AddString(page->GetName(), intptr_t(PageItemData(number, LEVEL_MACHINE)));
                }
            }
            if (machines.GetCount() > 0)
                machines.SetCurSel(0);
            break;
        }
        // At device level the machine list gets the plant's machine objects. The recursive
        // LEVEL_MACHINE call then builds the device list for whichever machine is selected.
        case LEVEL_DEVICE: {
            bar->Machines()->setEnabled(true);
            bar->Devices()->setEnabled(true);
            CComboChoiceList machines(bar->Machines());
            if (plant)
                plant->GetEngines().FillComboBox(machines);
            RefreshCombos(plant, LEVEL_MACHINE);
            break;
        }
        default:
            break;
        }
        return;
    }
    if (selector != LEVEL_MACHINE)
        return;

    bar->Devices()->clear();
    if (lowWord(selectedData(bar->Views())) != LEVEL_DEVICE) {
        bar->Devices()->setEnabled(false);
        return;
    }
    bar->Devices()->setEnabled(true);
    // At this level the machine list's item data are machine objects of the plant.
    const auto* machine = reinterpret_cast<const CBaseEngine*>(selectedData(bar->Machines()));
    // The machine pointer is dereferenced only after it is found among this plant's machines.
    if (!machine || !plant || plant->GetEngines().IndexOf(machine) < 0)
        return;
    CComboChoiceList devices(bar->Devices());
    const QString key = machine->GetSectionName();
    // Device pages are the level-2 pages whose parent equals the machine's section name. Their
    // items carry LEVEL_MACHINE, and GetSelectedPage reads only their high word.
    for (const auto& [number, node] : plant->GetViews()) {
        const auto* page = dynamic_cast<const CBaseView*>(node);
        if (page && page->GetLevel() == 2 && page->GetParent() == key)
            devices.AddString(page->GetName(), intptr_t(PageItemData(number, LEVEL_MACHINE)));
    }
    if (devices.GetCount() > 0)
        devices.SetCurSel(0);
}

// The views list's low word decides which list holds the answer. On a plant page, the views
// entry's own high word is the number.
int CViewNavigator::GetSelectedPage() const
{
    const CNavigationBar* bar = m_context.bar;
    switch (lowWord(selectedData(bar->Views()))) {
    case LEVEL_PLANT:
        return highWord(selectedData(bar->Views()));
    case LEVEL_MACHINE:
        return highWord(selectedData(bar->Machines()));
    case LEVEL_DEVICE:
        return highWord(selectedData(bar->Devices()));
    default:
        return 0;
    }
}

int CViewNavigator::SelectPage(CBasePlant* plant, int number)
{
    const CBaseView* page = pageOf(plant, number);
    if (!page)
        return 0;
    CNavigationBar* bar = m_context.bar;
    // Matches on the high word only, ignoring each entry's level code.
    const auto pageMatch = [number](intptr_t data) { return highWord(data) == number; };
    switch (page->GetLevel()) {
    case 0:
        selectWhere(bar->Views(), pageMatch);
        RefreshCombos(plant, LEVEL_PLANT);
        bar->Machines()->setEnabled(false);
        bar->Devices()->setEnabled(false);
        break;
    // The machine-level entry is found by its low word, and the first refresh fills the machine
    // list with level-1 pages. The second refresh empties and disables the device list, because
    // the views list is not on the device level.
    case 1:
        bar->Machines()->setEnabled(true);
        selectWhere(bar->Views(), [](intptr_t data) { return lowWord(data) == LEVEL_MACHINE; });
        RefreshCombos(plant, LEVEL_PLANT);
        RefreshCombos(plant, LEVEL_MACHINE);
        selectWhere(bar->Machines(), pageMatch);
        bar->Devices()->setEnabled(false);
        break;
    case 2: {
        bar->Machines()->setEnabled(true);
        bar->Devices()->setEnabled(true);
        selectWhere(bar->Views(), [](intptr_t data) { return data == LEVEL_DEVICE; });
        RefreshCombos(plant, LEVEL_PLANT);
        const CBaseEngines& engines = plant->GetEngines();
        // The first machine whose section name equals the page's parent is selected, its devices
        // are listed and the page is picked. With no such machine the user is told and 0 is
        // returned.
        for (int i = 0; i < engines.GetCount(); ++i) {
            const CBaseEngine* machine = engines.GetEngine(i);
            if (!machine || machine->GetSectionName() != page->GetParent())
                continue;
            selectWhere(bar->Machines(), [machine](intptr_t data) { return data == ItemDataOf(machine); });
            RefreshCombos(plant, LEVEL_MACHINE);
            selectWhere(bar->Devices(), pageMatch);
            return 1;
        }
        MessageService::instance().messageBox(LoadResString(IDS_NO_MACHINE), QCoreApplication::applicationName(),
                                              MB_OK | MB_ICONEXCLAMATION, IDS_NO_MACHINE);
        break;
    }
    default:
        break;
    }
    return 0;
}

int CViewNavigator::SelectNext(unsigned selector)
{
    // A disabled, empty or unselected list does not move. With 3 entries and entry 2 current, (2 +
    // 1) % 3 selects entry 0.
    QComboBox* combo = comboOf(selector);
    if (!combo || !combo->isEnabled() || combo->currentIndex() < 0 || combo->count() == 0)
        return 0;
    combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
    return 1;
}

void CViewNavigator::UpdateConnectionState()
{
    if (!m_context.connectionState)
        return;
    unsigned id = 0;
    switch (m_context.connectionState()) {
    case 0:
        id = IDB_NOT_CONNECTED;
        break;
    case 1:
        id = IDB_CONNECTED;
        break;
    case 2:
        id = IDB_NO_ANSWER;
        break;
    default:
        return;
    }
    // Called at every idle update: load the picture only when the state changed.
    if (id == m_bitmapId && !m_bitmap.isNull())
        return;
    // m_bitmap starts null, so the first call loads the picture even when the id equals the
    // initial 177.
    m_bitmapId = id;
    m_bitmap = QPixmap(ResourceSource::module().filePath(QStringLiteral("bitmaps"), QString::number(id)));
    m_context.bar->Picture()->setPixmap(m_bitmap);
}

QMenu* CViewNavigator::FindToolsMenu() const
{
    if (!m_context.menuBar)
        return nullptr;
    // The menu is found by its title, the same string that addToolsMenu gives it.
    const QString title = LoadResString(IDS_TOOLS_MENU);
    for (QAction* action : m_context.menuBar->actions()) {
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

void CViewNavigator::removeToolsMenu()
{
    if (QMenu* menu = FindToolsMenu()) {
        m_context.menuBar->removeAction(menu->menuAction());
        menu->deleteLater();
    }
}

void CViewNavigator::addToolsMenu()
{
    // No menu bar, settings or tools means no menu; SetPlant has already removed the old one.
    const CAppSettings* settings = m_context.settings ? m_context.settings() : nullptr;
    if (!m_context.menuBar || !settings)
        return;
    const int count = settings->GetToolCount();
    if (count <= 0)
        return;
    auto* menu = new QMenu(LoadResString(IDS_TOOLS_MENU), m_context.menuBar);
    for (int n = 0; n < count; ++n) {
        QAction* action = menu->addAction(settings->GetToolName(unsigned(n)));
        // Tool n's action carries 50000 + n, so the third tool carries 50002.
        action->setData(50000u + unsigned(n));
    }
    // On an empty menu bar, inserting before null appends the menu.
    const QList<QAction*> entries = m_context.menuBar->actions();
    // Before the help menu, the last entry.
    m_context.menuBar->insertMenu(entries.isEmpty() ? nullptr : entries.last(), menu);
}

} // namespace nb

#include "BasePropertySheet.h"

#include "BasePropertyPage.h"
#include "DialogControls.h"
#include "FocusSelection.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "DialogKeys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <initializer_list>

namespace nb {

namespace {

// +1 for the keys that show the next page, -1 for the page before, 0 for any other key.
int PageStep(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (!(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier)))
        return 0;
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key.key()) {
    case Qt::Key_Tab:
        return shift ? -1 : 1;
    case Qt::Key_Backtab:
        return -1;
    case Qt::Key_PageDown:
        return shift ? 0 : 1;
    case Qt::Key_PageUp:
        return shift ? 0 : -1;
    default:
        return 0;
    }
}

} // namespace

CBasePropertySheet::CBasePropertySheet(unsigned captionId, QWidget* parent, int selectPage)
    : QDialog(parent)
{
    Construct(selectPage);
    setWindowTitle(ResourceSource::module().string(captionId));
}

CBasePropertySheet::CBasePropertySheet(const QString& caption, QWidget* parent, int selectPage)
    : QDialog(parent)
{
    Construct(selectPage);
    setWindowTitle(caption);
}

CBasePropertySheet::~CBasePropertySheet()
{
    if (qApp)
        qApp->removeEventFilter(this);
    // The pages die with the widget below; they must not reach back into a half-destroyed sheet.
    for (CBasePropertyPage* page : m_pages)
        disconnect(page, nullptr, this, nullptr);
}

void CBasePropertySheet::Construct(int selectPage)
{
    m_selectPage = selectPage;
    FocusSelection::Install(this);
    DialogKeys::Install(this);
    // The page keys must reach the sheet before the focused control: a combo box or a list
    // takes Ctrl+Tab and Ctrl+PgDn for itself.
    qApp->installEventFilter(this);
    m_tabs = new QTabWidget(this);
    // The texts the string table holds for the buttons, until it is asked.
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_apply = new QPushButton(QStringLiteral("Ü&bernehmen"), this);
    m_help = new QPushButton(QStringLiteral("Hilfe"), this);
    DialogControls::SetControlId(m_ok, ID_OK);
    DialogControls::SetControlId(m_cancel, ID_CANCEL);
    DialogControls::SetControlId(m_apply, ID_APPLY_NOW);
    DialogControls::SetControlId(m_help, ID_HELP_BUTTON);
    m_ok->setDefault(true);
    m_apply->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_ok, m_cancel, m_apply, m_help})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &CBasePropertySheet::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CBasePropertySheet::reject);
    connect(m_apply, &QPushButton::clicked, this, &CBasePropertySheet::OnApplyNow);
    connect(m_help, &QPushButton::clicked, this, &CBasePropertySheet::OnHelp);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CBasePropertySheet::OnTabChanged);
}

void CBasePropertySheet::AddPage(CBasePropertyPage* page)
{
    if (!page)
        return;
    page->m_sheet = this;
    m_pages.push_back(page);
    {
        // Pages come alive when they are shown, not when they are added.
        const QSignalBlocker blocker(m_tabs);
        m_tabs->addTab(page, page->GetCaption());
        if (m_active >= 0)
            m_tabs->setCurrentIndex(m_active);
    }
    ButtonsLastInTabChain();
    connect(page, &CBasePropertyPage::modifiedChanged, this, &CBasePropertySheet::UpdateApplyButton);
    connect(page, &QObject::destroyed, this, [this, page] {
        std::erase(m_pages, page);
        m_active = m_tabs->currentIndex();
    });
}

CBasePropertyPage* CBasePropertySheet::GetPage(int index) const
{
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return m_pages[size_t(index)];
}

CBasePropertyPage* CBasePropertySheet::GetActivePage() const
{
    return GetPage(GetActiveIndex());
}

int CBasePropertySheet::GetActiveIndex() const
{
    return m_initialized ? m_active : m_selectPage;
}

bool CBasePropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return false;
    if (!m_initialized) {
        m_selectPage = index;
        return true;
    }
    return Activate(index);
}

void CBasePropertySheet::SetApplyButton(bool present)
{
    m_apply->setVisible(present);
    DialogControls::SetControlId(m_apply, present ? unsigned(ID_APPLY_NOW) : 0u);
}

void CBasePropertySheet::SetHelpButton(bool present)
{
    m_help->setVisible(present);
    DialogControls::SetControlId(m_help, present ? unsigned(ID_HELP_BUTTON) : 0u);
}

QWidget* CBasePropertySheet::GetDlgItem(unsigned id) const
{
    return DialogControls::Find(this, id);
}

int CBasePropertySheet::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CBasePropertySheet::InitSheet()
{
    if (m_pages.empty())
        return true;
    int first = m_selectPage;
    if (first < 0 || first >= GetPageCount())
        first = 0;
    m_active = -1;
    return Activate(first);
}

void CBasePropertySheet::ButtonsLastInTabChain()
{
    // A page comes after the buttons in the focus chain (it is added later); as in a dialog
    // template, the pages' controls come first, then the sheet's buttons, then the tab bar
    // (from where Tab goes round to the page again).
    // (A widget that takes no focus cannot be placed behind: Qt ignores the order then.)
    QWidget* last = nullptr;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (w->focusPolicy() == Qt::NoFocus)
            continue;
        for (const CBasePropertyPage* page : m_pages) {
            if (page->isAncestorOf(w))
                last = w;
        }
    }
    if (!last)
        return;
    QWidget* tabBar = m_tabs->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* next : std::initializer_list<QWidget*>{m_ok, m_cancel, m_apply, m_help, tabBar}) {
        if (!next)
            continue;
        QWidget::setTabOrder(last, next);
        last = next;
    }
}

QWidget* CBasePropertySheet::FirstControl(const CBasePropertyPage* page) const
{
    if (!page)
        return nullptr;
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy()
            && w->isEnabled() && w->isVisibleTo(page))
            return w;
    }
    return nullptr;
}

bool CBasePropertySheet::OnInitDialog()
{
    const bool result = InitSheet();
    // Typing goes into the page at once, as in a dialog: not into the tab bar.
    if (QWidget* first = FirstControl(GetActivePage()))
        first->setFocus(Qt::TabFocusReason);
    const ResourceSource& resources = ResourceSource::module();
    const std::pair<unsigned, unsigned> texts[] = {
        {ID_OK, IDS_OK}, {ID_CANCEL, IDS_CANCEL}, {ID_APPLY_NOW, IDS_APPLY}, {ID_HELP_BUTTON, IDS_HELP}};
    for (const auto& [button, string] : texts) {
        if (QWidget* w = GetDlgItem(button); w && resources.hasString(string))
            DialogControls::SetControlText(w, resources.string(string));
    }
    return result;
}

void CBasePropertySheet::showEvent(QShowEvent* event)
{
    if (!m_initialized) {
        m_initialized = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

bool CBasePropertySheet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == this && m_initialized && GetPageCount() > 1) {
        if (const int step = PageStep(*static_cast<QKeyEvent*>(event))) {
            const int count = GetPageCount();
            Activate(((m_active < 0 ? 0 : m_active) + step + count) % count);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool CBasePropertySheet::Activate(int index)
{
    CBasePropertyPage* next = GetPage(index);
    if (!next)
        return false;
    if (index == m_active)
        return true;
    if (CBasePropertyPage* current = GetPage(m_active); current && !current->OnKillActive())
        return false;
    next->Initialize();
    if (!next->OnSetActive())
        return false;
    m_active = index;
    const QSignalBlocker blocker(m_tabs);
    m_tabs->setCurrentIndex(index);
    return true;
}

void CBasePropertySheet::OnTabChanged(int index)
{
    if (!m_initialized || index == m_active)
        return;
    if (!Activate(index)) {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(m_active);
    }
}

bool CBasePropertySheet::ApplyPages()
{
    if (CBasePropertyPage* active = GetActivePage(); active && !active->OnKillActive())
        return false;
    for (int i = 0; i < GetPageCount(); ++i) {
        CBasePropertyPage* page = m_pages[size_t(i)];
        if (!page->IsInitialized())
            continue;
        if (!page->OnApply()) {
            Activate(i);
            return false;
        }
    }
    return true;
}

void CBasePropertySheet::accept()
{
    if (ApplyPages())
        QDialog::accept();
}

void CBasePropertySheet::reject()
{
    if (CBasePropertyPage* active = GetActivePage(); active && !active->OnQueryCancel())
        return;
    for (CBasePropertyPage* page : m_pages) {
        if (page->IsInitialized())
            page->OnCancel();
    }
    QDialog::reject();
}

void CBasePropertySheet::OnApplyNow()
{
    ApplyPages();
    UpdateApplyButton();
}

void CBasePropertySheet::OnHelp()
{
    if (CBasePropertyPage* active = GetActivePage())
        active->OnHelp();
}

void CBasePropertySheet::UpdateApplyButton()
{
    bool modified = false;
    for (CBasePropertyPage* page : m_pages)
        modified = modified || page->IsModified();
    m_apply->setEnabled(modified);
}

} // namespace nb

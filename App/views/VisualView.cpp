/*
 * Shows either a bound page, as its background picture plus one child window per window item, or,
 * with no page bound, the logo centred on the window colour. OnUpdate turns each hint into
 * BindPage, Refresh or an unbind. BindPage always removes the previous windows through
 * RemoveAllWindows before it builds new ones, so m_windows and m_windowList grow together in page
 * order. paintEvent uses m_page and the logo chosen once by chooseLogo in the constructor.
 */
#include "VisualView.h"

#include "MessageService.h"
#include "ResourceSource.h"
#include "VisualWindow.h"
#include "WinPath.h"
#include "readers/LoadLimits.h"
#include "tree/BasePlant.h"
#include "visual/BaseView.h"
#include "visual/VisualWndBase.h"

#include <QFileInfo>
#include <QPainter>

namespace nb {

namespace {

// A logo that cannot be read falls back to the resource without a word to the user.
class SilentMessages : public MessageService {
public:
    using MessageService::messageBox;
    // Answers with the default for the box type without showing anything, and beep does nothing,
    // so reading a logo file never stops to ask the user.
    int messageBox(const QString&, const QString&, unsigned type, unsigned) override { return defaultAnswer(type); }
    void beep(unsigned) override {}
};

} // namespace

CVisualView::CVisualView(const VisualViewContext& context, QWidget* parent)
    : QWidget(parent), m_context(context)
{
    // The list only refers to items the page owns; the destructor and RemoveAllWindows empty it
    // with RemoveAll(false) for the same reason.
    m_windowList.SetOwnsElements(false);
    setCursor(Qt::ArrowCursor);
    setAutoFillBackground(false);
    chooseLogo();
}

CVisualView::~CVisualView()
{
    // The child windows go with this widget; the items stay with their page.
    m_windowList.RemoveAll(false);
}

// Both logo sources are reset first. m_logoFromFile becomes 1 only when AttachMapFile returns
// exactly 1; any other result, a missing name or a path that is not a file falls through to the
// resource bitmap.
void CVisualView::chooseLogo()
{
    m_logoFromFile = 0;
    m_logoDib.Clear();
    if (!m_context.logoFile.isEmpty()) {
        // A name written on Windows may hold backslashes and differ in case from the file.
        const QString path = WinPath::resolve(m_context.logoFile, m_context.programFolder);
        if (QFileInfo(path).isFile()) {
            SilentMessages silent;
            ScopedMessageService inForce(&silent);
            if (m_logoDib.AttachMapFile(path) == 1)
                m_logoFromFile = 1;
        }
    }
    if (m_logoFromFile)
        return;
    // Drops whatever a failed attach left in the DIB, since from here on only m_logoBitmap is
    // sized and drawn.
    m_logoDib.Clear();
    // When the resource path is empty, m_logoBitmap stays null, GetLogoSize gives 0 by 0 and
    // paintEvent draws the window colour alone.
    const QString resource = ResourceSource::module().filePath(QStringLiteral("bitmaps"), QString::number(IDB_LOGO));
    m_logoBitmap = QPixmap();
    if (!resource.isEmpty())
        m_logoBitmap.load(resource);
}

QSize CVisualView::GetLogoSize() const
{
    // The size of whichever image paintEvent will draw, so the centring there matches what is
    // drawn.
    return m_logoFromFile ? m_logoDib.GetImageSize() : m_logoBitmap.size();
}

CVisualWindow* CVisualView::GetWindow(int index) const
{
    // A negative index is rejected before the cast to size_t, where it would wrap to a huge value.
    if (index < 0 || size_t(index) >= m_windows.size())
        return nullptr;
    // A QPointer whose window was already deleted yields nullptr here.
    return m_windows[size_t(index)].data();
}

void CVisualView::OnInitialUpdate()
{
    // With no page passed, a plant without a usable default view leaves the view unbound and
    // showing the logo.
    OnUpdate(HINT_BIND_DEFAULT_VIEW, nullptr);
    update();
}

void CVisualView::OnUpdate(int hint, CBaseView* page)
{
    switch (hint) {
    case HINT_BIND_DEFAULT_VIEW: {
        CBaseView* defaultPage = nullptr;
        // Either the callback is unset or it returns nullptr; both leave defaultPage null.
        if (CBasePlant* plant = m_context.plant ? m_context.plant() : nullptr) {
            // A node that is missing, or is not a CBaseView, leaves defaultPage null, and the page
            // argument is bound instead.
            if (CBaseNode* const* node = plant->GetViews().Find(plant->GetDefaultView()))
                defaultPage = dynamic_cast<CBaseView*>(*node);
        }
        BindPage(defaultPage ? defaultPage : page);
        break;
    }
    case HINT_BIND_VIEW:
        BindPage(page);
        break;
    case HINT_REFRESH:
        Refresh();
        break;
    // Has the same effect as binding nullptr: no page, no windows, an empty background, then a
    // repaint.
    case HINT_UNBIND:
        m_page = nullptr;
        RemoveAllWindows();
        m_background.Clear();
        update();
        break;
    default:
        break;
    }
}

void CVisualView::BindPage(CBaseView* page)
{
    m_page = page;
    RemoveAllWindows();
    m_background.Clear();
    if (page) {
        CPictureImage::MessageBatch pictureMessages;
        m_background.Load(page->GetPicture(), m_context.PictureFolder());
        // Qt paints sibling widgets recursively: a page never gets more of them than the readers
        // let a page hold, whoever built it.
        const size_t limit = size_t(LoadLimits::Current().itemsPerPage);
        // Only windows actually made count toward the limit. Items that are not window items, or
        // that Create cannot make, are skipped without using it up; with a limit of 100, the first
        // 100 made windows are shown and later items are not.
        for (CObject* object : page->GetItems()) {
            if (m_windows.size() >= limit)
                break;
            auto* item = dynamic_cast<CVisualWndBase*>(object);
            if (!item)
                continue;
            CVisualWindow* window = CVisualWindow::Create(*item, m_context, this);
            if (!window)
                continue;
            window->SetVisible(true);
            // Added to both lists in the same step, so entry i of GetWindowList belongs to
            // GetWindow(i).
            m_windowList.Add(item);
            m_windows.emplace_back(window);
        }
        // The page is bound: now what its pictures could not show is said, in one box.
        pictureMessages.Show();
    }
    update();
}

void CVisualView::Refresh()
{
    // Each window asks its item with flag 0 and repaints only when the item reports a change;
    // windows already deleted are skipped.
    for (const QPointer<CVisualWindow>& window : m_windows)
        if (window)
            window->Refresh(0);
}

void CVisualView::RemoveAllWindows()
{
    // Deleting through a null QPointer deletes nothing, so windows that are already gone cause no
    // second delete.
    for (QPointer<CVisualWindow>& window : m_windows)
        delete window.data();
    m_windows.clear();
    m_windowList.RemoveAll(false);
}

void CVisualView::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    const QColor background = palette().color(QPalette::Window);
    // Filled first, so anything a picture or the logo leaves uncovered shows the window colour.
    dc.fillRect(rect(), background);
    if (m_page) {
        m_background.Draw(dc, m_page->GetPicture(), background);
        return;
    }
    const QSize logo = GetLogoSize();
    // For a widget 800 wide and a logo 200 wide, x is 300. A logo wider than the widget gives a
    // negative x and is cut off equally on both sides.
    const int x = (width() - logo.width()) / 2;
    const int y = (height() - logo.height()) / 2;
    if (m_logoFromFile)
        m_logoDib.Draw(&dc, x, y);
    else if (!m_logoBitmap.isNull())
        dc.drawPixmap(x, y, m_logoBitmap);
}

} // namespace nb

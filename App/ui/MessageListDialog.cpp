#include "MessageListDialog.h"

#include "DialogControls.h"
#include "Exception.h"
#include "FileFilter.h"
#include "MessageService.h"
#include "ResourceSource.h"

#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace nb {

CMessageListDialog::CMessageListDialog(QStringList lines, int flags, QString title,
                                       std::function<void(const QString&)> save, QWidget* parent)
    : CResizableDialog(IDD, parent), m_lines(std::move(lines)), m_flags(flags), m_title(std::move(title)),
      m_save(std::move(save))
{
    setWindowTitle(QStringLiteral("Protokoll"));
    resize(420, 300);
    m_list = new QListWidget(this);
    DialogControls::SetControlId(m_list, IDC_LIST);
    m_list->setGeometry(10, 10, 400, 245);
    addButton(IDC_INFO, QStringLiteral("&Info..."), QRect(10, 265, 80, 25));
    addButton(IDC_YES, QStringLiteral("&Ja"), QRect(120, 265, 80, 25));
    addButton(IDC_CLOSE, QStringLiteral("Schließen"), QRect(165, 265, 80, 25));
    addButton(IDC_NO, QStringLiteral("&Nein"), QRect(210, 265, 80, 25));
    addButton(IDC_SAVE, QStringLiteral("&Speichern..."), QRect(330, 265, 80, 25));

    connect(GetButton(IDC_YES), &QPushButton::clicked, this, [this] { done(IDYES); });
    connect(GetButton(IDC_NO), &QPushButton::clicked, this, [this] { done(IDNO); });
    connect(GetButton(IDC_CLOSE), &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(GetButton(IDC_SAVE), &QPushButton::clicked, this, &CMessageListDialog::OnSave);
    // "&Info..." has no action of its own.
}

QPushButton* CMessageListDialog::addButton(unsigned id, const QString& text, const QRect& rect)
{
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    DialogControls::SetControlId(button, id);
    button->setGeometry(rect);
    return button;
}

QPushButton* CMessageListDialog::GetButton(unsigned id) const
{
    return qobject_cast<QPushButton*>(GetDlgItem(id));
}

bool CMessageListDialog::OnInitDialog()
{
    CResizableDialog::OnInitDialog();
    if (parentWidget()) {
        const QRect parentRect = parentWidget()->frameGeometry();
        move(parentRect.center() - rect().center());
    }
    AddGeometry(IDC_LIST, u"CX+CY");
    AddGeometry(IDC_CLOSE, u"x+Y");
    AddGeometry(IDC_YES, u"x+Y");
    AddGeometry(IDC_NO, u"x+Y");
    AddGeometry(IDC_SAVE, u"X+Y");
    AddGeometry(IDC_INFO, u"Y");
    m_list->addItems(m_lines);
    if (!m_title.isEmpty())
        setWindowTitle(m_title);
    GetButton(IDC_INFO)->setVisible(m_flags & flagInfo);
    GetButton(IDC_YES)->setVisible(m_flags & flagYesNo);
    GetButton(IDC_NO)->setVisible(m_flags & flagYesNo);
    GetButton(IDC_CLOSE)->setVisible(!(m_flags & flagYesNo));
    GetButton(IDC_SAVE)->setVisible(m_flags & flagSave);
    if (QPushButton* first = GetButton((m_flags & flagYesNo) ? IDC_YES : IDC_CLOSE))
        first->setDefault(true);
    return true;
}

void CMessageListDialog::showEvent(QShowEvent* event)
{
    const bool first = !IsInitialized();
    CResizableDialog::showEvent(event);
    // After the layout took its initial size, which stays the smallest the user can make it.
    if (first)
        fitToLines();
}

void CMessageListDialog::fitToLines()
{
    const QFontMetrics metrics(m_list->font());
    int widest = 0;
    for (const QString& line : m_lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // An item draws its text inside a margin on either side; a long list brings its scroll bar.
    const QStyle* style = m_list->style();
    const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1)
                        + 2 * m_list->frameWidth() + style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    const QRect screenArea = (parentWidget() ? parentWidget()->screen() : screen())->availableGeometry();
    const int frame = frameGeometry().width() - width();
    const int wanted = width() + widest + margins - m_list->width();
    const int newWidth = std::min(wanted, screenArea.width() - frame);
    if (newWidth <= width())
        return;
    resize(newWidth, height());
    QRect placed = frameGeometry();
    placed.moveCenter(parentWidget() ? parentWidget()->frameGeometry().center() : placed.center());
    placed.moveLeft(std::clamp(placed.left(), screenArea.left(), screenArea.right() + 1 - placed.width()));
    move(placed.topLeft());
}

QString CMessageListDialog::AskSavePath()
{
    const ResourceSource& resources = ResourceSource::module();
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(resources.string(212));
    dialog.setNameFilter(QtFileFilter(resources.string(191)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void CMessageListDialog::OnSave()
{
    const QString path = AskSavePath();
    if (path.isEmpty() || !m_save)
        return;
    try {
        m_save(path);
    } catch (const CException& e) {
        QString message;
        if (!e.GetErrorMessage(message) || message.isEmpty())
            message = path;
        MessageService::instance().beep(MB_ICONEXCLAMATION);
        MessageService::instance().messageBox(message, windowTitle(), MB_OK | MB_ICONEXCLAMATION);
    }
}

} // namespace nb

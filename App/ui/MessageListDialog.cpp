#include "MessageListDialog.h"

#include "DialogControls.h"
#include "Exception.h"
#include "FileFilter.h"
#include "MessageService.h"
#include "ResourceSource.h"

#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>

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

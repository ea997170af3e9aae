#include "QtMessageService.h"

#include "HelpService.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

namespace nb {
namespace {

// F1 reaches the box when the focused button leaves the key to it.
class HelpKey : public QObject {
public:
    HelpKey(QMessageBox* box, unsigned context) : QObject(box), m_box(box), m_context(context)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_box || event->type() != QEvent::KeyPress
            || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
            return false;
        if (!HelpService::instance().showContext(m_box, HelpService::programHelpFile(), m_context))
            QApplication::beep();
        return true;
    }

private:
    QMessageBox* m_box;
    unsigned m_context;
};

// The texts set a blank before a closing "?" or "!"; bound to the word before it, the sign never
// wraps onto a line of its own.
QString boundClosingSigns(QString text)
{
    for (qsizetype i = 1; i < text.size(); ++i)
        if ((text[i] == u'?' || text[i] == u'!') && text[i - 1] == u' ')
            text[i - 1] = QChar(0x00A0);
    return text;
}

int showBox(const QString& text, const QString& caption, unsigned type, unsigned helpContext)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(boundClosingSigns(text));
    if (helpContext != 0)
        new HelpKey(&box, helpContext);
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct B {
        QMessageBox::StandardButton button;
        int id;
    };
    std::vector<B> buttons;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const B& b : buttons)
        set |= b.button;
    box.setStandardButtons(set);
    const unsigned def = (type & MB_DEFMASK) >> 8;
    if (def < buttons.size())
        box.setDefaultButton(buttons[def].button);
    const auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const B& b : buttons)
        if (b.button == chosen)
            return b.id;
    // Closed without a button: Cancel where there is one, else the box's default answer.
    for (const B& b : buttons)
        if (b.id == IDCANCEL)
            return IDCANCEL;
    return MessageService::defaultAnswer(type);
}

} // namespace

int QtMessageService::messageBox(const QString& text, const QString& caption, unsigned type, unsigned helpContext)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return HeadlessMessageService().messageBox(text, caption, type, helpContext);
    if (QThread::currentThread() == app->thread())
        return showBox(text, caption, type, helpContext);
    int answer = defaultAnswer(type);
    QMetaObject::invokeMethod(
        app, [&] { answer = showBox(text, caption, type, helpContext); }, Qt::BlockingQueuedConnection);
    return answer;
}

void QtMessageService::beep(unsigned)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

} // namespace nb

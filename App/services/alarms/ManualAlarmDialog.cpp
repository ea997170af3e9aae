/*
 * Collects the text of a manual alarm entry in a plain text edit that wraps at the widget's width.
 * An event filter on the edit turns Enter into OK and Ctrl+Enter into a line break. GetText walks
 * the document's blocks and their laid-out lines, so wrapped lines come out as separate lines
 * joined by CR LF.
 */
#include "alarms/ManualAlarmDialog.h"

#include "DialogControls.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

namespace nb {

CManualAlarmDialog::CManualAlarmDialog(QWidget* parent) : CBaseDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Manuelle Eingabe in Fehlerliste"));
    auto* layout = new QVBoxLayout(this);
    m_edit = new QPlainTextEdit(this);
    DialogControls::SetControlId(m_edit, IDC_TEXT);
    // Tab moves the focus to the next control instead of inserting a tab character.
    m_edit->setTabChangesFocus(true);
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_edit->setMinimumSize(360, 120);
    // The dialog filters the edit's events, so it sees Enter before the edit inserts a newline.
    m_edit->installEventFilter(this);
    layout->addWidget(m_edit);
    auto* hint = new QLabel(QStringLiteral("Zeilenumbruch mit <Strg>-<Eingabe>"), this);
    hint->setTextFormat(Qt::PlainText);
    layout->addWidget(hint);
    QHBoxLayout* buttons = DialogControls::OkCancelRow(this, 1, 2);
    auto* help = new QPushButton(QStringLiteral("&Hilfe"), this);
    DialogControls::SetControlId(help, IDC_HELP_BUTTON);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    m_edit->setFocus();
}

bool CManualAlarmDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ControlModifier)
                m_edit->insertPlainText(QStringLiteral("\n"));
            else
                accept();
            // Returning true consumes the key, so the edit never inserts its own newline.
            return true;
        }
    }
    return CBaseDialog::eventFilter(watched, event);
}

QString CManualAlarmDialog::GetText() const
{
    QStringList lines;
    for (QTextBlock block = m_edit->document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const QTextLayout* layout = block.layout();
        // A block without a layout, or with a single line, is taken whole; an empty block gives an
        // empty line.
        if (!layout || layout->lineCount() <= 1) {
            lines << text;
            continue;
        }
        // For example, the block "alarm at pump" wrapped after "alarm at " gives the lines "alarm
        // at" and "pump".
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            QString part = text.mid(line.textStart(), line.textLength());
            // The blank the edit broke at stays with the line before, as the edit shows it.
            if (i + 1 < layout->lineCount() && part.endsWith(u' '))
                part.chop(1);
            lines << part;
        }
    }
    // Two typed lines "a" and "b" give "a\r\nb"; no line end follows the last line.
    QString text = lines.join(QStringLiteral("\r\n"));
    return text;
}

} // namespace nb

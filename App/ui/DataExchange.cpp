#include "DataExchange.h"

#include "DialogControls.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "UserException.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace nb {

CDataExchange::CDataExchange(QWidget* dialog, bool saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{
}

QWidget* CDataExchange::PrepareCtrl(unsigned id)
{
    QWidget* control = DialogControls::Find(m_pDlgWnd, id);
    if (!control) {
        qWarning("data exchange: the dialog has no control %u", id);
        m_pLastControl = nullptr;
        m_bEditLastControl = false;
        throw CUserException();
    }
    PrepareCtrl(control, false);
    return control;
}

QWidget* CDataExchange::PrepareEditCtrl(unsigned id)
{
    QWidget* control = PrepareCtrl(id);
    m_bEditLastControl = true;
    return control;
}

void CDataExchange::PrepareCtrl(QWidget* control, bool edit)
{
    m_pLastControl = control;
    m_bEditLastControl = edit;
}

void CDataExchange::Fail()
{
    if (m_bSaveAndValidate && m_pLastControl) {
        m_pLastControl->setFocus(Qt::OtherFocusReason);
        if (m_bEditLastControl) {
            if (auto* edit = qobject_cast<QLineEdit*>(m_pLastControl))
                edit->selectAll();
            else if (auto* spin = qobject_cast<QAbstractSpinBox*>(m_pLastControl))
                spin->selectAll();
            else if (auto* combo = qobject_cast<QComboBox*>(m_pLastControl); combo && combo->lineEdit())
                combo->lineEdit()->selectAll();
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pLastControl))
                plain->selectAll();
            else if (auto* text = qobject_cast<QTextEdit*>(m_pLastControl))
                text->selectAll();
        }
    }
    throw CUserException();
}

QString CDataExchange::FormatPrompt(const QString& text, const QStringList& args)
{
    return FormatInsertArgs(text, args);
}

void CDataExchange::ShowPrompt(const QString& text, const QStringList& args)
{
    MessageService::instance().messageBox(FormatPrompt(text, args), QCoreApplication::applicationName(),
                                          MB_OK | MB_ICONEXCLAMATION);
}

void CDataExchange::ShowPromptId(unsigned stringId, const QStringList& args)
{
    ShowPrompt(LoadResString(stringId), args);
}

bool CDataExchange::Run(QWidget* dialog, bool saveAndValidate, const std::function<void(CDataExchange*)>& exchange)
{
    CDataExchange dx(dialog, saveAndValidate);
    try {
        exchange(&dx);
        return true;
    } catch (const CUserException&) {
        // Already reported by the function that refused the value.
    } catch (const CException& e) {
        QString text;
        if (e.GetErrorMessage(text))
            e.ReportError(MB_OK | MB_ICONEXCLAMATION);
        else
            ShowPromptId(IDS_INTERNAL_FAILURE);
    }
    return false;
}

QString CDataExchange::ControlText(const QWidget* control)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(control))
        return spin->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->toPlainText();
    if (auto* text = qobject_cast<const QTextEdit*>(control))
        return text->toPlainText();
    return DialogControls::ControlText(control);
}

bool CDataExchange::SetControlText(QWidget* control, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (combo->isEditable()) {
            combo->setEditText(text);
        } else {
            combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString));
        }
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setPlainText(text);
        return true;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        rich->setPlainText(text);
        return true;
    }
    return DialogControls::SetControlText(control, text);
}

} // namespace nb

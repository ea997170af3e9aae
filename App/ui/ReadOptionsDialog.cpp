#include "ReadOptionsDialog.h"

#include "DialogControls.h"
#include "MessageBoxes.h"
#include "MessageService.h"

#include <QLabel>
#include <QPushButton>

namespace nb {

CReadOptionsDialog::CReadOptionsDialog(std::function<int(CBackgroundTask*)> start, QWidget* parent)
    : CBaseDialog(IDD, parent), m_start(std::move(start)), m_task(m_target.ref())
{
    setWindowTitle(QStringLiteral("Konfigurationsdaten lesen"));
    resize(300, 90);
    auto* label = new QLabel(QStringLiteral("Parametrierdaten für dyn. Konfiguration lesen"), this);
    label->setGeometry(10, 10, 280, 25);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    DialogControls::SetControlId(cancel, IDCANCEL);
    cancel->setGeometry(110, 50, 80, 25);
    connect(cancel, &QPushButton::clicked, this, &CReadOptionsDialog::reject);
    m_target.setHandler([this](const PostedMessage& m) { OnTaskNotify(m); });
}

CReadOptionsDialog::~CReadOptionsDialog()
{
    // The job works on values of the plant: it ends before the dialog does.
    m_task.Stop(true);
}

bool CReadOptionsDialog::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    m_task.Reset();
    if (!m_start || !m_start(&m_task)) {
        ShowErrorMessage(IDS_READ_FAILED);
        // Nothing runs that could end the dialog: it ends as soon as it is up.
        m_ended = true;
        QMetaObject::invokeMethod(this, [this] { done(IDCANCEL); }, Qt::QueuedConnection);
    }
    return true;
}

void CReadOptionsDialog::OnTaskNotify(const PostedMessage& m)
{
    if (m.message != WM_TASKNOTIFY || m_ended)
        return;
    // Failures of single values do not end the read.
    if (m.wParam == TASK_FINISHED) {
        m_ended = true;
        done(IDOK);
    } else if (m.wParam == TASK_STOPPED) {
        m_ended = true;
        done(IDCANCEL);
    }
}

void CReadOptionsDialog::reject()
{
    if (m_ended || m_task.GetState() != CBackgroundTask::Running) {
        m_ended = true;
        done(IDCANCEL);
        return;
    }
    m_task.Stop(false);
}

} // namespace nb

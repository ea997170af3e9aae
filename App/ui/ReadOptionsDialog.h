#pragma once
#include "BackgroundTask.h"
#include "BaseDialog.h"
#include "MessageTarget.h"

#include <functional>

namespace nb {

// "Konfigurationsdaten lesen": reads the device-defined plant options on the dialog's own task.
// It ends with IDOK when the read has finished and IDCANCEL when it was stopped or could not be
// started; while the read runs, Cancel and Escape only ask it to stop.
class CReadOptionsDialog : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 314;
    // The message when the read cannot be started.
    static constexpr unsigned IDS_READ_FAILED = 234;

    // start begins the batch read of the option values on the task (the communication
    // manager's StartReadValuesTask); 0 when it could not.
    explicit CReadOptionsDialog(std::function<int(CBackgroundTask*)> start, QWidget* parent = nullptr);
    ~CReadOptionsDialog() override;

    void reject() override;

protected:
    bool OnInitDialog() override;

private:
    void OnTaskNotify(const PostedMessage& m);

    std::function<int(CBackgroundTask*)> m_start;
    MessageTarget m_target;
    CBackgroundTask m_task;
    bool m_ended = false;
};

} // namespace nb

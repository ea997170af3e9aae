#pragma once
#include "BackgroundTask.h"
#include "MessageTarget.h"
#include "langtexts/LanguageTextList.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace nb {

class CBasePlant;
class CBaseTool;
class CComManager;

// What the language dialog does, without its widgets: the devices of the plant, the loaded
// language-text file and its list lines, the range, the transfer on a task of its own, and the
// answers to the task's messages. The task reports to the controller's message target; the
// controller stops and joins it before it goes, so the dialog never outlives its worker.
class CLanguageController {
public:
    enum : unsigned {
        IDS_TRANSFER_NOT_STARTED = 116,
        IDS_TRANSFER_DONE = 117,
        IDS_TRANSFER_ERROR = 177,
        IDS_TRANSFER_STOPPED = 204,
    };
    enum : int { RIGHT_TRANSFER = 6, RIGHT_PRINT = 32 };
    enum : int { kMaxNumber = 60000 };
    // Focus requests for the dialog.
    enum : unsigned { IDC_TRANSFER = 1, IDC_STOP = 120 };

    enum class StartResult { Started, NoRight, NotReady, RangeRefused, NotStarted };

    // Which controls may be used now.
    struct Enables {
        bool transfer = false;
        bool load = false;
        bool device = false;
        bool range = false; // the two radio buttons and the two edits
        bool print = false;
        bool stop = false;
    };

    // Hooks into the program; each may be empty.
    struct Hooks {
        // Checks the user's right (asking for a login when needed); true lets the action run.
        std::function<bool(int right)> checkRight;
        // The navigation bar's connection picture, refreshed at every task message.
        std::function<void()> connectionChanged;
        // The state changed: the controls' enables, with the control to focus (0: none).
        std::function<void(unsigned focusId)> update;
        // A transferred text's list line (row) is to be selected.
        std::function<void(int row)> selectRow;
    };

    CLanguageController(CBasePlant* plant, CComManager* manager, Hooks hooks = {});
    // Stops a running transfer and waits for its thread.
    ~CLanguageController();
    CLanguageController(const CLanguageController&) = delete;
    CLanguageController& operator=(const CLanguageController&) = delete;

    // The plant's devices with their captions, in the plant's order.
    const std::vector<CBaseTool*>& GetDevices() const { return m_devices; }
    const QStringList& GetDeviceNames() const { return m_deviceNames; }
    int GetSelectedDevice() const { return m_selected; }
    void SelectDevice(int index);
    CBaseTool* GetDevice() const;

    // Reads the file (string 200 when it cannot be opened: the list stays empty).
    bool LoadFile(const QString& path);
    QString GetPath() const { return m_path; }
    // The file's name and extension, for the print.
    QString GetFileName() const;
    const CLanguageTextList& GetTexts() const { return m_texts; }
    // The list lines and their item data (the text numbers).
    const QStringList& GetLines() const { return m_lines; }
    intptr_t GetLineData(int row) const { return m_lineData.at(size_t(row)); }

    // 0 all texts (from and to become 0), 1 a range.
    void SetRangeMode(int mode);
    int GetRangeMode() const { return m_rangeMode; }
    void SetRange(int from, int to) { m_from = from; m_to = to; }
    int GetFrom() const { return m_from; }
    int GetTo() const { return m_to; }

    Enables GetEnables() const;
    // From the start until its end message (finished, stopped or error) is handled here: the
    // cyclic requests the transfer paused are registered again only then.
    bool IsRunning() const { return m_running || m_task.GetState() == CBackgroundTask::Running; }
    // Closing is refused while a transfer runs.
    bool CanClose() const { return !IsRunning(); }

    // "Sprache übertragen": the right, then the dialog's data (takeData, when given, moves the
    // range mode and the range in, false when it refused them), then all texts or the range (from
    // not above to, both in 0..60000); string 116 when the worker did not start.
    StartResult StartTransfer(const std::function<bool()>& takeData = {});
    // "Stop": asks the worker to end before its next text, without waiting.
    void Stop();
    // Whether the print may run (right 32).
    bool MayPrint();

    // The task's messages (handled on the controller's target; public for the dialog's tests).
    void OnTaskNotify(intptr_t code, intptr_t lParam);
    int GetLastRow() const { return m_lastRow; }
    MessageTarget& GetMessageTarget() { return m_target; }
    CBackgroundTask& GetTask() { return m_task; }

private:
    void update(unsigned focusId);
    void pausePolling(intptr_t code);

    CBasePlant* m_plant;
    CComManager* m_manager;
    Hooks m_hooks;
    std::vector<CBaseTool*> m_devices;
    QStringList m_deviceNames;
    int m_selected = -1;
    QString m_path;
    CLanguageTextList m_texts;
    QStringList m_lines;
    std::vector<intptr_t> m_lineData;
    int m_rangeMode = 0;
    int m_from = 0;
    int m_to = 0;
    int m_lastRow = -1;
    bool m_running = false;
    // The target outlives the task (declared first): the task's last message has somewhere to go.
    MessageTarget m_target;
    CBackgroundTask m_task{&m_target};
};

} // namespace nb

#pragma once
#include "common/ValueListController.h"
#include "stdvalues/StandardValues.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace nb {

class CBaseTool;

// What the standard-values dialog ("Standardwerte") does, without its widgets: a .std file
// loaded into the dialog's holder, the values of one of its devices (the source) in rows, edits
// of those values in memory, their transfer (all or the marked rows) into a device of the open
// plant (the target) on the dialog's task, saving the file again and printing the values.
//
// The transfer asks the operator about a failed value from its own thread; the question is shown
// here, on the user-interface thread, while the task waits for the answer. While a transfer runs
// only Stop is enabled and the dialog cannot close. The destructor ends a pending question with
// Cancel, stops the task and waits for its thread.
class CStdValuesController : public CValueListController {
    Q_OBJECT
public:
    enum : unsigned {
        IDD = 298,
        IDC_LOAD = 1036,
        IDC_SAVE = 1037,
        IDC_FILE_NAME = 1038,
        IDC_TARGET = 1040,
        IDC_SOURCE = 1041,
        IDC_TRANSFER_MARKED = 1042,
        IDC_TRANSFER_ALL = 1043,
        IDC_ALL_DEVICES = 1044,
        IDC_EDIT = 1059,
        IDC_PRINT = 108,
        IDC_CLOSE = 1,
        IDC_HELP = 1070,

        RIGHT_EDIT = 13,
        RIGHT_SAVE = 14,
        RIGHT_TRANSFER = 15,
        RIGHT_LOAD = 16,
        RIGHT_PRINT = 31,
    };
    // The worker's question to the user-interface thread.
    static constexpr unsigned WM_TRANSFER_QUESTION = 0x0400 + 0x2A0;

    explicit CStdValuesController(DeviceServiceEnvironment environment);
    ~CStdValuesController() override;

    // Lists the open plant's devices as targets and selects the first.
    void Initialize() override;

    // Button 1036: right 16, the file chosen, then the holder loads it.
    bool Load();
    // Loads the file without asking (also what Load does once a file was chosen).
    bool LoadFile(const QString& path);
    bool Save();
    bool Edit() override;
    bool TransferAll();
    bool TransferMarked();
    // "Alle Geräte": never enabled; it only checks its right.
    bool AllDevices();
    bool Print();

    const QStringList& GetSourceNames() const { return m_sourceNames; }
    const QStringList& GetTargetNames() const { return m_targetNames; }
    int GetSourceSelection() const { return m_source; }
    int GetTargetSelection() const { return m_target; }
    CBaseTool* GetSource() const;
    CBaseTool* GetTarget() const;
    void SelectSource(int index);
    void SelectTarget(int index);
    // The loaded file's full path (empty before a load and after a failed one).
    const QString& GetFileName() const { return m_fileName; }
    CStandardValues& GetHolder() { return m_holder; }

    bool IsEnabled(unsigned controlId) const override;

protected:
    void handleMessage(const PostedMessage& m) override;

private:
    struct Question {
        QString text;
        unsigned type = 0;
        unsigned helpContext = 0;
        std::optional<int> answer;
    };

    bool StartTransfer(bool all);
    // On the task's thread: posts the question and waits for its answer (IDCANCEL when the
    // dialog goes meanwhile).
    int Ask(const QString& text, unsigned type, unsigned helpContext);
    void AnswerQuestion();
    void OnTaskItem(intptr_t code, intptr_t item) override;
    static void ListDevices(const CBasePlant* plant, std::vector<CBaseTool*>& tools, QStringList& names);

    CStandardValues m_holder;
    std::vector<CBaseTool*> m_sources;
    QStringList m_sourceNames;
    std::vector<CBaseTool*> m_targets;
    QStringList m_targetNames;
    int m_source = -1;
    int m_target = -1;
    QString m_fileName;

    std::mutex m_questionMutex;
    std::condition_variable m_questionAnswered;
    std::optional<Question> m_question;
    bool m_closing = false;
};

} // namespace nb

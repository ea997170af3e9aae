#pragma once
#include "BaseDialog.h"
#include "splash/TipsReader.h"

#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

namespace nb {

// "Tipps und Tricks" (dialog 104): one tip line after the other from the tips file. Where it
// stopped is kept in the user's profile (section "Tip": FilePos, and TimeStamp, the file's
// time: a changed file starts again at its first line); the check box "&Tipps beim Starten
// anzeigen" is kept as StartUp (0 when set). A file without any tip line shows no tip.
class CStartupTipsDlg : public CBaseDialog {
    Q_OBJECT
public:
    enum : unsigned {
        IDD = 104,
        IDC_TIP_FRAME = 1000,
        IDC_STARTUP = 1001,
        IDC_NEXT_TIP = 1002,
        IDC_TIP_STRING = 1004,
        IDB_LIGHTBULB = 105,
        IDS_DID_YOU_KNOW = 107,
        IDS_FILE_ABSENT = 108,
        IDS_FILE_CORRUPT = 109,
    };
    static inline const QString kSection = QStringLiteral("Tip");
    static inline const QString kStartUp = QStringLiteral("StartUp");
    static inline const QString kFilePos = QStringLiteral("FilePos");
    static inline const QString kTimeStamp = QStringLiteral("TimeStamp");

    // profileKey: the product key ("Software\<company>\<application>") of the user's profile;
    // tipsFile: "tips.txt" in the current folder unless given.
    explicit CStartupTipsDlg(QString profileKey, QWidget* parent = nullptr,
                             const QString& tipsFile = QStringLiteral("tips.txt"));
    ~CStartupTipsDlg() override;

    QString GetTipText() const { return m_tip; }
    bool GetShowAtStartup() const { return m_showAtStartup; }
    QCheckBox* StartupCheck() const { return m_startup; }
    QPushButton* NextButton() const { return m_next; }

    void OnNextTip();
    void accept() override;
    void done(int result) override;

protected:
    bool OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void readNextTip();
    void storePosition();

    QString m_profileKey;
    CTipsReader m_reader;
    QString m_tip;
    bool m_showAtStartup = true;
    bool m_noFile = false;
    bool m_closed = false;
    QLabel* m_frame = nullptr;
    QLabel* m_tipLabel = nullptr;
    QCheckBox* m_startup = nullptr;
    QPushButton* m_next = nullptr;
};

} // namespace nb

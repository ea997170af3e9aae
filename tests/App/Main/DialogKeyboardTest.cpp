// Every dialog of the program as its keyboard user meets it, on the demonstration plant with the
// demonstration driver: where the focus is when the dialog opens and the controls Tab visits from
// there, in the order the dialog lists its controls (a radio group is one stop: its checked
// button); Tab leaves every control and comes round to the first. One click on "&Hilfe" asks for
// the dialog's help topic once, and F1 asks for it too, on any dialog and any page of a sheet;
// Enter on each button does what a click does.
#include "ProgramFixture.h"

#include "datalogging/LinePropertiesDlg.h"
#include "datalog/DataLoggingSettings.h"
#include "entry/FlagsDialog.h"
#include "entry/LogicManagerDlg.h"
#include "entry/NumberEntryDialog.h"
#include "entry/RelaisInputDlg.h"
#include "entry/SwitchGroupDialog.h"
#include "entry/TextEntryDialog.h"
#include "entry/TextInputDlg.h"
#include "entry/YesNoDialog.h"
#include "frame/FrameCommands.h"
#include "lists/SelectDirDialog.h"
#include "BasePropertySheet.h"
#include "BasePropertyPage.h"
#include "AppSettings.h"
#include "settings/CfgSettingsPages.h"
#include "settings/SystemSettingsPages.h"
#include "users/LoginDlg.h"
#include "tree/BaseTool.h"
#include "values/BaseValueBit.h"
#include "values/BaseValueBitField.h"
#include "values/BaseValueFlags.h"
#include "values/BaseValueLogicMgr.h"
#include "values/BaseValueMultitext.h"
#include "values/BaseValueRelais.h"
#include "values/BaseValueString.h"
#include "values/BaseValueUINT.h"

#include "ApplicationHelp.h"
#include "HelpService.h"
#include "BaseDialog.h"
#include "DialogControls.h"
#include "DialogKeyboard.h"
#include "DialogKeys.h"
#include "EnterButton.h"
#include "MessageListDialog.h"
#include "ModalDialog.h"
#include "RecordingHelpService.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTabBar>
#include <QTreeWidget>
#include <QDialog>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <iostream>

namespace nb::test {
namespace {

// One Tab stop: any of these controls (the buttons of a radio group).
using Stop = QList<unsigned>;
using Check = std::function<void(QDialog&)>;

constexpr unsigned kHelp = CBaseDialog::IDC_HELP_BUTTON;

// A control as the report names it: its id, else its class.
QString Describe(const QWidget* w)
{
    if (!w)
        return QStringLiteral("(none)");
    const unsigned id = DialogControls::ControlId(w);
    return id ? QString::number(id) : QString::fromLatin1(w->metaObject()->className());
}

// The shown control with the id anywhere in the dialog, also on the pages of a sheet.
QWidget* FindControl(QWidget& dialog, unsigned id)
{
    for (QWidget* w : dialog.findChildren<QWidget*>())
        if (DialogControls::ControlId(w) == id && w->isVisible())
            return w;
    return nullptr;
}

// A push button as the report names it: its id and text.
QString DescribeButton(const QAbstractButton* b)
{
    return Describe(b) + QStringLiteral(" \"") + b->text() + u'"';
}

// Shows the sheet's page as a user does, with Ctrl+PgDn; true once it shows.
bool ShowPage(QDialog& d, int page)
{
    auto* sheet = qobject_cast<CBasePropertySheet*>(&d);
    if (!sheet)
        return page == 0;
    for (int i = 0; i < sheet->GetPageCount() && sheet->GetActiveIndex() != page; ++i)
        PressKey(&d, Qt::Key_PageDown, Qt::ControlModifier);
    return sheet->GetActiveIndex() == page;
}

// Records which push buttons of the dialog are pressed, and closes what a press opens (a dialog,
// a file dialog, a menu) once it shows, noting its title.
class PressWatch {
public:
    explicit PressWatch(QDialog& d) : m_dialog(&d)
    {
        for (QAbstractButton* b : d.findChildren<QPushButton*>())
            QObject::connect(b, &QAbstractButton::clicked, &m_context, [this, b] {
                m_buttons << b;
                m_pressed << DescribeButton(b);
            });
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                m_opened << QString::fromLatin1(popup->metaObject()->className());
                popup->close();
            } else if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                       other && other != m_dialog && other->isVisible()) {
                m_opened << QStringLiteral("\"") + other->windowTitle() + u'"';
                other->reject();
            }
        });
        m_timer.start();
    }

    // The buttons pressed, and as they were named when pressed.
    QList<const QAbstractButton*> buttons() const { return m_buttons; }
    QStringList pressed() const { return m_pressed; }
    QStringList opened() const { return m_opened; }

private:
    QPointer<QDialog> m_dialog;
    QObject m_context;
    QTimer m_timer;
    QList<const QAbstractButton*> m_buttons;
    QStringList m_pressed;
    QStringList m_opened;
};

CFormatedString Formatted(const char* text)
{
    CFormatedString formatted;
    formatted.Parse(QString::fromUtf8(text));
    return formatted;
}

class ProgramDialogs : public ProgramFixture {
public:
    ProgramDialogs() : ProgramFixture("keys") {}

    CMainFrame* Frame() const { return frame; }
    RecordingMessageService& Boxes() { return boxes; }

    // Runs the check on the modal dialog the command opens, then closes it.
    void ByCommand(unsigned command, const Check& check)
    {
        OnModal<QDialog> modal([&](QDialog& d) {
            check(d);
            if (d.isVisible())
                d.reject();
        });
        EXPECT_TRUE(frame->RunCommand(command)) << command;
        EXPECT_TRUE(modal.ran()) << "no dialog opened by command " << command;
    }

    // Runs the check on the modal dialog that a button opens in the dialog the command opens.
    void ByButton(unsigned command, unsigned button, const Check& check)
    {
        ByCommand(command, [&](QDialog& parent) {
            auto* b = qobject_cast<QAbstractButton*>(FindControl(parent, button));
            ASSERT_NE(b, nullptr) << button;
            ASSERT_TRUE(b->isEnabled()) << button;
            OnModal<QDialog> modal([&](QDialog& d) {
                check(d);
                if (d.isVisible())
                    d.reject();
            });
            b->click();
            EXPECT_TRUE(modal.ran()) << "no dialog opened by button " << button;
        });
    }

    // Shows a dialog made here, runs the check and closes it.
    void Shown(QDialog& d, const Check& check)
    {
        d.setParent(frame, d.windowFlags());
        d.show();
        ASSERT_TRUE(WaitUntil([&] { return d.isVisible(); }));
        check(d);
        d.reject();
    }

    RecordingHelpService help;
    ScopedHelpService helpScope{&help};
    CBaseTool tool{nullptr};

protected:
    // Without the splash, which takes the keys while it is shown.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startWithDemoDriver(0, {QStringLiteral("/nologo")})); }
};

using Open = std::function<void(ProgramDialogs&, const Check&)>;

struct DialogCase {
    const char* name;
    Open open;
    // The Tab stops from the control that has the focus when the dialog opens.
    QList<Stop> order;
};

void PrintTo(const DialogCase& c, std::ostream* out)
{
    *out << c.name;
}

Open Command(unsigned command)
{
    return [command](ProgramDialogs& p, const Check& check) { p.ByCommand(command, check); };
}

Open Button(unsigned command, unsigned button)
{
    return [command, button](ProgramDialogs& p, const Check& check) { p.ByButton(command, button, check); };
}

// The value-entry dialogs on values of a device of their own.
template <class Dialog, class Value>
Open Entry(std::function<std::unique_ptr<Value>(CBaseTool&)> make, bool hidden = false)
{
    return [make, hidden](ProgramDialogs& p, const Check& check) {
        std::unique_ptr<Value> value = make(p.tool);
        value->SetNameText(QStringLiteral("Sollwert"));
        if constexpr (std::is_constructible_v<Dialog, Value&, bool, QWidget*>) {
            Dialog dialog(*value, hidden, p.Frame());
            p.Shown(dialog, check);
        } else {
            Dialog dialog(*value, p.Frame());
            p.Shown(dialog, check);
        }
    };
}

std::unique_ptr<CBaseValueUINT> Number(CBaseTool& tool)
{
    auto value = std::make_unique<CBaseValueUINT>(10, 3, &tool);
    value->SetFormat(Formatted("000.0"));
    value->SetRange(0, 2000);
    return value;
}

std::unique_ptr<CBaseValueBit> YesNo(CBaseTool& tool)
{
    auto value = std::make_unique<CBaseValueBit>(10, 3, &tool);
    value->SetMask(0x0010);
    value->SetRaw(0x0010, 0, 0xFFFF);
    return value;
}

std::unique_ptr<CBaseValueFlags> Flags(CBaseTool& tool)
{
    auto value = std::make_unique<CBaseValueFlags>(10, 3, &tool);
    value->AddFlag(0x0001, QStringLiteral("Pumpe"));
    value->AddFlag(0x0002, QStringLiteral("Ventil"));
    value->SetUsedBits(0x0003);
    return value;
}

std::unique_ptr<CBaseValueMultitext> TextList(CBaseTool& tool)
{
    auto value = std::make_unique<CBaseValueMultitext>(10, 3, &tool);
    value->SetMask(0x000F);
    for (const char* text : {"Aus", "Hand", "Auto"})
        value->AddText(Formatted(text));
    return value;
}

const DialogCase kDialogs[] = {
    // Shell
    {"Benutzer anmelden (101)",
     [](ProgramDialogs& p, const Check& check) {
         CLoginDlg dialog(p.Frame());
         p.Shown(dialog, check);
     },
     {{102}, {103}, {IDCANCEL}, {kHelp}}},
    // "Neu eintragen" 123 and "Löschen" 210 wait for input or a chosen user.
    {"Benutzerverwaltung (117)", Command(cmd::ID_USER_ADMIN),
     {{302}, {216}, {217, 220, 222}, {233}, {204}, {205}, {IDOK}, {IDCANCEL}, {kHelp}}},
    {"Info (100)", Command(cmd::ID_APP_ABOUT), {{IDOK}}},
    // Without a tips file "&Nächster Tipp" 1002 is disabled.
    {"Tipps und Tricks (104)", Command(cmd::ID_HELP_TIPS), {{1001}, {IDOK}}},
    // The sheets: the page's controls, then OK, Abbrechen, Hilfe (9) and the tab bar (no id).
    {"Einstellungen für Anlagenkonfiguration (304)", Command(cmd::ID_PLANT_SETTINGS),
     {{1064}, {1065}, {1013}, {1074}, {1084}, {1099}, {1100}, {IDOK}, {IDCANCEL}, {9}, {0}}},
    {"Systemeinstellungen (305)", Command(cmd::ID_SYSTEM_SETTINGS),
     {{1062}, {1082}, {1083}, {1014}, {1074}, {1096}, {1015}, {IDOK}, {IDCANCEL}, {9}, {0}}},
    {"Kurzzeitspeicher (316)", Command(cmd::ID_SHORT_TERM_STORAGE),
     {{110}, {1132}, {1072}, {IDOK}, {IDCANCEL}, {9}, {0}}},
    {"Einstellungen, Trigger (318)", Button(cmd::ID_SHORT_TERM_STORAGE, 1072),
     {{32962}, {1134, 1135, 1136}, {1140}, {1137}, {1138}, {1141}, {1144}, {1142}, {1145}, {1014}, {1015}, {1016},
      {1038}, {IDOK}, {IDCANCEL}, {kHelp}}},
    // Services
    {"Alarmverwaltung (115)", Command(cmd::ID_ALARMS_ADMIN), {{215}, {122}, {118}, {547}, {IDOK}, {kHelp}}},
    {"Manuelle Eingabe in Fehlerliste (292)", Button(cmd::ID_ALARMS_ADMIN, 547), {{209}, {IDOK}, {IDCANCEL}, {kHelp}}},
    {"Aktuelle Alarme (293)", Command(cmd::ID_ALARMS_CURRENT), {{223}, {105}, {IDOK}}},
    // The grid has the focus and Tab leaves it; "&Zurücksetzen" stays disabled.
    {"Ereignisspeicher (313)", Command(cmd::ID_EVENT_MEMORY),
     {{206}, {32962}, {32963}, {1108}, {210}, {108}, {IDOK}, {kHelp}}},
    // "St&op" waits for a read.
    {"Parametrieren (134)", Command(cmd::ID_PARAMETERS),
     {{32962}, {1008}, {1034}, {1044}, {1059}, {1037}, {108}, {1014}, {IDOK}, {kHelp}}},
    // Without a file only these wait for the user.
    {"Standardwerte (298)", Command(cmd::ID_STD_VALUES), {{1036}, {1041}, {1040}, {1008}, {IDOK}, {kHelp}}},
    {"Sprachtexte (132)", Command(cmd::ID_LANGUAGE_TEXTS), {{1001}, {32962}, {1100}, {IDCANCEL}, {kHelp}}},
    // The demonstration device has no setpoints: edits 1013 and 1014 are hidden.
    {"Fernsteuerung (168)", Command(cmd::ID_REMOTE_CONTROL), {{1089}, {1088}, {1087}, {1012}, {IDOK}, {32962}, {kHelp}}},
    {"Datenaufzeichnung (103)", Command(cmd::ID_DATA_LOGGING),
     {{1111, 1112}, {32962}, {109}, {105}, {110}, {114}, {115}, {108}, {447}, {113}, {112}, {IDCANCEL}}},
    {"Datenaufzeichnung - Parameter (286)", Button(cmd::ID_DATA_LOGGING, 105),
     {{113}, {112}, {IDOK}, {IDCANCEL}}},
    {"Datenaufzeichnung - Skalierung (239)", Button(cmd::ID_DATA_LOGGING, 447),
     {{1019, 1023}, {290}, {1021, 1022}, {201}, {203}, {IDOK}, {IDCANCEL}}},
    {"Linieneigenschaften definieren (174)",
     [](ProgramDialogs& p, const Check& check) {
         CLineAttributes line;
         CLinePropertiesDlg dialog(p.Frame());
         dialog.SetLine(&line, 0);
         p.Shown(dialog, check);
     },
     {{1114}, {1115}, {1116}, {1118}, {1121}, {IDOK}, {IDCANCEL}}},
    // Value entry
    {"Zahl eingeben (156)", Entry<CNumberEntryDialog, CBaseValueUINT>(Number),
     {{1021}, {IDOK}, {IDCANCEL}, {kHelp}}},
    {"Zahl eingeben, verdeckt (310)", Entry<CNumberEntryDialog, CBaseValueUINT>(Number, true),
     {{1021}, {IDOK}, {IDCANCEL}, {kHelp}}},
    {"Text eingeben (294)",
     Entry<CTextEntryDialog, CBaseValueString>(
         [](CBaseTool& tool) { return std::make_unique<CBaseValueString>(10, 3, 8, 1, &tool); }),
     {{1021}, {IDOK}, {IDCANCEL}, {kHelp}}},
    {"Relais eingeben (303)",
     Entry<CRelaisInputDlg, CBaseValueRelais>(
         [](CBaseTool& tool) { return std::make_unique<CBaseValueRelais>(10, 3, &tool); }),
     {{1021}, {IDOK}, {IDCANCEL}, {kHelp}}},
    {"Schaltergruppe (154)",
     Entry<CSwitchGroupDialog, CBaseValueBitField>([](CBaseTool& tool) {
         auto value = std::make_unique<CBaseValueBitField>(10, 3, &tool);
         value->SetFormat(Formatted("JN"));
         return value;
     }),
     {{1013}, {1012}, {1011}, {1010}, {IDOK}, {IDCANCEL}, {kHelp}}},
    {"Ja/Nein eingeben (296)", Entry<CYesNoDialog, CBaseValueBit>(YesNo), {{100}, {IDOK}, {IDCANCEL}, {kHelp}}},
    {"Flags (311)", Entry<CFlagsDialog, CBaseValueFlags>(Flags), {{1106}, {IDOK}, {IDCANCEL}, {kHelp}}},
    {"Text eingeben, Liste (295)", Entry<CTextInputDlg, CBaseValueMultitext>(TextList),
     {{1021}, {IDOK}, {IDCANCEL}, {kHelp}}},
    {"Logik Manager (182)",
     Entry<CLogicManagerDlg, CBaseValueLogicMgr>(
         [](CBaseTool& tool) { return std::make_unique<CBaseValueLogicMgr>(10, 3, &tool); }),
     {{1149}, {1150}, {1151}, {1152}, {1153}, {1155}, {1157}, {1158}, {1159}, {1160}, {IDOK}, {IDCANCEL}, {kHelp}}},
    // Toolkit
    {"Verzeichnis auswählen (159)",
     [](ProgramDialogs& p, const Check& check) {
         CSelectDirDialog dialog(p.Frame());
         p.Shown(dialog, check);
     },
     {{1031}, {IDOK}, {IDCANCEL}, {kHelp}}},
    {"Protokoll (312)",
     [](ProgramDialogs& p, const Check& check) {
         CMessageListDialog dialog({QStringLiteral("Zeile 1"), QStringLiteral("Zeile 2")},
                                   CMessageListDialog::flagInfo | CMessageListDialog::flagSave,
                                   QStringLiteral("Protokoll"), [](const QString&) {}, p.Frame());
         p.Shown(dialog, check);
     },
     {{315}, {316}, {IDOK}, {319}}},
};

class DialogKeyboard : public ProgramDialogs, public ::testing::WithParamInterface<DialogCase> {};

// What a key or a click did to the dialog, in a few words for the report.
QString Outcome(ProgramDialogs& p, const QDialog& d, const PressWatch& watch, size_t boxesBefore)
{
    QStringList what;
    if (!watch.opened().isEmpty())
        what << QStringLiteral("opens ") + watch.opened().join(QStringLiteral(", "));
    const std::vector<RecordingMessageService::Box> shown = p.Boxes().boxes();
    for (size_t i = boxesBefore; i < shown.size(); ++i)
        what << QStringLiteral("says \"") + shown[i].text.left(50) + u'"';
    if (!p.help.requests().empty())
        what << QStringLiteral("asks for help");
    if (!d.isVisible())
        what << (d.result() == QDialog::Accepted ? QStringLiteral("closes with OK") : QStringLiteral("closes"));
    else if (what.isEmpty())
        what << QStringLiteral("stays open");
    return what.join(QStringLiteral("; "));
}

// Buttons that wait, in the program as in the walk, while what a press before started runs (a
// recording): the dialog lets them be pressed once it ends.
const std::map<std::string, QList<unsigned>> kWaitForWhatRuns = {
    {"Kurzzeitspeicher (316)", {1072}},
    {"Datenaufzeichnung (103)", {115}},
};

// What Enter on the button must do whatever the dialog: OK (1) closes with OK or says why it
// cannot, Cancel (2) closes without, "&Hilfe" (1070, a sheet's 9) asks for the help; anything
// else is the button's own.
void ExpectTheButtonsOwnOutcome(unsigned id, const QString& outcome, bool sheet, const char* dialog)
{
    const std::string where = std::string(dialog) + ": " + std::to_string(id) + " -> " + outcome.toStdString();
    if (id == IDCANCEL) {
        EXPECT_EQ(outcome, QStringLiteral("closes")) << where;
    }
    if (id == CBaseDialog::IDC_HELP_BUTTON || (sheet && id == CBasePropertySheet::ID_HELP_BUTTON)) {
        EXPECT_EQ(outcome, QStringLiteral("asks for help")) << where;
    }
}

// Closes the dialog as a user does who waits until it lets him (a read it runs ends first).
void CloseWhenItLets(QDialog& d)
{
    EXPECT_TRUE(WaitUntil([&] {
        if (d.isVisible())
            d.reject();
        return !d.isVisible();
    })) << d.windowTitle().toStdString();
}

// Enter on each push button Tab reaches presses that button and no other, on every page of a
// sheet; the dialog opens again whenever a press closed it. Enter on the first edit Tab reaches
// and a click on OK are reported beside them.
void EnterOnEachButton(ProgramDialogs& p, const DialogCase& c)
{
    struct Target {
        unsigned id;
        QString text;
    };
    QStringList done;
    QString firstEdit;
    int pages = 1;
    bool isSheet = false;
    // What Enter on each button did, by its id.
    std::map<unsigned, QString> byEnter;
    for (int page = 0; page < pages; ++page) {
        QList<Target> targets;
        bool walked = false;
        qsizetype next = 0;
        unsigned reopenedFor = 0;
        for (int opens = 0; (!walked || next < targets.size()) && opens < 24; ++opens) {
            c.open(p, [&](QDialog& d) {
                ASSERT_TRUE(WaitUntil([&] { return d.isActiveWindow() && d.focusWidget(); }));
                if (auto* sheet = qobject_cast<CBasePropertySheet*>(&d)) {
                    pages = sheet->GetPageCount();
                    isSheet = true;
                }
                ASSERT_TRUE(ShowPage(d, page));
                if (!walked) {
                    walked = true;
                    for (QWidget* w : TabWalk(&d)) {
                        // The owner-drawn buttons leave Enter to the dialog.
                        auto* b = qobject_cast<QPushButton*>(w);
                        if (DialogKeys::LeavesEnterToDialog(w))
                            b = nullptr;
                        if (b && !done.contains(DescribeButton(b))) {
                            done << DescribeButton(b);
                            targets << Target{DialogControls::ControlId(b), b->text()};
                        }
                        const QLineEdit* field = TextFieldOf(w);
                        if (firstEdit.isEmpty() && field && !field->isReadOnly())
                            firstEdit = Describe(w);
                    }
                }
                while (next < targets.size() && d.isVisible()) {
                    const Target t = targets[next++];
                    QPushButton* target = nullptr;
                    for (QPushButton* b : d.findChildren<QPushButton*>())
                        if (b->isVisible() && DialogControls::ControlId(b) == t.id && b->text() == t.text)
                            target = b;
                    ASSERT_NE(target, nullptr) << t.text.toStdString();
                    const QString name = DescribeButton(target);
                    // A press before may have disabled it (a read that runs, a recording started):
                    // the dialog opens again for it.
                    if (!target->isEnabled()) {
                        if (t.id != reopenedFor) {
                            reopenedFor = t.id;
                            --next;
                            break;
                        }
                        // What a press before started still runs (a recording): the button
                        // waits for it, in the program as here.
                        const auto waits = kWaitForWhatRuns.find(c.name);
                        EXPECT_TRUE(waits != kWaitForWhatRuns.end() && waits->second.contains(t.id))
                            << c.name << ": " << name.toStdString() << " stays disabled";
                        std::cout << "[ enter    ] " << c.name << ": " << name.toStdString()
                                  << " -> disabled while what a press before started runs" << std::endl;
                        continue;
                    }
                    for (int i = 0; i < 60 && d.focusWidget() != target; ++i)
                        PressKey(&d, Qt::Key_Tab);
                    EXPECT_EQ(d.focusWidget(), target) << "Tab does not reach " << name.toStdString();
                    if (d.focusWidget() != target)
                        continue;
                    const size_t before = p.Boxes().boxes().size();
                    p.help.clear();
                    PressWatch watch(d);
                    PressEnter(&d);
                    EXPECT_EQ(watch.buttons(), QList<const QAbstractButton*>{target})
                        << "Enter on " << name.toStdString() << " presses "
                        << watch.pressed().join(QStringLiteral(", ")).toStdString();
                    const QString outcome = Outcome(p, d, watch, before);
                    ExpectTheButtonsOwnOutcome(t.id, outcome, isSheet, c.name);
                    byEnter[t.id] = outcome;
                    std::cout << "[ enter    ] " << c.name << ": " << name.toStdString() << " -> "
                              << outcome.toStdString() << std::endl;
                }
                CloseWhenItLets(d);
            });
        }
        EXPECT_EQ(next, targets.size()) << "page " << page;
    }

    // Enter on the first edit Tab reaches presses the dialog's default button, or the button of
    // the entry typed there (EnterButton), or nothing while that button waits for input.
    c.open(p, [&](QDialog& d) {
        ASSERT_TRUE(WaitUntil([&] { return d.isActiveWindow() && d.focusWidget(); }));
        for (int i = 0; i < 60 && !firstEdit.isEmpty() && Describe(d.focusWidget()) != firstEdit; ++i)
            PressKey(&d, Qt::Key_Tab);
        if (firstEdit.isEmpty())
            return;
        ASSERT_EQ(Describe(d.focusWidget()), firstEdit) << "Tab does not come back to " << firstEdit.toStdString();
        const size_t before = p.Boxes().boxes().size();
        p.help.clear();
        QList<QPushButton*> defaults;
        bool entryFields = false;
        for (QPushButton* b : d.findChildren<QPushButton*>()) {
            if (b->isDefault() && b->isEnabled() && b->isVisible())
                defaults << b;
            entryFields = entryFields || b->findChild<EnterButton*>();
        }
        PressWatch watch(d);
        PressEnter(&d);
        const QString pressed = watch.pressed().join(QStringLiteral(", "));
        EXPECT_LE(watch.buttons().size(), 1) << c.name << ": Enter on " << firstEdit.toStdString() << " presses "
                                             << pressed.toStdString();
        if (!watch.buttons().isEmpty()) {
            const QAbstractButton* b = watch.buttons().first();
            EXPECT_TRUE(defaults.contains(b) || b->findChild<EnterButton*>())
                << c.name << ": Enter on " << firstEdit.toStdString() << " presses " << pressed.toStdString();
        } else {
            EXPECT_TRUE(defaults.isEmpty() || entryFields)
                << c.name << ": Enter on " << firstEdit.toStdString() << " presses nothing";
        }
        std::cout << "[ edit     ] " << c.name << ": Enter on " << firstEdit.toStdString() << " -> presses "
                  << (pressed.isEmpty() ? QStringLiteral("nothing") : pressed).toStdString() << "; "
                  << Outcome(p, d, watch, before).toStdString() << std::endl;
        CloseWhenItLets(d);
    });
    c.open(p, [&](QDialog& d) {
        ASSERT_TRUE(WaitUntil([&] { return d.isActiveWindow() && d.focusWidget(); }));
        auto* ok = qobject_cast<QPushButton*>(FindControl(d, IDOK));
        if (!ok || !ok->isEnabled())
            return;
        const size_t before = p.Boxes().boxes().size();
        p.help.clear();
        PressWatch watch(d);
        ok->setFocus(Qt::MouseFocusReason);
        ok->click();
        // A click on OK does what Enter on it did.
        const QString outcome = Outcome(p, d, watch, before);
        ASSERT_TRUE(byEnter.count(IDOK)) << c.name << ": Enter never reached OK";
        EXPECT_EQ(outcome, byEnter[IDOK]) << c.name;
        std::cout << "[ click OK ] " << c.name << ": " << outcome.toStdString() << std::endl;
        CloseWhenItLets(d);
    });
}

// Each dialog opens once for the focus and Tab walk, then "&Hilfe"; then as often as Enter on
// its buttons closes it.
TEST_P(DialogKeyboard, FocusTabHelpAndEnter)
{
    const DialogCase& c = GetParam();
    QStringList walked;
    QList<unsigned> ids;
    bool focused = false;
    bool cameRound = false;
    QStringList kept;
    bool hasHelp = false;
    unsigned helpId = 0;
    std::vector<RecordingHelpService::Request> asked;
    size_t shownBoxes = 0;
    size_t failedBoxes = 0;
    QStringList shared;
    QChar unclaimed;
    bool altKeyIgnored = false;
    size_t altBeeps = 0;
    // F1 on the focused control: the topics asked for and the topics "&Hilfe" shows, by page.
    QStringList f1Asked;
    QStringList f1Expected;
    const auto pressF1 = [&](QDialog& d, unsigned expected) {
        help.clear();
        PressKey(&d, Qt::Key_F1);
        QStringList asked;
        for (const RecordingHelpService::Request& r : help.requests())
            asked << QString::number(r.contextId - ApplicationHelp::HID_BASE_RESOURCE);
        f1Asked << asked.join(u'+');
        f1Expected << (expected ? QString::number(expected) : QString());
        EXPECT_TRUE(d.isVisible());
    };
    c.open(*this, [&](QDialog& d) {
        // Keys reach the dialog once it is the active window.
        EXPECT_TRUE(WaitUntil([&] { return d.isActiveWindow(); }));
        QWidget* first = d.focusWidget();
        focused = first != nullptr;
        const QList<QWidget*> stops = TabWalk(&d);
        cameRound = first && d.focusWidget() == first;
        for (qsizetype i = 0; i < stops.size(); ++i) {
            walked << Describe(stops[i]);
            ids << DialogControls::ControlId(stops[i]);
            if (i > 0 && stops[i] == stops[i - 1])
                kept << Describe(stops[i]);
        }

        // An Alt key that no control claims beeps and changes nothing: not the focus, not the
        // text of the focused edit.
        unclaimed = UnclaimedAltLetter(d);
        if (!unclaimed.isNull()) {
            boxes.clear();
            QWidget* focus = d.focusWidget();
            const QLineEdit* field = TextFieldOf(focus);
            const QString text = field ? field->text() : QString();
            PressKey(&d, unclaimed.unicode(), Qt::AltModifier, unclaimed.toLower());
            altKeyIgnored = d.isVisible() && d.focusWidget() == focus && (!field || field->text() == text);
            altBeeps = boxes.beeps().size();
        }
        // No two shown controls share a key, on any page of a sheet. F1 asks for the topic of
        // the dialog, or of the page on top.
        if (auto* sheet = qobject_cast<CBasePropertySheet*>(&d)) {
            for (int page = 0; page < sheet->GetPageCount(); ++page) {
                EXPECT_TRUE(sheet->SetActivePage(page));
                for (const QString& keys : AddedSharedAltKeys(d))
                    shared << sheet->GetPage(page)->windowTitle() + QStringLiteral(": ") + keys;
                pressF1(d, sheet->GetPage(page)->GetTemplateId());
            }
        } else {
            shared = AddedSharedAltKeys(d);
            const auto* dialog = qobject_cast<CBaseDialog*>(&d);
            ASSERT_NE(dialog, nullptr) << "no dialog of the program's base";
            pressF1(d, dialog->GetHelpId());
        }

        // One click on "&Hilfe" asks for the dialog's topic once; without the help file the
        // failure is said once.
        auto* button = qobject_cast<QAbstractButton*>(FindControl(d, kHelp));
        auto* base = qobject_cast<CBaseDialog*>(&d);
        if (!button || !base)
            return;
        hasHelp = true;
        helpId = base->GetHelpId();
        help.clear();
        boxes.clear();
        button->click();
        asked = help.requests();
        shownBoxes = boxes.boxes().size();
        help.setResult(false);
        button->click();
        failedBoxes = boxes.boxes().size();
        help.setResult(true);
    });
    std::cout << "[ focus    ] " << c.name << ": " << walked.join(QStringLiteral(" > ")).toStdString() << "\n";
    if (hasHelp) {
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].contextId, ApplicationHelp::HID_BASE_RESOURCE + helpId);
        EXPECT_EQ(shownBoxes, 0u);
        EXPECT_EQ(failedBoxes, 1u);
    }

    EXPECT_EQ(f1Asked, f1Expected) << "F1";
    EXPECT_FALSE(f1Asked.isEmpty());
    EXPECT_TRUE(shared.isEmpty()) << shared.join(QStringLiteral("; ")).toStdString();
    ASSERT_FALSE(unclaimed.isNull()) << "every Alt key is claimed";
    EXPECT_TRUE(altKeyIgnored) << "Alt+" << unclaimed.toLatin1();
    EXPECT_EQ(altBeeps, 1u) << "Alt+" << unclaimed.toLatin1();

    ASSERT_TRUE(focused) << "no control has the focus";
    EXPECT_TRUE(kept.isEmpty()) << "Tab stays on " << kept.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(cameRound) << "Tab does not come round to the first control";
    ASSERT_EQ(ids.size(), c.order.size()) << walked.join(QStringLiteral(" > ")).toStdString();
    for (qsizetype i = 0; i < ids.size(); ++i)
        EXPECT_TRUE(c.order[i].contains(ids[i])) << "stop " << i << ": " << walked[i].toStdString();

    EnterOnEachButton(*this, c);
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, DialogKeyboard, ::testing::ValuesIn(kDialogs),
                         [](const ::testing::TestParamInfo<DialogCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9'))
                                     name += *p;
                             return name;
                         });


// An edit the focus comes to, when its dialog opens, by Tab or by a page switch, has its whole text
// selected: what is typed replaces the value, and Enter takes it.
struct TypingCase {
    const char* name;
    Open open;
    // Pressed after the dialog opened, to bring the focus to the edit.
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
    unsigned control;
    const char* typed;
    std::function<QString(ProgramDialogs&)> stored;
    const char* expected;
};

int DataLogging(bool rate)
{
    int seconds = 0;
    int span = 0;
    GetDataLoggingSettings(&seconds, &span);
    return rate ? seconds : span;
}

const TypingCase kTyping[] = {
    {"Datenaufzeichnung - Parameter (286), opening", Button(cmd::ID_DATA_LOGGING, 105), {}, 113, "5",
     [](ProgramDialogs&) { return QString::number(DataLogging(true)); }, "5"},
    {"Datenaufzeichnung - Parameter (286), Tab", Button(cmd::ID_DATA_LOGGING, 105), {{Qt::Key_Tab, Qt::NoModifier}},
     112, "7", [](ProgramDialogs&) { return QString::number(DataLogging(false)); }, "420"},
    {"Serviceeinstellungen (306), Ctrl+Tab", Command(cmd::ID_PLANT_SETTINGS), {{Qt::Key_Tab, Qt::ControlModifier}},
     1093, "2000",
     [](ProgramDialogs&) {
         return GetAppSettings()->GetIniString(QStringLiteral("DataBufferSize"), QString(), QStringLiteral("Config"));
     },
     "2000"},
    {"Serviceeinstellungen (306), Ctrl+PgDn, Tab", Command(cmd::ID_PLANT_SETTINGS),
     {{Qt::Key_PageDown, Qt::ControlModifier}, {Qt::Key_Tab, Qt::NoModifier}}, 1013, "950",
     [](ProgramDialogs&) {
         return GetAppSettings()->GetIniString(QStringLiteral("VisValuesStartID"), QString(), QStringLiteral("Config"));
     },
     "950"},
};

TEST_F(ProgramDialogs, TypingReplacesTheValueTheFocusComesTo)
{
    for (const TypingCase& c : kTyping) {
        SCOPED_TRACE(c.name);
        unsigned focused = 0;
        bool selected = false;
        QString shown;
        bool closed = false;
        c.open(*this, [&](QDialog& d) {
            ASSERT_TRUE(WaitUntil([&] { return d.isActiveWindow() && d.focusWidget(); }));
            for (const auto& [key, modifiers] : c.keys)
                PressKey(&d, key, modifiers);
            focused = ControlOf(d.focusWidget());
            selected = WholeTextSelected(d.focusWidget());
            if (const QLineEdit* field = TextFieldOf(d.focusWidget()))
                shown = field->text();
            TypeText(&d, QString::fromLatin1(c.typed));
            PressEnter(&d);
            closed = !d.isVisible();
        });
        EXPECT_EQ(focused, c.control);
        EXPECT_TRUE(selected) << shown.toStdString();
        EXPECT_TRUE(closed);
        EXPECT_EQ(c.stored(*this), QString::fromLatin1(c.expected));
    }
}

// The page keys of a sheet work from every control: a combo box, a list and the tab bar would
// take them for themselves. Forward and back are told apart on a sheet of three pages.
TEST_F(ProgramDialogs, SheetsChangeThePageWithTheKeysFromAnyControl)
{
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        int step;
    };
    const Key keys[] = {{Qt::Key_Tab, Qt::ControlModifier, 1},
                        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
                        {Qt::Key_PageDown, Qt::ControlModifier, 1},
                        {Qt::Key_PageUp, Qt::ControlModifier, -1}};
    struct From {
        int page;
        unsigned control; // 0: the tab bar
    };
    const auto fromEach = [&](QDialog& d, std::initializer_list<From> starts) {
        auto* sheet = qobject_cast<CBasePropertySheet*>(&d);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return d.isActiveWindow(); }));
        const int pages = sheet->GetPageCount();
        for (const From& from : starts) {
            for (const Key& k : keys) {
                SCOPED_TRACE(testing::Message() << d.windowTitle().toStdString() << ", page " << from.page
                                                << ", control " << from.control << ", key " << k.key);
                ASSERT_TRUE(sheet->SetActivePage(from.page));
                QWidget* start = from.control ? FindControl(d, from.control) : d.findChild<QTabBar*>();
                ASSERT_NE(start, nullptr);
                start->setFocus(Qt::OtherFocusReason);
                ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == start; }));
                PressKey(&d, k.key, k.modifiers);
                EXPECT_EQ(sheet->GetActiveIndex(), (from.page + k.step + pages) % pages);
                EXPECT_TRUE(d.isVisible());
            }
        }
    };

    CBasePropertySheet three(QStringLiteral("Drei Seiten"));
    three.AddPage(new CSystemSettingsUserPage(*GetAppSettings()));
    three.AddPage(new CCfgSettingsServicePage(*GetAppSettings()));
    three.AddPage(new CSystemSettingsPathsPage(*GetAppSettings()));
    Shown(three, [&](QDialog& d) {
        fromEach(d, {{0, 1062}, {0, 0}, {1, 1093}, {1, 0}, {2, 1030}, {2, 0}});
    });
    ByCommand(cmd::ID_SYSTEM_SETTINGS, [&](QDialog& d) { fromEach(d, {{0, 1062}, {1, 1030}, {0, 0}}); });
    ByCommand(cmd::ID_PLANT_SETTINGS, [&](QDialog& d) { fromEach(d, {{0, 1099}, {1, 1045}, {0, 1064}}); });
}

// The paths page acts on the highlighted entry only: a Ctrl+click takes the highlight away, and
// then "Löschen" deletes nothing and "Setzen" appends. Enter in the fields sets, as "Setzen" does,
// and keeps the sheet open.
TEST_F(ProgramDialogs, PathsActOnTheHighlightedEntryOnly)
{
    struct Case {
        const char* name;
        Qt::KeyboardModifiers second;
        bool highlighted;
        QStringList left;
    };
    const Case cases[] = {
        {"click, click", Qt::NoModifier, true, {QStringLiteral("B_PATH"), QStringLiteral("C_PATH")}},
        {"click, Ctrl+click", Qt::ControlModifier, false,
         {QStringLiteral("A_PATH"), QStringLiteral("B_PATH"), QStringLiteral("C_PATH")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        for (const char* name : {"A_PATH", "B_PATH"})
            RegistryFolder::set(RegLayer::User, kProductKey + QStringLiteral("\\Environment"),
                                RegValue::fromString(QLatin1String(name), QStringLiteral("/") + QLatin1String(name)));
        bool highlighted = false;
        QStringList names;
        bool open = false;
        ByCommand(cmd::ID_SYSTEM_SETTINGS, [&](QDialog& d) {
            ASSERT_TRUE(WaitUntil([&] { return d.isActiveWindow(); }));
            PressKey(&d, Qt::Key_PageDown, Qt::ControlModifier);
            auto* list = qobject_cast<QTreeWidget*>(FindControl(d, 1030));
            ASSERT_NE(list, nullptr);
            const QList<QTreeWidgetItem*> found = list->findItems(QStringLiteral("A_PATH"), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            const QPoint first = list->visualItemRect(found.first()).center();
            ClickAt(list->viewport(), first);
            ClickAt(list->viewport(), first, c.second);
            highlighted = found.first()->isSelected();
            qobject_cast<QAbstractButton*>(FindControl(d, 210))->click();
            QWidget* name = FindControl(d, 233);
            name->setFocus(Qt::TabFocusReason);
            TypeText(&d, QStringLiteral("C_PATH"));
            PressEnter(&d);
            open = d.isVisible();
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                if (list->topLevelItem(i)->text(0).endsWith(QStringLiteral("_PATH")))
                    names << list->topLevelItem(i)->text(0);
            }
        });
        EXPECT_EQ(highlighted, c.highlighted);
        EXPECT_TRUE(open);
        EXPECT_EQ(names, c.left);
        EXPECT_TRUE(boxes.boxes().empty());
    }
}

// Enter in the paths page's fields takes what was typed there: two entries typed in a row are two
// entries, and an entry chosen in the list and changed is that entry changed. After each the
// fields are empty for the next one.
TEST_F(ProgramDialogs, PathsEnterTakesEachEntryTyped)
{
    struct Step {
        const char* choose; // the entry clicked in the list first, or nullptr
        const char* name;   // typed over the name, or nullptr to leave it
        const char* path;
        QStringList left;
    };
    const Step steps[] = {
        {nullptr, "aaa", "/a", {QStringLiteral("AAA=/a")}},
        {nullptr, "bbb", "/b", {QStringLiteral("AAA=/a"), QStringLiteral("BBB=/b")}},
        {"AAA", nullptr, "/c", {QStringLiteral("AAA=/c"), QStringLiteral("BBB=/b")}},
        {"BBB", "ccc", "/d", {QStringLiteral("AAA=/c"), QStringLiteral("CCC=/d")}},
        {nullptr, "ddd", "/e", {QStringLiteral("AAA=/c"), QStringLiteral("CCC=/d"), QStringLiteral("DDD=/e")}},
    };
    boxes.clear();
    ByCommand(cmd::ID_SYSTEM_SETTINGS, [&](QDialog& d) {
        ASSERT_TRUE(WaitUntil([&] { return d.isActiveWindow(); }));
        PressKey(&d, Qt::Key_PageDown, Qt::ControlModifier);
        auto* list = qobject_cast<QTreeWidget*>(FindControl(d, 1030));
        ASSERT_NE(list, nullptr);
        auto* name = qobject_cast<QLineEdit*>(FindControl(d, 233));
        auto* path = qobject_cast<QLineEdit*>(FindControl(d, 1014));
        ASSERT_TRUE(name && path);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.path);
            if (step.choose) {
                const QList<QTreeWidgetItem*> found = list->findItems(QLatin1String(step.choose), Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1);
                // A click takes the focus to the list first.
                list->setFocus(Qt::MouseFocusReason);
                ClickAt(list->viewport(), list->visualItemRect(found.first()).center());
            }
            if (step.name) {
                name->setFocus(Qt::TabFocusReason);
                TypeText(&d, QLatin1String(step.name));
            }
            path->setFocus(Qt::TabFocusReason);
            TypeText(&d, QLatin1String(step.path));
            PressEnter(&d);
            ASSERT_TRUE(d.isVisible());
            QStringList left;
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                if (!list->topLevelItem(i)->text(0).endsWith(QStringLiteral("_PATH")))
                    left << list->topLevelItem(i)->text(0) + u'=' + list->topLevelItem(i)->text(1);
            }
            EXPECT_EQ(left, step.left);
            EXPECT_TRUE(name->text().isEmpty());
            EXPECT_TRUE(path->text().isEmpty());
            EXPECT_TRUE(list->selectedItems().isEmpty());
        }
    });
    EXPECT_TRUE(boxes.boxes().empty());
}

// The user administration acts on the highlighted user only; Enter in the new user's fields
// enters the user, as "Neu eintragen" does, and keeps the dialog open.
TEST_F(ProgramDialogs, UserAdministrationActsOnTheHighlightedUserOnly)
{
    struct Case {
        const char* name;
        Qt::KeyboardModifiers second;
        bool deleted;
    };
    const Case cases[] = {{"click, click", Qt::NoModifier, true}, {"click, Ctrl+click", Qt::ControlModifier, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        bool open = false;
        bool entered = false;
        bool present = true;
        ByCommand(cmd::ID_USER_ADMIN, [&](QDialog& d) {
            ASSERT_TRUE(WaitUntil([&] { return d.isActiveWindow(); }));
            auto* list = qobject_cast<QListWidget*>(FindControl(d, 302));
            ASSERT_NE(list, nullptr);
            FindControl(d, 233)->setFocus(Qt::TabFocusReason);
            TypeText(&d, QStringLiteral("PRUEFER"));
            for (unsigned field : {204u, 205u}) {
                FindControl(d, field)->setFocus(Qt::TabFocusReason);
                TypeText(&d, QStringLiteral("ABC"));
            }
            PressEnter(&d);
            open = d.isVisible();
            const QList<QListWidgetItem*> found = list->findItems(QStringLiteral("PRUEFER"), Qt::MatchExactly);
            entered = found.size() == 1;
            ASSERT_TRUE(entered);
            const QPoint at = list->visualItemRect(found.first()).center();
            ClickAt(list->viewport(), at);
            ClickAt(list->viewport(), at, c.second);
            auto* remove = qobject_cast<QAbstractButton*>(FindControl(d, 210));
            if (remove->isEnabled()) {
                boxes.queueAnswer(IDYES);
                remove->click();
            }
            present = !list->findItems(QStringLiteral("PRUEFER"), Qt::MatchExactly).isEmpty();
        });
        EXPECT_TRUE(open);
        EXPECT_TRUE(entered);
        EXPECT_EQ(present, !c.deleted);
    }
}

// Enter on a button that Tab reached after typing presses that button, not the dialog's default:
// "Neu" takes the entry typed, "Neu eintragen" the user, "Einstellungen..." opens the driver's
// own settings, and "Abbrechen" drops the time typed.
TEST_F(ProgramDialogs, EnterOnAButtonReachedAfterTypingPressesIt)
{
    CBaseValueLogicMgr logic(10, 3, &tool);
    logic.SetNameText(QStringLiteral("Logik 1"));
    logic.SetLabel(CBaseValueLogicMgr::TimePicture, Formatted("000.0"));
    logic.SetWord(25, 0, 0xFFFF);
    logic.SetValid(1);
    const auto listed = [](unsigned list, const char* text) {
        return [list, text](QDialog& d) {
            bool found = false;
            if (auto* items = qobject_cast<QListWidget*>(FindControl(d, list)))
                found = !items->findItems(QLatin1String(text), Qt::MatchExactly).isEmpty();
            else if (auto* tree = qobject_cast<QTreeWidget*>(FindControl(d, list)))
                found = !tree->findItems(QLatin1String(text), Qt::MatchExactly).isEmpty();
            return found;
        };
    };
    struct Case {
        const char* name;
        Open open;
        int page;
        std::vector<std::pair<unsigned, const char*>> typed;
        unsigned button;
        // Whether the dialog shows what the button did; nullptr when the button closes it.
        std::function<bool(QDialog&)> shows;
        QString opens;
    };
    const Case cases[] = {
        {"Pfade, Neu", Command(cmd::ID_SYSTEM_SETTINGS), 1, {{233, "neu_path"}, {1014, "/neu"}}, 123,
         listed(1030, "NEU_PATH"), {}},
        {"Benutzerverwaltung, Neu eintragen", Command(cmd::ID_USER_ADMIN), 0,
         {{233, "PRUEFER"}, {204, "ABC"}, {205, "ABC"}}, 123, listed(302, "PRUEFER"), {}},
        {"Anlagenkonfiguration, Einstellungen...", Command(cmd::ID_PLANT_SETTINGS), 0, {}, 1072,
         [](QDialog&) { return true; }, QStringLiteral("\"Einstellungen - Demoversion\"")},
        {"Logik Manager, Abbrechen",
         [&logic](ProgramDialogs& p, const Check& check) {
             CLogicManagerDlg dialog(logic, p.Frame());
             p.Shown(dialog, check);
         },
         0, {{1149, "3"}}, IDCANCEL, nullptr, {}},
    };
    // The driver's settings wait while it is connected.
    ASSERT_EQ(com->Disconnect(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        QList<const QAbstractButton*> pressed;
        const QAbstractButton* button = nullptr;
        QStringList opened;
        bool open = false;
        bool shown = false;
        c.open(*this, [&](QDialog& d) {
            ASSERT_TRUE(WaitUntil([&] { return d.isActiveWindow() && d.focusWidget(); }));
            ASSERT_TRUE(ShowPage(d, c.page));
            for (const auto& [field, text] : c.typed) {
                QWidget* control = FindControl(d, field);
                ASSERT_NE(control, nullptr) << field;
                control->setFocus(Qt::TabFocusReason);
                TypeText(&d, QLatin1String(text));
            }
            button = qobject_cast<QAbstractButton*>(FindControl(d, c.button));
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(button->isEnabled());
            for (int i = 0; i < 60 && d.focusWidget() != button; ++i)
                PressKey(&d, Qt::Key_Tab);
            ASSERT_EQ(d.focusWidget(), button);
            PressWatch watch(d);
            PressEnter(&d);
            pressed = watch.buttons();
            opened = watch.opened();
            open = d.isVisible();
            shown = open && c.shows && c.shows(d);
        });
        EXPECT_EQ(pressed, QList<const QAbstractButton*>{button});
        EXPECT_EQ(open, c.shows != nullptr);
        EXPECT_EQ(shown, c.shows != nullptr);
        EXPECT_EQ(opened, c.opens.isEmpty() ? QStringList() : QStringList{c.opens});
        EXPECT_TRUE(boxes.boxes().empty());
    }
    EXPECT_EQ(logic.GetBlockWord(0), 25);
}

// "Setzen" with no entry chosen appends the entry typed and leaves none chosen, so that a second
// "Setzen" appends a second entry; on an entry the user chose it changes that entry, and again at
// the next "Setzen". Alike by a click (which keeps the fields), by Enter on the button reached by
// Tab and (for appending, which empties the fields) by Enter in the fields.
TEST_F(ProgramDialogs, PathsSetByClickKeepsTheFields)
{
    enum How { Click, EnterOnTheButton, EnterInTheField };
    struct Case {
        How how;
        const char* choose; // the entry clicked before the first "Setzen", or nullptr
        QStringList entries;
        QString chosen; // the entry chosen afterwards; empty for none
    };
    const QString a = QStringLiteral("A_PATH=/A_PATH");
    const QString b = QStringLiteral("B_PATH=/B_PATH");
    const Case cases[] = {
        {Click, nullptr, {a, b, QStringLiteral("GGG=/g"), QStringLiteral("HHH=/h")}, {}},
        {EnterOnTheButton, nullptr, {a, b, QStringLiteral("GGG=/g"), QStringLiteral("HHH=/h")}, {}},
        {EnterInTheField, nullptr, {a, b, QStringLiteral("GGG=/g"), QStringLiteral("HHH=/h")}, {}},
        {Click, "A_PATH", {QStringLiteral("HHH=/h"), b}, QStringLiteral("HHH")},
        {EnterOnTheButton, "A_PATH", {QStringLiteral("HHH=/h"), b}, QStringLiteral("HHH")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "how " << c.how << ", chosen " << (c.choose ? c.choose : "none"));
        boxes.clear();
        for (const char* name : {"A_PATH", "B_PATH"})
            RegistryFolder::set(RegLayer::User, kProductKey + QStringLiteral("\\Environment"),
                                RegValue::fromString(QLatin1String(name), QStringLiteral("/") + QLatin1String(name)));
        QStringList entries;
        QStringList chosen;
        ByCommand(cmd::ID_SYSTEM_SETTINGS, [&](QDialog& d) {
            ASSERT_TRUE(WaitUntil([&] { return d.isActiveWindow(); }));
            ASSERT_TRUE(ShowPage(d, 1));
            auto* list = qobject_cast<QTreeWidget*>(FindControl(d, 1030));
            auto* name = qobject_cast<QLineEdit*>(FindControl(d, 233));
            auto* path = qobject_cast<QLineEdit*>(FindControl(d, 1014));
            auto* set = qobject_cast<QAbstractButton*>(FindControl(d, 1012));
            ASSERT_TRUE(list && name && path && set);
            if (c.choose) {
                const QList<QTreeWidgetItem*> found = list->findItems(QLatin1String(c.choose), Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1);
                ClickAt(list->viewport(), list->visualItemRect(found.first()).center());
                ASSERT_TRUE(found.first()->isSelected());
            }
            for (const auto& [typedName, typedPath] : {std::pair{"ggg", "/g"}, std::pair{"hhh", "/h"}}) {
                SCOPED_TRACE(typedName);
                name->setFocus(Qt::TabFocusReason);
                TypeText(&d, QLatin1String(typedName));
                path->setFocus(Qt::TabFocusReason);
                TypeText(&d, QLatin1String(typedPath));
                ASSERT_EQ(name->text(), QLatin1String(typedName));
                ASSERT_EQ(path->text(), QLatin1String(typedPath));
                if (c.how == Click) {
                    set->setFocus(Qt::MouseFocusReason);
                    set->click();
                } else if (c.how == EnterOnTheButton) {
                    for (int i = 0; i < 20 && d.focusWidget() != set; ++i)
                        PressKey(&d, Qt::Key_Tab);
                    ASSERT_EQ(d.focusWidget(), set);
                    PressEnter(&d);
                } else {
                    PressEnter(&d);
                }
                ASSERT_TRUE(d.isVisible());
                // A click keeps the fields; Enter in them empties them for the next entry.
                EXPECT_EQ(name->text(), c.how == EnterInTheField ? QString() : QLatin1String(typedName));
                EXPECT_EQ(path->text(), c.how == EnterInTheField ? QString() : QLatin1String(typedPath));
            }
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                entries << list->topLevelItem(i)->text(0) + u'=' + list->topLevelItem(i)->text(1);
            for (const QTreeWidgetItem* item : list->selectedItems())
                chosen << item->text(0);
        });
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(chosen, c.chosen.isEmpty() ? QStringList() : QStringList{c.chosen});
        EXPECT_TRUE(boxes.boxes().empty());
    }
}

// The file dialogs take the program's dialog keys: an Alt key that no control claims beeps and
// types nothing into the name; Enter on a focused button presses it.
TEST_F(ProgramDialogs, FileDialogsTypeNoUnclaimedAltKey)
{
    struct Case {
        const char* name;
        Open open;
    };
    const Case cases[] = {
        {"Datei, Öffnen", Command(cmd::ID_FILE_OPEN)},
        {"Datenaufzeichnung, Laden", Button(cmd::ID_DATA_LOGGING, 114)},
        {"Sprachtexte, Sprachdatei laden", Button(cmd::ID_LANGUAGE_TEXTS, 1001)},
        {"Protokoll, Speichern",
         [](ProgramDialogs& p, const Check& check) {
             p.Shown(*std::make_unique<CMessageListDialog>(
                         QStringList{QStringLiteral("Zeile 1")}, CMessageListDialog::flagInfo | CMessageListDialog::flagSave,
                         QStringLiteral("Protokoll"), [](const QString&) {}, p.Frame()),
                     [&](QDialog& d) {
                         OnModal<QFileDialog> modal([&](QFileDialog& files) { check(files); });
                         qobject_cast<QAbstractButton*>(FindControl(d, 319))->click();
                         EXPECT_TRUE(modal.ran());
                     });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        QString typed;
        bool file = false;
        bool cancelled = false;
        c.open(*this, [&](QDialog& d) {
            file = qobject_cast<QFileDialog*>(&d) != nullptr;
            ASSERT_TRUE(WaitUntil([&] { return d.isActiveWindow(); }));
            auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setFocus(Qt::TabFocusReason);
            TypeText(&d, QStringLiteral("abc"));
            for (const char letter : {'X', 'Q'}) {
                ASSERT_FALSE(AltKeyOwners(d).count(QStringLiteral("Alt+") + QLatin1Char(letter)));
                PressKey(&d, letter, Qt::AltModifier, QString(QLatin1Char(letter)).toLower());
            }
            typed = name->text();
            auto* buttons = d.findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            QAbstractButton* cancel = buttons->button(QDialogButtonBox::Cancel);
            ASSERT_NE(cancel, nullptr);
            for (int i = 0; i < 30 && d.focusWidget() != cancel; ++i)
                PressKey(&d, Qt::Key_Tab);
            ASSERT_EQ(d.focusWidget(), cancel);
            PressEnter(&d);
            cancelled = !d.isVisible() && d.result() == QDialog::Rejected;
        });
        EXPECT_TRUE(file);
        EXPECT_EQ(typed, QStringLiteral("abc"));
        EXPECT_EQ(boxes.beeps().size(), 2u);
        EXPECT_TRUE(cancelled);
    }
}

// The demonstration's control bits can be switched: a switch shows its bit as one of two
// characters, Enter on it turns it to the other, and OK keeps what the switches show.
TEST_F(ProgramDialogs, TheDemonstrationsControlBitsSwitch)
{
    ASSERT_GT(deviceCount(), 0);
    auto* bits = dynamic_cast<CBaseValueBitField*>(doc->GetPlant()->GetTools().GetTool(0)->GetParameters().FindById(126));
    ASSERT_NE(bits, nullptr);
    boxes.clear();
    const auto switches = [](QDialog& d) {
        QString shown;
        for (unsigned id : {1013u, 1012u, 1011u, 1010u})
            shown += qobject_cast<QAbstractButton*>(FindControl(d, id))->text();
        return shown;
    };
    QString before;
    QString switched;
    QString after;
    {
        CSwitchGroupDialog dialog(*bits, Frame());
        Shown(dialog, [&](QDialog& d) {
            ASSERT_TRUE(WaitUntil([&] { return d.isActiveWindow() && d.focusWidget(); }));
            before = switches(d);
            ASSERT_EQ(ControlOf(d.focusWidget()), 1013u);
            PressEnter(&d);
            switched = switches(d);
            qobject_cast<QAbstractButton*>(FindControl(d, IDOK))->click();
            EXPECT_FALSE(d.isVisible());
        });
    }
    {
        CSwitchGroupDialog dialog(*bits, Frame());
        Shown(dialog, [&](QDialog& d) { after = switches(d); });
    }
    ASSERT_EQ(before.size(), 4);
    EXPECT_NE(switched.at(0), before.at(0));
    EXPECT_EQ(switched.mid(1), before.mid(1));
    EXPECT_EQ(after, switched);
    EXPECT_TRUE(boxes.boxes().empty());
}

// "Logik Manager": the first time selected at opening, the second after Tab; a time typed in
// place of it is taken by OK, reached by Enter or by a click (which takes the focus from the
// edit first), and one the value cannot hold as typed (more places than the picture, no number,
// out of range) is refused with the entry dialogs' message either way, the dialog staying open
// and the value unchanged.
TEST_F(ProgramDialogs, LogicManagerTakesTheTimeAsTypedOrSaysWhyNot)
{
    struct Case {
        const char* typed;
        bool taken;
        uint16_t first;
    };
    const Case cases[] = {{"3", true, 30},       {"2.53", false, 25}, {"zwei", false, 25}, {"0.5", true, 5},
                          {"99999", false, 25},  {"-5", false, 25},   {"6553.5", true, 0xFFFF},
                          {"6553.6", false, 25}, {"0", true, 0}};
    const QString refused = QStringLiteral(
        "Fehlerhafte Eingabe !\nGeben Sie bitte eine Zeit zwischen 000.0 und 6553.5 im Format 000.0 ein.");
    for (const bool click : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.typed << (click ? ", click on OK" : ", Enter"));
            boxes.clear();
            CBaseValueLogicMgr value(10, 3, &tool);
            value.SetNameText(QStringLiteral("Logik 1"));
            value.SetLabel(CBaseValueLogicMgr::TimePicture, Formatted("000.0"));
            value.SetWord(25, 0, 0xFFFF);
            value.SetWord(40, 1, 0xFFFF);
            value.SetValid(1);
            CLogicManagerDlg dialog(value, Frame());
            bool selected = false;
            bool tabSelected = false;
            bool open = true;
            QString shown;
            Shown(dialog, [&](QDialog& d) {
                ASSERT_TRUE(WaitUntil([&] { return d.isActiveWindow() && d.focusWidget(); }));
                EXPECT_EQ(ControlOf(d.focusWidget()), 1149u);
                selected = WholeTextSelected(d.focusWidget());
                PressKey(&d, Qt::Key_Tab);
                tabSelected = ControlOf(d.focusWidget()) == 1150u && WholeTextSelected(d.focusWidget());
                PressKey(&d, Qt::Key_Backtab, Qt::ShiftModifier);
                TypeText(&d, QString::fromLatin1(c.typed));
                if (click) {
                    auto* ok = qobject_cast<QAbstractButton*>(FindControl(d, IDOK));
                    ASSERT_NE(ok, nullptr);
                    ok->setFocus(Qt::MouseFocusReason);
                    ok->click();
                } else {
                    PressEnter(&d);
                }
                open = d.isVisible();
                if (open) {
                    EXPECT_EQ(ControlOf(d.focusWidget()), 1149u);
                    shown = TextFieldOf(d.focusWidget())->text();
                }
            });
            EXPECT_TRUE(selected);
            EXPECT_TRUE(tabSelected);
            EXPECT_EQ(open, !c.taken);
            // A refused time stays as typed, to be corrected.
            if (!c.taken) {
                EXPECT_EQ(shown, QString::fromLatin1(c.typed));
            }
            EXPECT_EQ(value.GetBlockWord(0), c.first);
            EXPECT_EQ(value.GetBlockWord(1), 40);
            ASSERT_EQ(boxes.boxes().size(), c.taken ? 0u : 1u);
            if (!c.taken) {
                EXPECT_EQ(boxes.boxes()[0].text, refused);
            }
        }
    }
}

// An Alt key that no control claims is no text: Alt+N in the plant settings' alarm folder
// beeps, and OK writes the folder as it was.
TEST_F(ProgramDialogs, AnUnclaimedAltKeyTypesNothing)
{
    const QString before = GetAppSettings()->GetIniString(QStringLiteral("Alarms"), QString(), QStringLiteral("global"));
    boxes.clear();
    QString shown;
    ByCommand(cmd::ID_PLANT_SETTINGS, [&](QDialog& d) {
        ASSERT_TRUE(WaitUntil([&] { return d.isActiveWindow(); }));
        auto* alarms = qobject_cast<QLineEdit*>(FindControl(d, 1064));
        ASSERT_NE(alarms, nullptr);
        ASSERT_FALSE(AltKeyOwners(d).count(QStringLiteral("Alt+N")));
        alarms->setFocus(Qt::MouseFocusReason);
        alarms->end(false);
        PressKey(&d, Qt::Key_N, Qt::AltModifier, QStringLiteral("n"));
        shown = alarms->text();
        PressEnter(&d);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(shown, before);
    EXPECT_EQ(GetAppSettings()->GetIniString(QStringLiteral("Alarms"), QString(), QStringLiteral("global")), before);
    EXPECT_EQ(boxes.beeps().size(), 1u);
}

} // namespace
} // namespace nb::test

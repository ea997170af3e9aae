/*
 * Drives the demo settings dialog through its controls and the stored delay. Each test builds the
 * dialog on the fixture's configuration, edits the delay field and clicks OK or Cancel. It then
 * checks visibility, the dialog result, any message boxes caught in m_boxes, and the delay read
 * back with storedTimeout. The last test opens the dialog modally through EditProperties and shows
 * that a running protocol picks up the change only on AfterNew.
 */
#include "DemoProtocol.h"
#include "DemoSettings.h"
#include "DemoSettingsDlg.h"
#include "DialogControls.h"
#include "ModalDialog.h"
#include "PescaryTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace nb;
using namespace nb::test;

namespace {

class DemoSettingsDlgTest : public PescaryFixture {
protected:
    // qobject_cast yields null when the control is missing or of another type, which the ASSERT_NE
    // checks rely on.
    QLineEdit* edit(CDemoSettingsDlg& d) { return qobject_cast<QLineEdit*>(d.GetDlgItem(CDemoSettingsDlg::IDC_TIMEOUT)); }
    QPushButton* button(CDemoSettingsDlg& d, unsigned id) { return qobject_cast<QPushButton*>(d.GetDlgItem(id)); }
};

TEST_F(DemoSettingsDlgTest, ShowsTheStoredDelayWithTheTemplatesTexts)
{
    setTimeout(250);
    CDemoSettingsDlg dialog(m_module->GetConfig());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Einstellungen - Demoversion"));
    EXPECT_EQ(DialogControls::ControlText(dialog.GetDlgItem(CDemoSettingsDlg::IDC_TIMEOUT_LABEL)),
              QStringLiteral("Zeitverzögerung beim &Speichern"));
    EXPECT_EQ(DialogControls::ControlText(dialog.GetDlgItem(CDemoSettingsDlg::IDC_UNIT_LABEL)), QStringLiteral("ms"));
    EXPECT_EQ(button(dialog, CDemoSettingsDlg::IDC_CANCEL)->text(), QStringLiteral("Abbrechen"));
    ASSERT_NE(edit(dialog), nullptr);
    EXPECT_EQ(edit(dialog)->text(), QStringLiteral("250"));
    dialog.reject();
}

TEST_F(DemoSettingsDlgTest, OkTakesOnlyWholeNumbersFromZeroTo9000)
{
    const QString range = QStringLiteral("Geben Sie bitte eine ganze Zahl zwischen 0 und 9000 ein.");
    const QString integer = QStringLiteral("Geben Sie bitte eine ganze Zahl ein.");
    struct Case {
        const char* text;
        // For every refused text the stored delay stays at the 250 written beforehand.
        QString message; // empty: accepted
        quint32 stored;
    } cases[] = {
        {"9001", range, 250},   {"-1", range, 250},     {"99999999999", integer, 250}, {"12ms", integer, 250},
        {"", integer, 250},     {"1.5", integer, 250},  {"9000", QString(), 9000},     {" 0 ", QString(), 0},
        {"+17", QString(), 17},
    };
    for (const Case& c : cases) {
        setTimeout(250);
        // Clears the boxes caught by the previous case, so each case counts only its own messages.
        m_boxes.clear();
        CDemoSettingsDlg dialog(m_module->GetConfig());
        dialog.show();
        edit(dialog)->setText(QString::fromLatin1(c.text));
        button(dialog, CDemoSettingsDlg::IDC_OK)->click();
        const auto boxes = m_boxes.boxes();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.empty()) << c.text;
            EXPECT_FALSE(dialog.isVisible()) << c.text;
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.text;
        } else {
            ASSERT_EQ(boxes.size(), 1u) << c.text;
            EXPECT_EQ(boxes[0].text, c.message) << c.text;
            EXPECT_EQ(boxes[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION)) << c.text;
            // The dialog stays open with the focus on the refused text.
            EXPECT_TRUE(dialog.isVisible()) << c.text;
            EXPECT_EQ(dialog.focusWidget(), edit(dialog)) << c.text;
            dialog.reject();
        }
        EXPECT_EQ(storedTimeout(), c.stored) << c.text;
    }
}

TEST_F(DemoSettingsDlgTest, CancelKeepsWhatWasStored)
{
    setTimeout(250);
    CDemoSettingsDlg dialog(m_module->GetConfig());
    dialog.show();
    edit(dialog)->setText(QStringLiteral("1000"));
    button(dialog, CDemoSettingsDlg::IDC_CANCEL)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(storedTimeout(), 250u);
}

TEST_F(DemoSettingsDlgTest, ADelayThatCannotBeStoredKeepsTheDialogOpen)
{
    // The user layer of the registry cannot be written, whoever runs the test.
    ASSERT_TRUE(QDir(m_registry.path() + QStringLiteral("/user")).removeRecursively());
    QFile blocker(m_registry.path() + QStringLiteral("/user"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CConfig config(kPescaryKey, HKEY_LOCAL_MACHINE);
    CDemoSettingsDlg dialog(&config);
    dialog.show();
    edit(dialog)->setText(QStringLiteral("100"));
    button(dialog, CDemoSettingsDlg::IDC_OK)->click();
    const auto boxes = m_boxes.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden.\n\n")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].type, unsigned(MB_OK | MB_ICONSTOP));
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
}

TEST_F(DemoSettingsDlgTest, EditPropertiesRunsTheDialogModally)
{
    setTimeout(250);
    CDemoProtocol p;
    QString title;
    // Runs once the dialog is shown modally inside EditProperties and closes it with OK after
    // entering 300.
    OnModal<CDemoSettingsDlg> onDialog([&](CDemoSettingsDlg& dialog) {
        title = dialog.windowTitle();
        ASSERT_NE(edit(dialog), nullptr);
        ASSERT_NE(button(dialog, CDemoSettingsDlg::IDC_OK), nullptr);
        edit(dialog)->setText(QStringLiteral("300"));
        button(dialog, CDemoSettingsDlg::IDC_OK)->click();
    });
    EXPECT_EQ(p.EditProperties(), 0);
    ASSERT_TRUE(onDialog.ran());
    EXPECT_EQ(title, QStringLiteral("Einstellungen - Demoversion"));
    EXPECT_EQ(storedTimeout(), 300u);
    // A running object sees the new delay only at its next AfterNew.
    p.AfterNew();
    EXPECT_EQ(p.GetSettings()->GetTimeout(), 300);
    p.BeforeDelete();
}

} // namespace

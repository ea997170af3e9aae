// In the whole program the value-entry dialogs are the values' editor: a parameter of the
// demonstration plant opens its dialog from Edit, and the value taken with OK is written.
#include "doc/DocTestSupport.h"

#include "app/NorviApp.h"
#include "frame/MainFrame.h"

#include "ChildProcess.h"
#include "DialogControls.h"
#include "ModalDialog.h"
#include "ProgramFrame.h"
#include "RecordingMessageService.h"
#include "com/ComManager.h"
#include "entry/EntryDialog.h"
#include "entry/ValueEntryEditor.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "tree/BaseTools.h"
#include "values/BaseValueShort.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace nb::test {
namespace {

class ValueEditorCommandsTest : public ::testing::Test {
protected:
    ValueEditorCommandsTest()
    {
        UseProgramFrame(app);
        const QString name = QStringLiteral("cfgcheck_editor_%1.log").arg(QCoreApplication::applicationPid());
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgSyntaxCheckFile"), name));
        checkFile = ModulePath::writableLocation(name, ModulePath::moduleDirectory());
        app.SetProductInfoFile(demo.productInfo("Version=3.1.0\r\nDefaultCFG=" + demo.plant().toUtf8() + "\r\n"));
    }
    ~ValueEditorCommandsTest() override
    {
        app.ExitInstance();
        QFile::remove(checkFile);
    }

    RegistryFolder registry;
    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
    DemoInstallation demo;
    QString checkFile;
    CNorviApp app;
};

} // namespace

TEST_F(ValueEditorCommandsTest, AnEditedParameterIsWritten)
{
    ASSERT_EQ(RunChildProcess(kRegDriver, {QStringLiteral("-s"), kPescaryLibrary}), 0);
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(CValueEditor::Installed(), &CValueEntryEditor::Instance());

    // "Drehzahl Sollwert" of the generator, never read.
    CBaseValueShort* speed = nullptr;
    const CBaseTools& tools = app.GetDocument()->GetPlant()->GetTools();
    for (int i = 0; i < tools.GetCount() && !speed; ++i)
        speed = dynamic_cast<CBaseValueShort*>(tools.GetTool(i)->GetParameters().FindById(120));
    ASSERT_NE(speed, nullptr);
    speed->Invalidate();

    OnModal<CEntryDialog> enter([](CEntryDialog& dialog) {
        auto* edit = qobject_cast<QLineEdit*>(DialogControls::Find(&dialog, CEntryDialog::IDC_VALUE_EDIT));
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("1234"));
        qobject_cast<QAbstractButton*>(DialogControls::Find(&dialog, IDOK))->click();
    });
    EXPECT_EQ(speed->Edit(), 1);
    ASSERT_TRUE(enter.ran());
    EXPECT_EQ(speed->GetRaw(0), 1234);
    // Taken with OK, so the write goes to the device.
    EXPECT_EQ(speed->WriteValue(frame->GetComManager(), nullptr), 0);
    EXPECT_EQ(speed->GetLastWritten(), 1234);
}

} // namespace nb::test

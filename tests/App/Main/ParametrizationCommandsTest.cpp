// The parametrization and standard-values dialogs open from their commands in the whole program
// on the demonstration installation: the open plant's devices, the values read through the
// demonstration driver, a device saved as standard values and that file loaded again.
#include "ProgramFixture.h"

#include "frame/FrameCommands.h"
#include "parametrization/ParameterDialog.h"
#include "stdvalues/StandardValuesDlg.h"

#include "ModalDialog.h"
#include "WaitUntil.h"
#include "tree/BaseTool.h"

#include <QComboBox>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nb::test {
namespace {

class ParametrizationCommandsTest : public ProgramFixture {
protected:
    ParametrizationCommandsTest() : ProgramFixture("param") {}
};

TEST_F(ParametrizationCommandsTest, BothDialogsOpenOnTheOpenPlant)
{
    ASSERT_NO_FATAL_FAILURE(startWithDemoDriver(0));
    ASSERT_TRUE(frame->IsCommandEnabled(cmd::ID_PARAMETERS));
    ASSERT_TRUE(frame->IsCommandEnabled(cmd::ID_STD_VALUES));
    const int devices = deviceCount();
    ASSERT_GT(devices, 0);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("demo.std"));

    OnModal<CParameterDialog> parameters([&](CParameterDialog& d) {
        CParameterController& c = d.GetController();
        EXPECT_EQ(d.GetDeviceCombo()->count(), devices);
        ASSERT_TRUE(c.ReadAll());
        EXPECT_TRUE(WaitUntil([&] { return !c.IsRunning(); }));
        EXPECT_EQ(c.GetFailureCount(), 0);
        // Saved through the dialog's own file question, answered here.
        OnModal<QFileDialog> ask([&](QFileDialog& f) {
            f.selectFile(file);
            QMetaObject::invokeMethod(&f, "accept");
        });
        EXPECT_TRUE(c.Save());
        d.reject();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_PARAMETERS));
    EXPECT_TRUE(parameters.ran());
    ASSERT_TRUE(QFile::exists(file));

    OnModal<CStandardValuesDlg> standard([&](CStandardValuesDlg& d) {
        CStdValuesController& c = d.GetController();
        EXPECT_EQ(d.GetTargetCombo()->count(), devices);
        EXPECT_TRUE(c.LoadFile(file));
        EXPECT_EQ(c.GetSourceNames().size(), 1);
        EXPECT_GT(c.Rows().GetCount(), 0);
        d.reject();
    });
    EXPECT_TRUE(frame->RunCommand(cmd::ID_STD_VALUES));
    EXPECT_TRUE(standard.ran());
    for (const auto& box : boxes.boxes())
        ADD_FAILURE() << box.text.toStdString();
}

} // namespace
} // namespace nb::test

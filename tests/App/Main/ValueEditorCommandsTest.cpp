// In the whole program the value-entry dialogs are the values' editor: a parameter of the
// demonstration plant opens its dialog from Edit, and the value taken with OK is written.
#include "ProgramFixture.h"

#include "DialogControls.h"
#include "ModalDialog.h"
#include "entry/EntryDialog.h"
#include "entry/ValueEntryEditor.h"
#include "tree/BaseTool.h"
#include "values/BaseValueShort.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace nb::test {
namespace {

class ValueEditorCommandsTest : public ProgramFixture {
protected:
    ValueEditorCommandsTest() : ProgramFixture("editor") {}
};

} // namespace

TEST_F(ValueEditorCommandsTest, AnEditedParameterIsWritten)
{
    ASSERT_NO_FATAL_FAILURE(registerDemoDriver());
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(CValueEditor::Installed(), &CValueEntryEditor::Instance());

    // "Drehzahl Sollwert" of the generator, never read.
    CBaseValueShort* speed = nullptr;
    const CBaseTools& tools = doc->GetPlant()->GetTools();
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
    EXPECT_EQ(speed->WriteValue(com, nullptr), 0);
    EXPECT_EQ(speed->GetLastWritten(), 1234);
}

} // namespace nb::test

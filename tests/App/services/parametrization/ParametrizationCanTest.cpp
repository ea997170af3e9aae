// Parametrization as the program does it, against simulated CAN devices: the CAN driver library
// registered in a registry of the test's own and loaded by the communication manager, a device
// (number 2, identifier 801) holding its parameter words, and a device (number 3) that never
// answers. Read all, edit one value and see the device hold it; the errors of the silent one.
#include "CanDeviceSimulator.h"
#include "DriverTestSupport.h"
#include "ModelTestSupport.h"
#include "RecordingMessageService.h"
#include "TestPlant.h"
#include "TestValues.h"
#include "VirtualCanHub.h"
#include "WaitUntil.h"

#include "FormatedString.h"
#include "com/ComManager.h"
#include "parametrization/ParameterController.h"
#include "values/ValueEditor.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

using C = CParameterController;

class TextEditor : public CValueEditor {
public:
    // Applies the preset text to the value without showing a dialog and ignores the dialog kind
    // and the flag. It returns 1 when SetFromText reports 0 and returns 0 otherwise, so a text the
    // value refuses counts as a failed edit.
    int EditValue(CBaseValue& value, Dialog, bool) override { return value.SetFromText(text) == 0 ? 1 : 0; }
    QString text;
};

class ParametrizationCanTest : public ::testing::Test {
protected:
    // The same string is the value name under the Drivers folder and the name passed to
    // SelectDriver, so the two must stay equal.
    static inline const QString kDriver = QStringLiteral("IXXAT VCI2 - CAN");

    void SetUp() override
    {
        // The driver's own folder, which holds both Boards and ID-Mappings.
        const QString driverKey = kProductKey + QStringLiteral("\\Tolvane");
        // The hub must be listening before its address is written as the board and handed to the
        // simulator.
        ASSERT_TRUE(hub.isListening()) << hub.errorString().toStdString();
        RegistryFolder::set(RegLayer::System, kProductKey + QStringLiteral("\\Drivers"),
                            RegValue::fromString(kDriver, QStringLiteral(NB_TOLVANE)));
        // Board "Default" points at hub address 0, the same address the simulator joins further
        // down.
        RegistryFolder::set(RegLayer::User, driverKey + QStringLiteral("\\Boards"),
                            RegValue::fromString(QStringLiteral("Default"), hub.address(0).toString()));
        // ID-Mappings: identifier 801 is device 2, 802 device 3 (which is not on the bus).
        QByteArray mappings(10, '\0');
        // The layout is a 16-bit count followed by pairs of identifier and device number, all
        // little endian: 2, then 801 to 2 and 802 to 3. That is five words, which fill the 10
        // bytes.
        qToLittleEndian<uint16_t>(2, mappings.data());
        qToLittleEndian<uint16_t>(801, mappings.data() + 2);
        qToLittleEndian<uint16_t>(2, mappings.data() + 4);
        qToLittleEndian<uint16_t>(802, mappings.data() + 6);
        qToLittleEndian<uint16_t>(3, mappings.data() + 8);
        RegistryFolder::set(RegLayer::User, driverKey, RegValue::fromBinary(QStringLiteral("ID-Mappings"), mappings));
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgFile"), settings.path()));

        // Only device 2 is simulated. Device 3 has a mapping but no simulator, so nothing answers
        // its requests. Words 10, 11 and 12 are 111, 222 and 333, the texts the first read must
        // show.
        devices.addDevice(2, 801);
        devices.setWord(2, 10, 111);
        devices.setWord(2, 11, 222);
        devices.setWord(2, 12, 333);
        QString error;
        ASSERT_TRUE(devices.start(hub.address(0), &error)) << error.toStdString();
        // The test waits up to 10 seconds for one client on can0, so the simulator is on the bus
        // before the manager connects.
        ASSERT_TRUE(hub.waitForClients(QStringLiteral("can0"), 1, 10000));

        // Both tools sit under machine 0: device 2 with parameters 10, 11 and 12, and device 3
        // with parameter 10 only.
        plant.addMachine(QStringLiteral("Linie"));
        CBaseTool* press = plant.addTool(0, 2, QStringLiteral("Presse"));
        CBaseTool* silent = plant.addTool(0, 3, QStringLiteral("Stumm"));
        for (uint16_t id : {10, 11, 12})
            addValue(press, id);
        addValue(silent, 10);

        // The manager is built after the registry is filled. It must give a non-negative result
        // for SelectDriver and 0 for Connect.
        com = std::make_unique<CComManager>(MessageTargetRef{}, kProductKey);
        ASSERT_GE(com->SelectDriver(kDriver), 0);
        ASSERT_EQ(com->Connect(), 0);
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the manager goes first, then the simulator.
        com.reset();
        devices.stop();
    }

    static void addValue(CBaseTool* tool, uint16_t id)
    {
        // The value is readable and writable, with format "0", so the texts compared are plain
        // digits such as "111" or "4711".
        auto* value = new TestUint(id, VALUE_READABLE | VALUE_WRITABLE, tool);
        value->SetNameText(QStringLiteral("Parameter %1").arg(id));
        CFormatedString digits;
        digits.Parse(QStringLiteral("0"));
        value->SetFormat(digits);
        tool->GetParameters().Add(value);
    }

    DeviceServiceEnvironment environment()
    {
        // The controller gets every right, and it counts as connected only while IsConnected
        // returns 1.
        DeviceServiceEnvironment env;
        env.plant = &plant.plant;
        env.com = com.get();
        env.settings = &settings.settings();
        env.checkRight = [](unsigned) { return true; };
        env.ensureConnected = [this] { return com->IsConnected() == 1; };
        return env;
    }

    // Returns the value text of each row, in row order, for comparing with the expected lists.
    std::vector<QString> texts(const C& controller) const
    {
        std::vector<QString> out;
        for (const auto& row : controller.Rows().Rows())
            out.push_back(C::ValueText(row.value));
        return out;
    }

    // Members are built in this order and destroyed in reverse. The message service and the editor
    // scopes therefore end before the hub and the registry.
    RegistryFolder registry;
    PlantSettings settings{"[CAN]\r\nTimeoutRead=1500\r\nWriteReply=1\r\n[Config]\r\nDataBufferSize=64\r\n"
                           "VisValuesStartID=40\r\nVisValuesCount=8\r\n[global]\r\nTestMode=0\r\n"};
    VirtualCanHub hub;
    CanDeviceSimulator devices;
    TestPlant plant;
    std::unique_ptr<CComManager> com;
    RecordingMessageService boxes;
    // Installs the recorder for the whole fixture, so the tests read the message boxes' texts from
    // boxes.
    ScopedMessageService boxesInForce{&boxes};
    TextEditor editor;
    ScopedValueEditor editorInForce{&editor};
};

// A read counts as finished once the controller no longer runs and the focus has gone back to
// IDC_READ_ALL.
bool idle(const C& c)
{
    return !c.IsRunning() && c.GetFocusControl() == C::IDC_READ_ALL;
}

} // namespace

TEST_F(ParametrizationCanTest, ReadAllEditOneAndTheDeviceHoldsIt)
{
    C controller(environment());
    controller.Initialize();
    ASSERT_TRUE(controller.ReadAll());
    // ReadAll only starts the read, so the test polls for up to 60 seconds.
    ASSERT_TRUE(WaitUntil([&] { return idle(controller); }, 60000));
    EXPECT_EQ(texts(controller), (std::vector<QString>{QStringLiteral("111"), QStringLiteral("222"), QStringLiteral("333")}));
    EXPECT_EQ(controller.GetFailureCount(), 0);

    // Row 1 is parameter 11. The text 4711 must reach word 11 in the simulator as well as the row.
    controller.Rows().SetSelected(1, true);
    editor.text = QStringLiteral("4711");
    ASSERT_TRUE(controller.Edit());
    EXPECT_EQ(devices.word(2, 11), std::optional<uint16_t>(4711));
    EXPECT_EQ(texts(controller)[1], QStringLiteral("4711"));

    // Read again, the list shows what the device holds.
    controller.Rows().ClearSelection();
    ASSERT_TRUE(controller.ReadAll());
    ASSERT_TRUE(WaitUntil([&] { return idle(controller); }, 60000));
    EXPECT_EQ(texts(controller), (std::vector<QString>{QStringLiteral("111"), QStringLiteral("4711"), QStringLiteral("333")}));
    // Neither the reads nor the edit may raise a message box.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(ParametrizationCanTest, ADeviceThatDoesNotAnswerIsToldAndNothingIsWritten)
{
    C controller(environment());
    controller.Initialize();
    // Index 1 is the second tool, device 3, which has a single row.
    controller.SelectDevice(1);
    ASSERT_EQ(controller.Rows().GetCount(), 1);
    ASSERT_TRUE(controller.ReadAll());
    ASSERT_TRUE(WaitUntil([&] { return idle(controller); }, 60000));
    EXPECT_EQ(controller.GetFailureCount(), 1);
    // The row that failed is left selected, and the next Edit acts on it.
    EXPECT_EQ(controller.Rows().SelectedRows(), std::vector<int>{0});
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Einige Parameter konnten nicht gelesen werden."));

    // The marked row is edited: its read fails, so there is no entry and no write.
    boxes.clear();
    editor.text = QStringLiteral("5");
    // Edit reads before it writes. Here the read fails, so it returns false and the row text stays
    // empty.
    EXPECT_FALSE(controller.Edit());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Fehler beim Lesen der Parameterwerte !"));
    EXPECT_EQ(C::ValueText(controller.Rows().ValueAt(0)), QString());
}

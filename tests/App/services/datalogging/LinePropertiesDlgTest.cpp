#include "ModalDialog.h"
#include "ModelTestSupport.h"
#include "RecordingMessageService.h"
#include "DialogControls.h"
#include "ResourceSource.h"
#include "datalogging/LinePropertiesDlg.h"
#include "datalogging/LineSampleStatic.h"
#include "lists/OwnerDrawCombo.h"
#include "recording/LineAttributes.h"

#include <QCheckBox>
#include <QImage>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

COwnerDrawCombo* combo(QWidget& dialog, unsigned id)
{
    auto* c = qobject_cast<COwnerDrawCombo*>(DialogControls::Find(&dialog, id));
    EXPECT_NE(c, nullptr) << id;
    return c;
}

// Chooses the item with this data as the user would.
void choose(QWidget& dialog, unsigned id, uint32_t data)
{
    COwnerDrawCombo* c = combo(dialog, id);
    const int index = c->FindItemData(data);
    ASSERT_GE(index, 0);
    c->setCurrentIndex(index);
    emit c->activated(index);
}

uint32_t shown(QWidget& dialog, unsigned id)
{
    COwnerDrawCombo* c = combo(dialog, id);
    return c->GetItemData(c->currentIndex());
}

} // namespace

TEST(LinePropertiesDlgTest, OnlySolidLinesMayBeThick)
{
    PlantSettings settings;
    struct Case {
        const char* name;
        bool ownPrinter;
        int startStyle;
        unsigned thicknessId;
        uint32_t startThickness;
        unsigned chosenId;
        uint32_t chosen;
        bool message;
        uint32_t thickness;        // of the edited pen afterwards
        uint32_t printerThickness; // of the printer pen afterwards
    };
    const Case cases[] = {
        {"dashed with thickness 3", false, 0, 1116, 3, 1115, 1, true, 1, 1},
        {"thickness 3 on a dotted line", false, 2, 1116, 1, 1116, 3, true, 1, 1},
        {"thick solid line", false, 0, 1116, 1, 1116, 4, false, 4, 4},
        {"printer: dashed with thickness 3", true, 0, 1120, 3, 1119, 1, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMessageService messages;
        ScopedMessageService inForce(&messages);
        CLineAttributes line(0x000000FF, int32_t(c.startThickness), 0, 0x00FF0000, int32_t(c.startThickness), 0,
                             c.ownPrinter ? 1 : 0, 0, 800, 0);
        line.SetStyle(c.startStyle);
        CLinePropertiesDlg dialog;
        dialog.SetLine(&line, 2);
        choose(dialog, c.chosenId, c.chosen);
        EXPECT_EQ(messages.boxes().size(), c.message ? 1u : 0u);
        if (!messages.boxes().empty()) {
            EXPECT_EQ(messages.boxes()[0].text, ResourceSource::module().string(2033));
            EXPECT_EQ(messages.boxes()[0].type & MB_ICONMASK, unsigned(MB_ICONINFORMATION));
        }
        EXPECT_EQ(shown(dialog, c.thicknessId), c.thickness);
        dialog.accept();
        if (c.ownPrinter) {
            EXPECT_EQ(uint32_t(line.GetPrinterThickness()), c.printerThickness);
            EXPECT_EQ(uint32_t(line.GetThickness()), c.startThickness); // screen pen untouched
        } else {
            EXPECT_EQ(uint32_t(line.GetThickness()), c.thickness);
            EXPECT_EQ(uint32_t(line.GetPrinterThickness()), c.printerThickness);
        }
    }
}

TEST(LinePropertiesDlgTest, PrinterPenFollowsTheScreenUnlessItsOwn)
{
    PlantSettings settings;
    CLineAttributes line(0x000000FF, 1, 0, 0x00FF0000, 1, 0, 0, 0, 800, 0);
    CLinePropertiesDlg dialog;
    dialog.SetLine(&line, 0);
    EXPECT_FALSE(combo(dialog, 1117)->isEnabled());
    choose(dialog, 1114, 0x00008000);
    EXPECT_EQ(shown(dialog, 1117), 0x00008000u);

    auto* own = qobject_cast<QCheckBox*>(DialogControls::Find(&dialog, 1118));
    ASSERT_NE(own, nullptr);
    own->setChecked(true);
    EXPECT_TRUE(combo(dialog, 1117)->isEnabled());
    choose(dialog, 1117, 0x00000000);
    choose(dialog, 1114, 0x00FF0000);
    EXPECT_EQ(shown(dialog, 1117), 0x00000000u);

    // Cancel leaves the curve as it was.
    dialog.reject();
    EXPECT_EQ(line.GetColour(), 0x000000FFu);

    CLinePropertiesDlg second;
    second.SetLine(&line, 0);
    choose(second, 1114, 0x00FF0000);
    second.accept();
    EXPECT_EQ(line.GetColour(), 0x00FF0000u);
    EXPECT_EQ(line.GetPrinterColour(), 0x00FF0000u);
}

TEST(LinePropertiesDlgTest, StoresThePensAsTheCurvesDefaultWhenAsked)
{
    PlantSettings settings;
    CLineAttributes line(0x00123456, 2, 0, 0x00654321, 3, 0, 1, 0, 800, 0);
    OnModal<CLinePropertiesDlg> act([](CLinePropertiesDlg& dialog) {
        qobject_cast<QCheckBox*>(DialogControls::Find(&dialog, 1121))->setChecked(true);
        dialog.accept();
    });
    CLinePropertiesDlg dialog;
    dialog.SetLine(&line, 5);
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    CLineAttributes stored;
    stored.Load(5);
    EXPECT_EQ(stored.GetColour(), 0x00123456u);
    EXPECT_EQ(stored.GetThickness(), 2);
    EXPECT_EQ(stored.GetPrinterColour(), 0x00654321u);
    EXPECT_EQ(stored.GetPrinterThickness(), 3);
    EXPECT_EQ(stored.GetEnablePrinterSettings(), 1);
}

TEST(LineSampleStaticTest, DrawsTheLineAcrossTheMiddle)
{
    CLineSampleStatic sample;
    sample.resize(40, 11);
    sample.SetBackground(0x00FFFFFF);
    sample.SetPen(CLineAttributes(0x000000FF, 1, 0, 0, 1, 0, 0, 0, 800, 0));
    const QImage image = sample.grab().toImage();
    EXPECT_EQ(image.pixelColor(20, 5), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(1, 5), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(20, 1), QColor(255, 255, 255));
    sample.SetColour(-1);
    EXPECT_EQ(sample.GetPen().color(), sample.palette().color(QPalette::ButtonText));
    sample.SetBackground(-1);
    EXPECT_EQ(sample.GetBackground(), sample.palette().color(QPalette::Button));
}

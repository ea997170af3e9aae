/*
 * Tests the line-properties dialog's pen pickers, the rules they enforce, and what they write back
 * to a CLineAttributes, plus the small line-sample widget. A test points the dialog at a line with
 * SetLine and finds its COwnerDrawCombo pickers by numeric id. choose() changes a picker as a user
 * pick would, and accept() or reject() decides whether the line is changed. Pictures grabbed from
 * the widgets are read pixel by pixel to check what each field and drop-down list draws. Message
 * boxes go to a RecordingMessageService, and PlantSettings installs the settings that defaults are
 * stored in.
 */
#include "ModalDialog.h"
#include "ModelTestSupport.h"
#include "RecordingMessageService.h"
#include "WaitUntil.h"
#include "DialogControls.h"
#include "ResourceSource.h"
#include "datalogging/LinePropertiesDlg.h"
#include "datalogging/LineSampleStatic.h"
#include "lists/OwnerDrawCombo.h"
#include "recording/LineAttributes.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QImage>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// Finds a picker by id. If it is missing or of another kind, an expectation fails and null is
// returned.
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
    // Matches the item by its data, not its position. If the value is absent, the ASSERT leaves
    // only this helper, and the calling test carries on.
    const int index = c->FindItemData(data);
    ASSERT_GE(index, 0);
    c->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, the signal a user's choice sends. The
    // dialog's reaction is tested through that signal, so it is emitted here by hand.
    emit c->activated(index);
}

uint32_t shown(QWidget& dialog, unsigned id)
{
    COwnerDrawCombo* c = combo(dialog, id);
    // The data of the current item, such as the colour or thickness value the picker shows.
    return c->GetItemData(c->currentIndex());
}

// Pixels of a row of the picture with this colour, between two columns.
int columnsOf(const QImage& image, int y, const QColor& colour, int left, int right)
{
    int columns = 0;
    // The right column is excluded: x runs over [left, right).
    for (int x = left; x < right; ++x)
        columns += image.pixelColor(x, y) == colour ? 1 : 0;
    return columns;
}

} // namespace

// The six pickers as the dialog shows them: every field draws its pen, and the drop-down lists
// draw their items.
TEST(LinePropertiesDlgTest, EveryPickerShowsItsPen)
{
    PlantSettings settings;
    // Screen: red, solid, 3 pixels. Printer, its own: green, dashed, 1 pixel.
    CLineAttributes line(0x000000FF, 3, 0, 0x00008000, 1, 1, 1, 0, 800, 0);
    CLinePropertiesDlg dialog;
    dialog.SetLine(&line, 0);
    dialog.show();

    const COwnerDrawCombo* first = combo(dialog, 1114);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->GetItemBitmap(), nullptr);
    // All six pickers must share one item bitmap, compared by pointer with the first picker's.
    for (unsigned id : {1115u, 1116u, 1117u, 1119u, 1120u})
        EXPECT_EQ(combo(dialog, id)->GetItemBitmap(), first->GetItemBitmap()) << id;

    // A screenshot is saved only when NB_SHOT_DIR is set. Nothing in the test depends on it.
    const QString shots = qEnvironmentVariable("NB_SHOT_DIR");
    if (!shots.isEmpty())
        dialog.grab().save(shots + QStringLiteral("/line-properties.png"));

    struct Case {
        unsigned id;
        QColor swatch;  // a colour field's colour, else invalid
        int lineRows;   // a line field's thickness in rows
        bool dashed;
    };
    // Colour pickers are checked by one pixel, line pickers by the rows that hold ink. 1114 and
    // 1117 must show red and green. The line stored as 0x000000FF is drawn as (255, 0, 0). 1116
    // shows the thickness of 3 as three rows, and 1119 shows a dashed single row.
    const Case cases[] = {
        {1114, QColor(255, 0, 0), 0, false}, {1115, QColor(), 1, false}, {1116, QColor(), 3, false},
        {1117, QColor(0, 128, 0), 0, false}, {1119, QColor(), 1, true},  {1120, QColor(), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        COwnerDrawCombo* picker = combo(dialog, c.id);
        const QImage image = picker->grab().toImage();
        // Left of the arrow button, inside the field.
        const int x = image.width() / 2 - 10;
        const int middle = image.height() / 2;
        if (c.swatch.isValid()) {
            EXPECT_EQ(image.pixelColor(x, middle), c.swatch);
            continue;
        }
        // A focused combo draws its contents in white, an unfocused one in black.
        const QColor ink = picker->hasFocus() ? QColor(Qt::white) : QColor(Qt::black);
        // Rows of the field with ink (a dashed line may have a gap at any one column).
        const int left = 20;
        const int right = image.width() - 40;
        int rows = 0;
        int row = -1;
        // Two rows at the top and bottom are left out for the frame. The first inked row is kept
        // so the line's length can be measured on it.
        for (int y = 2; y < image.height() - 2; ++y) {
            if (columnsOf(image, y, ink, left, right) > 0) {
                ++rows;
                if (row < 0)
                    row = y;
            }
        }
        EXPECT_EQ(rows, c.lineRows);
        ASSERT_GE(row, 0);
        const int inked = columnsOf(image, row, ink, left, right);
        if (c.dashed)
            EXPECT_LT(inked, right - left - 10);
        else
            EXPECT_EQ(inked, right - left);
    }

    // The drop-down list of colours: item 0 red, item 1 green; of styles: a line in each item.
    COwnerDrawCombo* colours = combo(dialog, 1114);
    colours->showPopup();
    ASSERT_TRUE(WaitUntil([&] { return colours->view()->isVisible(); }));
    {
        const QImage list = colours->view()->viewport()->grab().toImage();
        const QRect red = colours->view()->visualRect(colours->model()->index(0, 0));
        const QRect green = colours->view()->visualRect(colours->model()->index(1, 0));
        // The first two colour items must be drawn in red and green at their centres.
        EXPECT_EQ(list.pixelColor(red.center()), QColor(255, 0, 0));
        EXPECT_EQ(list.pixelColor(green.center()), QColor(0, 128, 0));
    }
    colours->hidePopup();
    COwnerDrawCombo* styles = combo(dialog, 1115);
    styles->showPopup();
    ASSERT_TRUE(WaitUntil([&] { return styles->view()->isVisible(); }));
    {
        const QImage list = styles->view()->viewport()->grab().toImage();
        for (int i = 0; i < styles->count(); ++i) {
            const QRect item = styles->view()->visualRect(styles->model()->index(i, 0));
            // The middle row of the item, rounding down. QRect's bottom is inclusive, so a
            // rectangle from 10 to 25 gives (10 + 25 + 1) / 2 = 18.
            const int y = (item.top() + item.bottom() + 1) / 2;
            const int black = columnsOf(list, y, Qt::black, item.left(), item.right());
            const int white = columnsOf(list, y, Qt::white, item.left(), item.right());
            // Black or white, depending on whether the item is drawn highlighted. Some ink must be
            // on the middle row of every item.
            EXPECT_GT(black + white, 0) << "item " << i;
        }
    }
    styles->hidePopup();
}

TEST(LinePropertiesDlgTest, ADefaultThatCannotBeStoredIsSaidInTheProgramsLanguage)
{
    RecordingMessageService messages;
    ScopedMessageService inForce(&messages);
    CLineAttributes line;
    {
        // No settings installed: the registry cannot take the pens.
        CLinePropertiesDlg dialog;
        dialog.SetLine(&line, 1);
        // With no settings installed, asking for the pens to be kept as a default must give
        // exactly one box. Its text is the program's resource string 30140, which must not be
        // empty.
        qobject_cast<QCheckBox*>(DialogControls::Find(&dialog, 1121))->setChecked(true);
        dialog.accept();
    }
    ASSERT_EQ(messages.boxes().size(), 1u);
    EXPECT_EQ(messages.boxes()[0].text, ResourceSource::module().string(30140));
    EXPECT_FALSE(messages.boxes()[0].text.isEmpty());
}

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
    // First case: a line of thickness 3 switched to style 1 gets an information box, and the
    // thickness goes back to 1. The printer pen follows the screen pen, so it changes too.
    // Choosing thickness 4 on a solid line is allowed and copied to the printer. In the last case
    // the printer pen is its own, so only the printer pen changes.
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
        // Both pens start with the same thickness. The seventh argument sets whether the printer
        // pen is its own.
        CLineAttributes line(0x000000FF, int32_t(c.startThickness), 0, 0x00FF0000, int32_t(c.startThickness), 0,
                             c.ownPrinter ? 1 : 0, 0, 800, 0);
        // The start style is set after construction. The case named for a dotted line starts with
        // style 2 and then raises the thickness.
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
            // With its own printer pen, the refused printer edit leaves the screen thickness as it
            // started.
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
    // While the printer pen is not its own, its colour picker is disabled and mirrors every screen
    // colour chosen.
    EXPECT_FALSE(combo(dialog, 1117)->isEnabled());
    choose(dialog, 1114, 0x00008000);
    EXPECT_EQ(shown(dialog, 1117), 0x00008000u);

    auto* own = qobject_cast<QCheckBox*>(DialogControls::Find(&dialog, 1118));
    ASSERT_NE(own, nullptr);
    // Once the printer pen is its own, its picker is enabled, and a later screen colour no longer
    // changes it.
    own->setChecked(true);
    EXPECT_TRUE(combo(dialog, 1117)->isEnabled());
    choose(dialog, 1117, 0x00000000);
    choose(dialog, 1114, 0x00FF0000);
    EXPECT_EQ(shown(dialog, 1117), 0x00000000u);

    // Cancel leaves the curve as it was.
    dialog.reject();
    EXPECT_EQ(line.GetColour(), 0x000000FFu);

    // A fresh dialog on the same line, with the printer pen not its own. Accepting writes the
    // chosen screen colour into both colours.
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
    // The lambda checks the store-as-default box and accepts. exec() must return Accepted.
    OnModal<CLinePropertiesDlg> act([](CLinePropertiesDlg& dialog) {
        qobject_cast<QCheckBox*>(DialogControls::Find(&dialog, 1121))->setChecked(true);
        dialog.accept();
    });
    CLinePropertiesDlg dialog;
    dialog.SetLine(&line, 5);
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    // Loads slot 5, the number given to SetLine. All five values must match the line that was
    // edited.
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
    // A 40 x 11 sample. Its middle row, 5, carries the line at column 20. Column 1 of that row and
    // row 1 stay background.
    CLineSampleStatic sample;
    sample.resize(40, 11);
    sample.SetBackground(0x00FFFFFF);
    sample.SetPen(CLineAttributes(0x000000FF, 1, 0, 0, 1, 0, 0, 0, 800, 0));
    const QImage image = sample.grab().toImage();
    EXPECT_EQ(image.pixelColor(20, 5), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(1, 5), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(20, 1), QColor(255, 255, 255));
    // -1 stands for the palette's colours: button text for the pen, button for the background.
    sample.SetColour(-1);
    EXPECT_EQ(sample.GetPen().color(), sample.palette().color(QPalette::ButtonText));
    sample.SetBackground(-1);
    EXPECT_EQ(sample.GetBackground(), sample.palette().color(QPalette::Button));
}

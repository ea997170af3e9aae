// The values list: access letters, the three columns and rows drawn from formatted text.
#include "lists/BaseValuesListCtrl.h"
#include "lists/UserProfile.h"

#include "Event.h"
#include "tree/BaseTool.h"
#include "values/BaseValueUINT.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollBar>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <vector>

using namespace nb;

namespace {

CFormatedString parsed(const QString& text)
{
    CFormatedString s;
    s.Parse(text);
    return s;
}

class BaseValuesListCtrlTest : public ::testing::Test {
protected:
    // Ids start at 10 and grow with the number of values, so each value gets its own id. With
    // scale 10 and picture 000.0, word 1234 shows as "012.3 kW", as checked below.
    CBaseValueUINT* add(const QString& name, uint16_t flags, int definitionCode = CBaseValueUINT::definitionCodeUINT)
    {
        auto value = std::make_unique<CBaseValueUINT>(uint16_t(10 + values.size()), flags, &tool);
        value->SetNameText(name);
        value->SetFormat(parsed(QStringLiteral("<b>000.0</b>")));
        value->SetScale(10);
        value->SetUnit(parsed(QStringLiteral(" kW")));
        value->SetDefinitionCode(definitionCode);
        value->SetValid(1);
        CBaseValueUINT* raw = value.get();
        // The vector owns the values and the list holds raw pointers. list is declared after
        // values, so it is destroyed before them.
        values.push_back(std::move(value));
        list.AddValue(raw);
        return raw;
    }
    // The row's pixels in one cell, between two x positions.
    static bool anyPixel(const QImage& image, int row, int height, int fromX, int toX, const QColor& color)
    {
        for (int y = row; y < std::min(row + height, image.height()); ++y)
            for (int x = fromX; x < std::min(toX, image.width()); ++x)
                if (image.pixelColor(x, y) == color)
                    return true;
        return false;
    }

    CBaseTool tool{nullptr};
    std::vector<std::unique_ptr<CBaseValue>> values;
    CBaseValuesListCtrl list;
};

TEST_F(BaseValuesListCtrlTest, AccessLettersFollowTheFlags)
{
    // L stands for readable and S for writable. A value with neither flag gets an empty text.
    struct Case {
        uint16_t flags;
        const char* letters;
    } cases[] = {{VALUE_READABLE, "L"}, {VALUE_READABLE | VALUE_WRITABLE, "LS"}, {VALUE_WRITABLE, "S"}, {0, ""}};
    for (const auto& c : cases) {
        CBaseValueUINT value(1, c.flags, &tool);
        EXPECT_EQ(list.AccessText(value), QString::fromLatin1(c.letters)) << c.flags;
    }
}

TEST_F(BaseValuesListCtrlTest, TheModelFillsItAsAChoiceList)
{
    CBaseValueUINT* first = add(QStringLiteral("Leistung"), VALUE_READABLE);
    list.AddString(QStringLiteral("ohne Wert"), 0);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetValue(0), first);
    // A row added by AddString has no value, and an index past the end also gives nullptr.
    EXPECT_EQ(list.GetValue(1), nullptr);
    EXPECT_EQ(list.GetValue(5), nullptr);
    list.SetCurSel(1);
    EXPECT_EQ(list.GetCurSel(), 1);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(BaseValuesListCtrlTest, ColumnsTakeTheirSharesUnlessWidthsWereStored)
{
    // A fresh random key keeps widths stored by other runs out of this test.
    CUserProfile profile(QStringLiteral("Software\\NorviTest\\") + QUuid::createUuid().toString(QUuid::Id128));
    list.resize(404 + list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list), 200);
    SetupValueListColumns(&list, QStringLiteral("DialogParameterRowWidth"), profile);
    EXPECT_EQ(list.headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(list.headerItem()->text(1), QStringLiteral("Wert"));
    EXPECT_EQ(list.headerItem()->text(2), QStringLiteral("Rechte"));
    // Without stored widths, the columns split 400 pixels into 216, 120 and 64.
    EXPECT_EQ(list.columnWidth(0), 216);
    EXPECT_EQ(list.columnWidth(1), 120);
    EXPECT_EQ(list.columnWidth(2), 64);
    // Only two widths are stored. The first two columns take them, and the third keeps 64.
    profile.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("DialogParameterRowWidth"), QStringLiteral("150;90;"));
    SetupValueListColumns(&list, QStringLiteral("DialogParameterRowWidth"), profile);
    EXPECT_EQ(list.columnWidth(0), 150);
    EXPECT_EQ(list.columnWidth(1), 90);
    EXPECT_EQ(list.columnWidth(2), 64);
}

TEST_F(BaseValuesListCtrlTest, RowsDrawNamesValuesAndLettersInTheirCells)
{
    CBaseValueUINT* power = add(QStringLiteral("<color=ff>Ein sehr langer Name der nicht in die Spalte passt</color>"),
                                VALUE_READABLE | VALUE_WRITABLE);
    {
        // The word is written while the tool's lock is held.
        SingleLock lock(tool.GetLock());
        tool.SetWord(power->GetId(), 1234);
    }
    add(QStringLiteral("Drehzahl"), VALUE_READABLE);
    // Flags 0 and definition code 0 make this the caption row.
    add(QStringLiteral("<color=ff00>Überschrift über die ganze Zeile hinweg bis zum Ende</color>"), 0, 0);
    list.resize(360, 120);
    SetupValueListColumns(&list, QStringLiteral("ValuesListShot"), CUserProfile(QStringLiteral("Software\\NorviTest\\Shot")));
    list.setColumnWidth(0, 100);
    list.setColumnWidth(1, 100);
    list.setColumnWidth(2, 60);
    list.show();
    CFormatedString shown;
    power->GetText(shown, 1);
    EXPECT_EQ(shown.GetText(), QStringLiteral("012.3 kW"));
    const QImage shot = list.viewport()->grab().toImage();
    if (const char* out = std::getenv("NB_SHOT_DIR"))
        list.grab().save(QString::fromLocal8Bit(out) + QStringLiteral("/valueslist.png"));

    const int height = list.GetItemHeight();
    const QFontMetrics metrics(list.font());
    // The row height is the font height plus its leading plus one pixel.
    EXPECT_EQ(height, metrics.height() + metrics.leading() + 1);
    EXPECT_EQ(list.visualRect(list.model()->index(0, 0)).height(), height);
    const QColor red(255, 0, 0);
    const QColor green(0, 255, 0);
    // The long red name is cut at its cell's edge, not wrapped into the next row.
    EXPECT_TRUE(anyPixel(shot, 0, height, 0, 100, red));
    // No red appears past the name column or in the next row, so the long name is clipped rather
    // than wrapped.
    EXPECT_FALSE(anyPixel(shot, 0, height, 100, 360, red));
    EXPECT_FALSE(anyPixel(shot, height, 2 * height, 0, 360, red));
    // The value and the access letters stand in their own columns.
    const QColor text = list.palette().color(QPalette::Text);
    // Text-colored pixels appear inside the value column (100 to 200) and the access column (200
    // to 260). Two pixels at each column's left edge are skipped.
    EXPECT_TRUE(anyPixel(shot, 0, height, 102, 200, text));
    EXPECT_TRUE(anyPixel(shot, 0, height, 202, 260, text));
    // The caption row runs across the columns.
    EXPECT_TRUE(anyPixel(shot, 2 * height, height, 0, 100, green));
    // Green in both the name column and the columns after it shows that the caption is drawn
    // across the row.
    EXPECT_TRUE(anyPixel(shot, 2 * height, height, 100, 260, green));
}

TEST_F(BaseValuesListCtrlTest, SelectedRowsShowTheHighlight)
{
    add(QStringLiteral("Drehzahl"), VALUE_READABLE);
    list.resize(300, 80);
    list.setColumnWidth(0, 100);
    list.setColumnWidth(1, 100);
    list.setColumnWidth(2, 60);
    list.SetCurSel(0);
    list.show();
    const QImage shot = list.viewport()->grab().toImage();
    const QColor highlight = list.palette().color(QPalette::Highlight);
    // x 95 lies in the name column and x 255 lies in the access column, so the highlight spans the
    // whole row. The name itself is drawn in the highlighted-text color.
    EXPECT_EQ(shot.pixelColor(95, 2), highlight);
    EXPECT_EQ(shot.pixelColor(255, 2), highlight);
    EXPECT_TRUE(anyPixel(shot, 0, list.GetItemHeight(), 0, 100, list.palette().color(QPalette::HighlightedText)));
}

} // namespace

// The sensor view: the list's place, columns and rows, texts taken when the rows are drawn, and
// the last-error box it shares with the value lists.
#include "LastErrorBox.h"
#include "RecordingMessageService.h"
#include "SensorListCtrl.h"
#include "SensorView.h"
#include "VisualTestSupport.h"
#include "ViewsTestSupport.h"
#include "visual/BaseView.h"
#include "visual/VisualTypes.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

using namespace nb;
using namespace nb::test;

namespace {

// A paint device that keeps the text runs painted on it with their places, and nothing else.
class TextRecorder : public QPaintDevice {
public:
    // The size given here is what metric reports, so a viewport rendered onto the recorder lays
    // out as if on a device of that size.
    explicit TextRecorder(QSize size) : m_size(size) {}
    ~TextRecorder() override = default;
    // The function is const but hands out the engine that collects texts, which is why m_engine is
    // mutable. Every painter opened on this device draws through the same engine, so runs from
    // successive paints pile up; cellText makes a fresh recorder for each call so earlier paints
    // never mix in.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const std::vector<std::pair<QPointF, QString>>& texts() const { return m_engine.texts; }

protected:
    // Millimetre sizes follow from 96 dots per inch, pixels × 25.4 / 96, kept in integers as × 254
    // / 960; an 800-pixel width gives 203200 / 960 = 211 mm. With a pixel ratio of 1, text
    // positions come out in plain viewport pixels. Any metric not listed reports 0.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    // The engine claims every feature, so QPainter hands primitives to it as they are instead of
    // emulating them. Only text items are kept; every other draw call is dropped.
    struct Engine : QPaintEngine {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // Only the transform is followed, because drawTextItem receives points in painter
        // coordinates. Offsets that the painting code applies through the painter live in the
        // transform, and mapping through it yields device positions.
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & QPaintEngine::DirtyTransform)
                transform = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawRects(const QRect*, int) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        // Each run is stored as its mapped baseline point with its text, in paint order. Sorting
        // them left to right is left to the caller.
        void drawTextItem(const QPointF& at, const QTextItem& item) override { texts.emplace_back(transform.map(at), item.text()); }
        Type type() const override { return QPaintEngine::User; }
        QTransform transform;
        std::vector<std::pair<QPointF, QString>> texts;
    };
    QSize m_size;
    mutable Engine m_engine;
};

// Base classes are built before members, so PlantTextFormat's default format is already in force
// when page and its values are created.
class SensorViewTest : public ::testing::Test, protected PlantTextFormat, protected VisualTool {
protected:
    SensorViewTest()
    {
        // The page is marked as a values page before any test adds values to it or binds it.
        page.SetType(CBaseView::VIEW_TYPE_VALUES);
    }
    // The pointer returned by AddValue lets a test adjust the value after it is added, as the
    // name-only row does below.
    CBaseValue* addValue(int type, int number, const char* rest)
    {
        return page.AddValue(make(type, number, rest));
    }
    // The text the list draws into a cell: every text run painted inside the cell, left to right.
    QString cellText(CSensorListCtrl& list, int row, int column)
    {
        // A row past the end has no item, and the result is then an empty string, the same as for
        // an empty cell.
        QTreeWidgetItem* item = list.topLevelItem(row);
        if (!item)
            return QString();
        // The whole viewport is painted at once, and the runs are filtered afterwards.
        TextRecorder recorder(list.viewport()->size());
        list.viewport()->render(&recorder);
        const QRect rowRect = list.visualItemRect(item);
        // Column 0 covers x from 0 up to columnWidth(0). Column 1 covers the rest of the viewport,
        // so text drawn past its own width still counts. With widths 460 and 230 on a 690-pixel
        // viewport, column 1 spans 460 to 690.
        const int left = column == 0 ? 0 : list.columnWidth(0);
        const int right = column == 0 ? list.columnWidth(0) : list.viewport()->width();
        std::vector<std::pair<qreal, QString>> runs;
        for (const auto& [at, text] : recorder.texts())
            if (at.y() >= rowRect.top() && at.y() <= rowRect.bottom() && at.x() >= left && at.x() < right)
                runs.emplace_back(at.x(), text);
        // Sorting by x joins a cell that is drawn in several pieces, such as coloured parts of a
        // name, in reading order. The stable sort keeps paint order for runs that share an x.
        std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QString drawn;
        for (const auto& run : runs)
            drawn += run.second;
        return drawn;
    }
    static QString DisplayNameText(const CBaseValue& value) { return value.GetNameObject().GetText(); }

    CBaseView page{2};
    VisualViewContext context;
};

TEST_F(SensorViewTest, ListPlaceColumnsAndRowHeight)
{
    CSensorView view(context);
    view.resize(800, 600);
    view.OnInitialUpdate();
    CSensorListCtrl* list = view.GetList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->parentWidget(), &view);
    EXPECT_EQ(list->geometry(), QRect(0, 0, 710, 490));
    EXPECT_EQ(list->objectName(), QStringLiteral("list1011"));
    EXPECT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Wert"));
    EXPECT_EQ(list->headerItem()->textAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // The client width is the list width less the scroll bar extent and 4. Name gets two thirds of
    // it and Wert one third, each rounded down. A 16-pixel scroll bar gives 710 − 16 − 4 = 690,
    // hence 460 and 230.
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    const int width = 710 - scrollBar - 4;
    EXPECT_EQ(list->columnWidth(0), width * 2 / 3);
    EXPECT_EQ(list->columnWidth(1), width / 3);
    // The row height is the font height plus one, but never below 17.
    EXPECT_EQ(list->GetRowHeight(), std::max(QFontMetrics(list->font()).height() + 1, 17));
    QFont tiny = list->font();
    tiny.setPixelSize(6);
    list->setFont(tiny);
    // A 6-pixel font's height plus one is under 17, so the floor of 17 applies.
    EXPECT_EQ(list->GetRowHeight(), 17);
    QFont large = list->font();
    large.setPixelSize(30);
    list->setFont(large);
    // At 30 pixels the font height plus one exceeds 17, so it is used as it is.
    EXPECT_EQ(list->GetRowHeight(), QFontMetrics(large).height() + 1);
}

TEST_F(SensorViewTest, AnEmptyValueListShowsTheHeadersOnly)
{
    CSensorView view(context);
    view.OnInitialUpdate();
    // Binding an empty page still records the page, gives no rows and leaves the header visible.
    view.OnUpdate(CVisualView::HINT_BIND_VIEW, &page);
    EXPECT_EQ(view.GetPage(), &page);
    EXPECT_EQ(view.GetList()->GetCount(), 0);
    EXPECT_FALSE(view.GetList()->header()->isHidden());
}

TEST_F(SensorViewTest, RowsListTheValuesAndTakeTheirTextsWhenDrawn)
{
    addValue(VISUAL_UNSI, 0, "\"Drehzahl 0000 1/min\", 1");
    addValue(VISUAL_INTE, 1, "\"Temperatur 000.0 °C\", 1");
    CBaseValue* caption = addValue(VISUAL_UNSI, 2, "\"Nur Name 0\", 1");
    // With nameOnlyCode this value's row shows its name and draws nothing in the value column.
    caption->SetDefinitionCode(CSensorListCtrl::nameOnlyCode);
    // Values 0, 1 and 2 read the words set here at 40, 41 and 42.
    setWords({{40, 1500}, {41, 215}, {42, 3}});

    CSensorView view(context);
    view.resize(800, 600);
    view.OnInitialUpdate();
    view.OnUpdate(CVisualView::HINT_BIND_VIEW, &page);
    CSensorListCtrl* list = view.GetList();
    ASSERT_EQ(list->GetCount(), 3);
    // Row i holds the page's value i, in page order.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list->GetValue(row), page.GetValues().GetAt(row));
    EXPECT_EQ(view.focusWidget(), list);
    // The name column drops the number pattern. The value column formats the word through the
    // pattern: 1500 in "0000" gives "1500", and 215 in "000.0" gives one decimal, 21.5, padded to
    // "021.5".
    const std::pair<const char*, const char*> rows[] = {
        {"Drehzahl", "1500 1/min"}, {"Temperatur", "021.5 °C"}, {"Nur Name", ""}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(cellText(*list, row, 0), QString::fromUtf8(rows[row].first)) << row;
        EXPECT_EQ(cellText(*list, row, 1), QString::fromUtf8(rows[row].second)) << row;
    }

    // A new status block: the same rows, the new texts, drawn at the next paint.
    QTreeWidgetItem* firstRow = list->topLevelItem(0);
    // This is the value cell of the first row: the row rectangle with its left edge moved past
    // column 0.
    const QRect cell = list->visualItemRect(firstRow).adjusted(list->columnWidth(0), 0, 0, 0);
    const QImage before = list->viewport()->grab(cell).toImage();
    setWord(40, 999);
    view.OnUpdate(CVisualView::HINT_REFRESH, nullptr);
    // A refresh keeps the same item objects rather than rebuilding rows. The text is padded to
    // four digits, and the grabbed pixels change, so the cell is repainted and not only re-read.
    EXPECT_EQ(list->topLevelItem(0), firstRow);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(cellText(*list, 0, 1), QStringLiteral("0999 1/min"));
    EXPECT_NE(list->viewport()->grab(cell).toImage(), before);

    // Binding again does not add rows; unbinding empties the list.
    view.OnUpdate(CVisualView::HINT_BIND_VIEW, &page);
    EXPECT_EQ(list->GetCount(), 3);
    // A double click on a row changes nothing.
    const QPoint rowCentre = list->visualItemRect(list->topLevelItem(1)).center();
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, rowCentre, list->viewport()->mapToGlobal(rowCentre),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &doubleClick);
    // A double click neither adds rows nor moves values, and no editor widget is opened on the
    // current index.
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetValue(1), page.GetValues().GetAt(1));
    EXPECT_EQ(list->indexWidget(list->currentIndex()), nullptr);
    // Binding no page leaves no rows of the page before.
    view.OnUpdate(CVisualView::HINT_BIND_VIEW, nullptr);
    EXPECT_EQ(list->GetCount(), 0);
    view.OnUpdate(CVisualView::HINT_BIND_VIEW, &page);
    // Unbinding empties the list and forgets the page, yet the page still holds its three values
    // afterwards.
    view.OnUpdate(CVisualView::HINT_UNBIND, nullptr);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(view.GetPage(), nullptr);
    EXPECT_EQ(page.GetValues().GetCount(), 3);
}

TEST_F(SensorViewTest, RowsDrawTheRunColoursAndTheSelection)
{
    CBaseValue* value = addValue(VISUAL_UNSI, 0, "\"Drehzahl 0000 1/min\", 1");
    CFormatedString name;
    name.Parse(QStringLiteral("<color=ff>WWWWWWWWWW</color>"));
    value->SetName(name);
    CSensorView view(context);
    view.resize(800, 600);
    view.OnInitialUpdate();
    view.OnUpdate(CVisualView::HINT_BIND_VIEW, &page);
    CSensorListCtrl* list = view.GetList();
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    // This counts strongly red pixels (red above 200, green and blue below 60) in the name column
    // only. More than 10 means the run's colour reached the drawing and is not just stored in the
    // name.
    auto redPixels = [&] {
        const QImage image = list->viewport()->grab(row).toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < list->columnWidth(0) && x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        return count;
    };
    EXPECT_GT(redPixels(), 10);
    const QImage unselected = list->viewport()->grab(row).toImage();
    // An unselected row shows the Base colour at its top-left corner.
    EXPECT_EQ(unselected.pixelColor(0, 0), list->palette().color(QPalette::Base));
    list->setCurrentItem(list->topLevelItem(0));
    const QImage selected = list->viewport()->grab(row).toImage();
    // Making the row current selects it. The pixel one step into the value column at mid height is
    // the Highlight colour, so the selection colours the value column too.
    EXPECT_EQ(selected.pixelColor(list->columnWidth(0) + 1, row.height() / 2), list->palette().color(QPalette::Highlight));
}

TEST_F(SensorViewTest, LastErrorBox)
{
    RecordingMessageService messages;
    // While inForce lives, message boxes go to messages instead of the screen.
    ScopedMessageService inForce(&messages);
    errno = ENOENT;
    // The box takes the text for the current errno and returns that same code. Its caption joins
    // the line and file passed in.
    EXPECT_EQ(ShowLastWin32Error(42, "SensorView.cpp"), ENOENT);
    // A code with no known text falls back to a fixed text ending in the code. The caption is
    // "Generic" alone, even though a line and a file are passed.
    EXPECT_EQ(ShowWin32Error(987654, 7, "x.cpp"), 987654);
    const auto boxes = messages.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("No such file or directory"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Generic, Line=42, File=SensorView.cpp"));
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, unsigned(MB_ICONWARNING));
    EXPECT_EQ(boxes[1].text, QStringLiteral("An error occured calling FormatMessage().Error Code 987654"));
    EXPECT_EQ(boxes[1].caption, QStringLiteral("Generic"));
}

} // namespace

#include "AnchorRule.h"
#include "DialogControls.h"
#include "ResizableDialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>

#include <gtest/gtest.h>

using namespace nb;

namespace {

TEST(AnchorRule, TermsGiveFlagsAndFactors)
{
    using R = AnchorRule;
    struct Case {
        const char* text;
        uint16_t flags;
        float x, y, cx, cy;
    } cases[] = {
        {"CX+CY", R::CX | R::CY, 0, 0, 1, 1},
        {"X+Y", R::X | R::Y, 1, 1, 0, 0},
        {"x+Y", R::CenterX | R::Y, 0, 1, 0, 0},
        {"Y", R::Y, 0, 1, 0, 0},
        {"X[0.5]+CX[0.5]", R::X | R::CX, 0.5f, 0, 0.5f, 0},
        {"Y[2]+CY[-1.5]", R::Y | R::CY, 0, 2, 0, -1.5f},
        {"MX", R::X | R::ScaleX, 1, 0, 0, 0},
        {"X+MCY", R::X | R::CY | R::ScaleX | R::ScaleCY, 1, 0, 0, 1},
        {"MX+Y", R::X | R::ScaleX | R::Y, 1, 1, 0, 0},
        // Scaling overrides centring; centring overrides moving and growing.
        {"x+MX", R::X | R::ScaleX, 1, 0, 0, 0},
        {"x+X+CX", R::CenterX, 1, 0, 1, 0},
        {"y+CY", R::CenterY, 0, 0, 0, 1},
        // A C that is neither CX nor CY ends the reading there, without the final steps.
        {"CZ+X", 0, 0, 0, 0, 0},
        {"x+CX+CZ", R::CenterX | R::CX, 0, 0, 1, 0},
        {"C", 0, 0, 0, 0, 0},
        // Nothing is trimmed; unknown and empty terms are ignored.
        {" X", 0, 0, 0, 0, 0},
        {"X ", R::X, 1, 0, 0, 0},
        {"++Y++", R::Y, 0, 1, 0, 0},
        {"Z+Y", R::Y, 0, 1, 0, 0},
        {"", 0, 0, 0, 0, 0},
        {"X[abc]", R::X, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const AnchorRule rule = ParseAnchorRule(QString::fromLatin1(c.text));
        EXPECT_EQ(rule.flags, c.flags) << c.text;
        EXPECT_FLOAT_EQ(rule.xFactor, c.x) << c.text;
        EXPECT_FLOAT_EQ(rule.yFactor, c.y) << c.text;
        EXPECT_FLOAT_EQ(rule.cxFactor, c.cx) << c.text;
        EXPECT_FLOAT_EQ(rule.cyFactor, c.cy) << c.text;
    }
    // Only the first 255 characters are read.
    EXPECT_EQ(ParseAnchorRule(QString(254, u'+') + QStringLiteral("X")).flags, R::X);
    EXPECT_EQ(ParseAnchorRule(QString(255, u'+') + QStringLiteral("X")).flags, 0);
}

TEST(AnchorRule, PlacesByTheChangeOfSize)
{
    const QSize initial(200, 100);
    const QRect ref(20, 30, 40, 10);
    auto place = [&](const char* rule, QSize now) { return CGeometryLayout::Place(ref, ParseAnchorRule(QString::fromLatin1(rule)), now, initial); };
    EXPECT_EQ(place("X+Y", {300, 150}), QRect(120, 80, 40, 10));
    EXPECT_EQ(place("x+Y", {300, 150}), QRect(70, 80, 40, 10));
    EXPECT_EQ(place("CX+CY", {300, 150}), QRect(20, 30, 140, 60));
    EXPECT_EQ(place("X[0.5]", {301, 100}), QRect(70, 30, 40, 10));
    EXPECT_EQ(place("X[0.5]", {201, 100}), QRect(20, 30, 40, 10)); // half a pixel is cut
    // Scaled: the dialog twice as wide places the control at 2 * L + W0.
    EXPECT_EQ(place("MX", {400, 100}), QRect(2 * 20 + 200, 30, 40, 10));
    EXPECT_EQ(place("MCX", {400, 100}), QRect(20, 30, 80 + 200, 10));
    EXPECT_EQ(place("y", {200, 111}), QRect(20, 35, 40, 10));
    // Never left of, above or smaller than the reference.
    EXPECT_EQ(place("X[-1]+CY[-1]", {300, 150}), ref);
    EXPECT_EQ(place("MX", {200, 100}), ref);
    // An initial size of nothing scales nothing.
    EXPECT_EQ(CGeometryLayout::Place(ref, ParseAnchorRule(u"MX+MY"), {300, 150}, {0, 0}), QRect(320, 180, 40, 10));
}

// The load-message dialog's layout: rules in code and in a geometry box.
class LayoutDialog : public CResizableDialog {
public:
    LayoutDialog() : CResizableDialog(312)
    {
        resize(400, 300);
        list = control<QListWidget>(315, QRect(10, 10, 380, 240));
        close = control<QPushButton>(1, QRect(160, 260, 80, 25));
        save = control<QPushButton>(319, QRect(310, 260, 80, 25));
        info = control<QPushButton>(316, QRect(10, 260, 80, 25));
        boxed = control<QPushButton>(400, QRect(100, 265, 30, 20));
        unboxed = control<QPushButton>(401, QRect(95, 265, 30, 20));
        auto* box = new QGroupBox(QStringLiteral("$Geometry:X+Y"), this);
        box->setGeometry(98, 262, 40, 30);
        box->hide();
        // A visible box and a push button are no geometry boxes.
        auto* shownBox = new QGroupBox(QStringLiteral("$Geometry:CY"), this);
        shownBox->setGeometry(0, 0, 400, 300);
        shownBox->lower();
        auto* push = new QPushButton(QStringLiteral("$Geometry:CX"), this);
        push->setGeometry(0, 0, 400, 300);
        push->hide();
        // Labels that share an id share a record.
        label1 = control<QPushButton>(0xFFFFFFFFu, QRect(10, 290, 20, 5));
        label2 = control<QPushButton>(0xFFFFFFFFu, QRect(40, 290, 20, 5));
    }

    template <class W>
    W* control(unsigned id, const QRect& r)
    {
        auto* w = new W(this);
        DialogControls::SetControlId(w, id);
        w->setGeometry(r);
        return w;
    }

    QListWidget* list;
    QPushButton *close, *save, *info, *boxed, *unboxed, *label1, *label2;
    int initCalls = 0;

protected:
    bool OnInitDialog() override
    {
        CResizableDialog::OnInitDialog();
        ++initCalls;
        // The dialog's own initialisation may move controls: the references are taken after it.
        info->move(10, 262);
        AddGeometry(315, u"CX+CY");
        AddGeometry(1, u"x+Y");
        AddGeometry(319, u"X+Y");
        AddGeometry(316, u"Y");
        AddGeometry(400, u"CX"); // the box's rule replaces this one
        AddGeometry(0xFFFFFFFFu, u"Y");
        return true;
    }
};

TEST(ResizableDialog, ControlsFollowTheirRules)
{
    LayoutDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.initCalls, 1);
    EXPECT_EQ(dialog.GetInitialClientRect(), QRect(0, 0, 400, 300));
    const CGeometryLayout& layout = dialog.GetGeometryLayout();
    ASSERT_NE(layout.Find(400), nullptr);
    EXPECT_EQ(layout.Find(400)->rule.flags, AnchorRule::X | AnchorRule::Y);
    EXPECT_EQ(layout.Find(401), nullptr); // not completely inside the box
    EXPECT_EQ(layout.Find(316)->reference, QRect(10, 262, 80, 25));

    dialog.resize(500, 340);
    EXPECT_EQ(dialog.list->geometry(), QRect(10, 10, 480, 280));
    EXPECT_EQ(dialog.close->geometry(), QRect(210, 300, 80, 25));
    EXPECT_EQ(dialog.save->geometry(), QRect(410, 300, 80, 25));
    EXPECT_EQ(dialog.info->geometry(), QRect(10, 302, 80, 25));
    EXPECT_EQ(dialog.boxed->geometry(), QRect(200, 305, 30, 20));
    EXPECT_EQ(dialog.unboxed->geometry(), QRect(95, 265, 30, 20));
    // Only the first control with a shared id moves.
    EXPECT_EQ(dialog.label1->geometry(), QRect(10, 330, 20, 5));
    EXPECT_EQ(dialog.label2->geometry(), QRect(40, 290, 20, 5));
    EXPECT_EQ(dialog.GetLastClientRect(), QRect(0, 0, 500, 340));

    // Back to the initial size: every control at its reference; never smaller than that.
    dialog.resize(400, 300);
    EXPECT_EQ(dialog.list->geometry(), QRect(10, 10, 380, 240));
    EXPECT_EQ(dialog.save->geometry(), QRect(310, 260, 80, 25));
    EXPECT_EQ(dialog.boxed->geometry(), QRect(100, 265, 30, 20));
    dialog.resize(200, 100);
    EXPECT_EQ(dialog.size(), QSize(400, 300));
    EXPECT_EQ(dialog.minimumSize(), QSize(400, 300));
    EXPECT_EQ(dialog.list->geometry(), QRect(10, 10, 380, 240));

    // A removed control stays where it is.
    dialog.RemoveGeometry(319);
    dialog.resize(450, 300);
    EXPECT_EQ(dialog.save->geometry(), QRect(310, 260, 80, 25));
    EXPECT_EQ(dialog.list->geometry(), QRect(10, 10, 430, 240));
}

TEST(ResizableDialog, AMinimizedDialogMovesNothing)
{
    LayoutDialog dialog;
    dialog.show();
    dialog.setWindowState(Qt::WindowMinimized);
    QResizeEvent minimized(QSize(600, 400), QSize(400, 300));
    QApplication::sendEvent(&dialog, &minimized);
    EXPECT_EQ(dialog.save->geometry(), QRect(310, 260, 80, 25));

    dialog.setWindowState(Qt::WindowNoState);
    QResizeEvent restored(QSize(600, 400), QSize(400, 300));
    QApplication::sendEvent(&dialog, &restored);
    EXPECT_EQ(dialog.save->geometry(), QRect(510, 360, 80, 25));
}

TEST(ResizableDialog, RulesGivenBeforeShowingKeepTheirPlaceInTheList)
{
    LayoutDialog dialog;
    dialog.AddGeometry(401, u"X");
    dialog.AddGeometry(401, u"Y");
    ASSERT_EQ(dialog.GetGeometryLayout().Records().size(), 1u);
    EXPECT_EQ(dialog.GetGeometryLayout().Records()[0].rule.flags, AnchorRule::Y);
    // Nothing moves before the dialog was shown.
    dialog.resize(500, 400);
    EXPECT_EQ(dialog.unboxed->geometry(), QRect(95, 265, 30, 20));
    dialog.show();
    EXPECT_EQ(dialog.GetInitialClientRect().size(), QSize(500, 400));
    dialog.resize(500, 450);
    EXPECT_EQ(dialog.unboxed->geometry(), QRect(95, 315, 30, 20));
}

} // namespace

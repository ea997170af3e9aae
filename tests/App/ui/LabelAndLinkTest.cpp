/*
 * Checks CLabelCtrl's font, text and colour setters and how CStaticLink reacts to clicks. The
 * label tests compare the Qt font with the LogFont record that the control keeps in step with it.
 * For the links, the fixture installs a recording URL opener and a recording message service, so a
 * click records the URL handed on and any beep instead of reaching the desktop; click() sends a
 * press and a release at one point. A link shows blue (0, 0, 255) until an open succeeds, then
 * purple (0x80, 0, 0x80), and a refused or failed open beeps.
 */
#include "LabelCtrl.h"
#include "MessageService.h"
#include "StaticLink.h"
#include "UrlOpener.h"
#include "RecordingMessageService.h"
#include "RecordingUrlOpener.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nb;

namespace {

TEST(LabelCtrl, FontChangesKeepTheRestOfTheDefaultFont)
{
    CLabelCtrl label;
    // The application font turned into the same record, as the baseline that every later change is
    // compared with.
    const LogFont defaults = CLabelCtrl::LogFontOf(QApplication::font());
    EXPECT_EQ(label.GetLogFont().FaceName(), defaults.FaceName());
    EXPECT_EQ(label.GetLogFont().lfWeight, 400);

    // The setters return the label, so they can be chained. SetFontHeight(10) is kept as lfHeight
    // -10, while the Qt font gets a pixel size of 10.
    label.SetBold(true).SetFontHeight(10);
    EXPECT_EQ(label.GetLogFont().lfWeight, 700);
    EXPECT_EQ(label.GetLogFont().lfHeight, -10);
    EXPECT_EQ(label.GetLogFont().FaceName(), defaults.FaceName());
    EXPECT_EQ(label.font().weight(), QFont::Bold);
    EXPECT_EQ(QFontInfo(label.font()).pixelSize(), 10);

    // The face name is cut to 31 characters, "Liberation Serif with a name lo", and the Qt font
    // takes the cut name; the height set before survives.
    label.SetBold(false).SetFaceName(QStringLiteral("Liberation Serif with a name longer than the field"));
    EXPECT_EQ(label.font().weight(), QFont::Normal);
    EXPECT_EQ(label.GetLogFont().FaceName(), QStringLiteral("Liberation Serif with a name lo"));
    EXPECT_EQ(label.font().families().value(0), label.GetLogFont().FaceName());
    EXPECT_EQ(label.GetLogFont().lfHeight, -10);
}

TEST(LabelCtrl, TextAndColoursArePlain)
{
    CLabelCtrl label;
    // The markup and the ampersand stay literal because the label shows plain text.
    label.SetLabelText(QStringLiteral("<b>Norvi</b> & Co")).SetTextColor(Qt::darkRed).SetBkColor(Qt::yellow);
    EXPECT_EQ(label.text(), QStringLiteral("<b>Norvi</b> & Co"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::darkRed));
    label.resize(200, 30);
    // The bottom-right pixel shows that the background colour fills the whole label.
    const QImage image = label.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(199, 29)), QColor(Qt::yellow));
}

class StaticLinkTest : public ::testing::Test {
protected:
    // A press and a release at the same local point make a click; (2, 2) lies inside every size
    // the tests give a link.
    void click(QWidget* w, QPoint at = QPoint(2, 2))
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }

    RecordingUrlOpener opener;
    // Each scope is declared after its recorder, so it is destroyed before the recorder it was
    // given.
    ScopedUrlOpener openerScope{&opener};
    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
};

TEST_F(StaticLinkTest, WithoutATargetTheTextIsOpenedAndTheLinkTurnsPurple)
{
    CStaticLink link;
    // With no target, the shown text is the link.
    link.setText(QStringLiteral("https://www.norvi.example/service"));
    link.resize(200, 20);
    link.show();
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.GetLinkColor(), QColor(0, 0, 255));
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);

    click(&link);
    ASSERT_EQ(opener.urls().size(), 1u);
    EXPECT_EQ(opener.urls()[0], QUrl(QStringLiteral("https://www.norvi.example/service")));
    EXPECT_EQ(link.GetLink(), QStringLiteral("https://www.norvi.example/service"));
    EXPECT_EQ(link.GetLinkColor(), QColor(0x80, 0x00, 0x80));
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(0x80, 0x00, 0x80));
    // A successful open does not beep.
    EXPECT_TRUE(boxes.beeps().empty());

    // A second click opens it again and it stays purple.
    click(&link);
    EXPECT_EQ(opener.urls().size(), 2u);
    EXPECT_EQ(link.GetLinkColor(), QColor(0x80, 0x00, 0x80));
}

TEST_F(StaticLinkTest, TargetsAsTheShellIsGivenThem)
{
    struct Case {
        const char* target;
        const char* url; // nullptr: refused before the desktop is asked
    } cases[] = {
        {"mailto:service@norvi.example", "mailto:service@norvi.example"},
        {"www.norvi.example", "http://www.norvi.example"},
        {"WWW.norvi.example/x", "http://WWW.norvi.example/x"},
        {"http://norvi.example", "http://norvi.example"},
        {"file-that-does-not-exist.pdf", nullptr},
        {"javascript:alert(1)", nullptr},
    };
    for (const auto& c : cases) {
        opener.clear();
        boxes.clear();
        CStaticLink link(QString::fromLatin1(c.target));
        link.setText(QStringLiteral("Service"));
        link.resize(100, 20);
        click(&link);
        if (c.url) {
            ASSERT_EQ(opener.urls().size(), 1u) << c.target;
            EXPECT_EQ(opener.urls()[0], QUrl(QString::fromLatin1(c.url))) << c.target;
            EXPECT_EQ(link.GetLinkColor(), QColor(0x80, 0x00, 0x80)) << c.target;
        } else {
            EXPECT_TRUE(opener.urls().empty()) << c.target;
            EXPECT_EQ(boxes.beeps().size(), 1u) << c.target;
            EXPECT_EQ(link.GetLinkColor(), QColor(0, 0, 255)) << c.target;
        }
    }
}

TEST_F(StaticLinkTest, ATargetThatDoesNotOpenBeepsAndStaysBlue)
{
    // The opener is asked once but reports failure, so the link beeps and keeps its blue.
    opener.setResult(false);
    CStaticLink link(QStringLiteral("mailto:service@norvi.example"));
    link.setText(QStringLiteral("E-Mail"));
    link.resize(100, 20);
    click(&link);
    EXPECT_EQ(opener.urls().size(), 1u);
    EXPECT_EQ(boxes.beeps().size(), 1u);
    EXPECT_EQ(link.GetLinkColor(), QColor(0, 0, 255));
}

TEST_F(StaticLinkTest, ADocumentOpensAndAProgramDoesNot)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("Handbuch.pdf"));
    // Creates the empty document; the temporary QFile closes it at the end of the statement.
    QFile(doc).open(QIODevice::WriteOnly);
    const QString program = dir.filePath(QStringLiteral("setup.sh"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Owner execute permission makes this file a program, which the link refuses with a beep
        // instead of opening.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    CStaticLink link(doc);
    link.resize(100, 20);
    click(&link);
    ASSERT_EQ(opener.urls().size(), 1u);
    // A local path is handed on as a file URL.
    EXPECT_EQ(opener.urls()[0], QUrl::fromLocalFile(doc));

    CStaticLink run(program);
    run.resize(100, 20);
    click(&run);
    EXPECT_EQ(opener.urls().size(), 1u);
    EXPECT_EQ(boxes.beeps().size(), 1u);
}

TEST_F(StaticLinkTest, NothingToOpenDoesNothing)
{
    // With no target and no text, the click opens nothing and does not beep.
    CStaticLink link;
    link.resize(100, 20);
    click(&link);
    EXPECT_TRUE(opener.urls().empty());
    EXPECT_TRUE(boxes.beeps().empty());

    // A press that ends outside the label is no click.
    CStaticLink moved(QStringLiteral("http://norvi.example"));
    moved.resize(100, 20);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&moved, &press);
    // The release lands at x 150, beyond the label's 100-pixel width.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(150, 2), QPointF(150, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&moved, &release);
    EXPECT_TRUE(opener.urls().empty());
}

} // namespace

// The data-logging parameters dialog: its ranges and the expected storage while it is edited.
#include "DialogControls.h"
#include "DialogKeyboard.h"
#include "KeepPicture.h"
#include "MessageService.h"
#include "datalogging/DataLoggingParamsDlg.h"

#include <QLabel>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// Finds a dialog control by id and expects it to be a spin box. If it is not, the expectation
// fails and null is returned, so a caller that dereferences the result must check it first.
QSpinBox* spin(QWidget& dialog, unsigned id)
{
    auto* box = qobject_cast<QSpinBox*>(DialogControls::Find(&dialog, id));
    EXPECT_NE(box, nullptr) << id;
    return box;
}

// Returns an empty string when the size label is missing, so the comparison fails rather than the
// test stopping.
QString sizeLabel(QWidget& dialog)
{
    auto* label = qobject_cast<QLabel*>(DialogControls::Find(&dialog, CDataLoggingParamsDlg::IDC_SIZE));
    EXPECT_NE(label, nullptr);
    return label ? label->text() : QString();
}

} // namespace

TEST(DataLoggingParamsDlgTest, RatesAndSpansStayInTheirRanges)
{
    struct Case {
        const char* what;
        int rate, minutes;           // handed in
        int shownRate, shownMinutes; // offered
    };
    // Rates are clamped to 1..120 and minutes to 1..32767. For example, 121 and 32768 become 120
    // and 32767, while 0 and every negative value become 1.
    const Case cases[] = {
        {"as stored", 5, 10, 5, 10},
        {"below the ranges", 0, 0, 1, 1},
        {"above the ranges", 121, 32768, 120, 32767},
        {"at the edges", 120, 32767, 120, 32767},
        {"negative", -3, -60, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A figure that names both inputs, so a wrong one shows.
        CDataLoggingParamsDlg dialog(c.rate, c.minutes, [](int rate, int minutes) { return rate * 100000 + minutes; });
        EXPECT_EQ(dialog.GetRate(), c.shownRate);
        EXPECT_EQ(dialog.GetMinutes(), c.shownMinutes);
        // For the case above the ranges: 120 * 100000 + 32767 = 12032767, so "12032767 kB" is
        // expected. The getter and the label must show the same text.
        const QString expected = QString::number(c.shownRate * 100000 + c.shownMinutes) + QStringLiteral(" kB");
        EXPECT_EQ(dialog.GetSizeText(), expected);
        EXPECT_EQ(sizeLabel(dialog), expected);

        QSpinBox* rate = spin(dialog, CDataLoggingParamsDlg::IDC_RATE);
        QSpinBox* minutes = spin(dialog, CDataLoggingParamsDlg::IDC_SPAN);
        ASSERT_TRUE(rate && minutes);
        EXPECT_EQ(rate->minimum(), 1);
        EXPECT_EQ(rate->maximum(), 120);
        EXPECT_EQ(minutes->minimum(), 1);
        EXPECT_EQ(minutes->maximum(), 32767);
    }
}

TEST(DataLoggingParamsDlgTest, TheExpectedStorageFollowsEveryEdit)
{
    std::vector<std::pair<int, int>> asked;
    // Records every pair the dialog asks about, so the last entry shows which values it used after
    // clamping.
    CDataLoggingParamsDlg dialog(2, 5, [&](int rate, int minutes) {
        asked.emplace_back(rate, minutes);
        return rate * 1000 + minutes;
    });
    spin(dialog, CDataLoggingParamsDlg::IDC_RATE)->setValue(3);
    // The rate is now 3 and the minutes are still 5: 3 * 1000 + 5 = 3005.
    EXPECT_EQ(dialog.GetSizeText(), QStringLiteral("3005 kB"));
    spin(dialog, CDataLoggingParamsDlg::IDC_SPAN)->setValue(32767);
    // 3 * 1000 + 32767 = 35767.
    EXPECT_EQ(dialog.GetSizeText(), QStringLiteral("35767 kB"));
    // Typed beyond the range: the range's end is kept.
    spin(dialog, CDataLoggingParamsDlg::IDC_RATE)->setValue(500);
    EXPECT_EQ(dialog.GetRate(), 120);
    // 500 is clamped to 120: 120 * 1000 + 32767 = 152767. The callback was also asked with the
    // clamped rate.
    EXPECT_EQ(dialog.GetSizeText(), QStringLiteral("152767 kB"));
    EXPECT_EQ(asked.back(), std::make_pair(120, 32767));
}

TEST(DataLoggingParamsDlgTest, TheTitleIsShownWholeAndTabFollowsTheControls)
{
    CDataLoggingParamsDlg dialog(2, 5, [](int, int) { return 1; });
    ASSERT_TRUE(ShowActive(dialog));
    keepPicture(dialog.grab(), QStringLiteral("datalogging_parameters.png"));
    // Room for the whole title in a bold title-bar font beside the title bar's icon and buttons.
    QFont bold = dialog.font();
    bold.setBold(true);
    EXPECT_GE(dialog.width(), QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + 120);
    // The two spin boxes come first, then OK and Cancel. Any other order fails.
    EXPECT_EQ(TabChain(), (std::vector<unsigned>{CDataLoggingParamsDlg::IDC_RATE, CDataLoggingParamsDlg::IDC_SPAN,
                                                 IDOK, IDCANCEL}));
    // No label may show an ampersand as text.
    EXPECT_EQ(LabelsShowingAmpersand(dialog), QStringList());
}

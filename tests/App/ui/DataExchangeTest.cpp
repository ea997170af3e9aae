/*
 * Checks dialog data exchange: the DDX_ helpers move values between variables and controls found
 * by id in both directions of UpdateData, and the DDV_ helpers check what was just read.
 * ExchangeDialog lets each test supply its DoDataExchange as a lambda over local variables. The
 * DataExchange fixture sends message boxes to a recording service, so refusal texts, their box
 * type and the focus left on the refused control can be compared. Also covered: the date and time
 * text parsers and calendar helpers, combos filled from a string table, one OLE date made of two
 * edits, and a property sheet that keeps a page with a refused value in front.
 */
#include "BaseDialog.h"
#include "BasePropertyPage.h"
#include "BasePropertySheet.h"
#include "DataExchange.h"
#include "DataExchangeHelpers.h"
#include "DateTimeText.h"
#include "DialogControls.h"
#include "DialogDataExchange.h"
#include "UiTestSupport.h"
#include "RecordingMessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>

using namespace nb;
using namespace nb::test;

namespace {

// Texts of the resources as they ship (the deliverable's own table is compiled in).
const QString kInvalidDate = QStringLiteral("Bitte geben Sie ein gültiges Datum an!");
const QString kNotFound = QStringLiteral("Der Eintrag wurde nicht gefunden !");
const QString kPositive = QStringLiteral("Geben Sie bitte eine positive ganze Zahl ein.");
const QString kInteger = QStringLiteral("Geben Sie bitte eine ganze Zahl ein.");
const QString kNumber = QStringLiteral("Geben Sie bitte eine Zahl ein.");

// Both bounds come in as finished strings, so each test controls exactly how negative or large
// bounds read in the expected message.
QString intRange(const QString& lo, const QString& hi)
{
    return QStringLiteral("Geben Sie bitte eine ganze Zahl zwischen %1 und %2 ein.").arg(lo, hi);
}

// Local wall-clock time as epoch seconds, the form the date and time edits are expected to read
// and write.
time_t localSecs(int y, int mo, int d, int h, int mi, int s)
{
    return time_t(QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch());
}

// A dialog whose exchange is given by the test.
class ExchangeDialog : public CBaseDialog {
public:
    ExchangeDialog() : CBaseDialog(4711) { resize(300, 200); }

    // The id tag is how the DDX helpers find a control; the dialog owns it as a child.
    QLineEdit* edit(unsigned id)
    {
        auto* e = new QLineEdit(this);
        DialogControls::SetControlId(e, id);
        return e;
    }
    QComboBox* combo(unsigned id)
    {
        auto* c = new QComboBox(this);
        DialogControls::SetControlId(c, id);
        return c;
    }

    // Left empty, DoDataExchange does nothing and every exchange moves no value.
    std::function<void(CDataExchange*)> exchange;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        if (exchange)
            exchange(pDX);
    }
};

class DataExchange : public ::testing::Test {
protected:
    // The texts of the boxes shown so far; the record is cleared.
    QStringList takeBoxes()
    {
        QStringList texts;
        for (const auto& box : boxes.boxes()) {
            EXPECT_EQ(box.type, unsigned(MB_OK | MB_ICONEXCLAMATION)) << box.text.toStdString();
            texts << box.text;
        }
        boxes.clear();
        return texts;
    }

    // Declared before the scope, so the recorder exists for as long as the scope routes boxes to
    // it.
    RecordingMessageService boxes;
    ScopedMessageService scope{&boxes};
};

TEST(DateTimeText, DatesInGermanOrderWithTwoDigitYears)
{
    // Two-digit years map to 1970-2037: 70-99 to 19xx, 00-37 to 20xx, and 38-69 are refused.
    // Four-digit years, separators other than dots and impossible days or months are refused too;
    // spaces around the fields are allowed.
    struct Case {
        const char* text;
        QDate date; // null: refused
    } cases[] = {
        {"1.2.3", QDate(2003, 2, 1)},
        {"01.02.03", QDate(2003, 2, 1)},
        {" 31 . 12 . 99", QDate(1999, 12, 31)},
        {"1.1.70", QDate(1970, 1, 1)},
        {"31.12.37", QDate(2037, 12, 31)},
        {"29.2.00", QDate(2000, 2, 29)},
        {"29.2.04", QDate(2004, 2, 29)},
        {"1.2.3.", QDate(2003, 2, 1)},  // what follows the year is not looked at
        {"29.2.01", QDate()},           // 2001 is no leap year
        {"1.1.38", QDate()},            // 2038
        {"31.12.69", QDate()},          // 2069
        {"1.1.1999", QDate()},          // four digits
        {"31.4.05", QDate()},
        {"0.1.05", QDate()},
        {"1.0.05", QDate()},
        {"1.13.05", QDate()},
        {"1.2", QDate()},
        {"1-2-3", QDate()},
        {"a.b.c", QDate()},
        {"-1.1.5", QDate()},
        {"1.1.-1", QDate()},            // no wrap round to 1999
        {"", QDate()},
        {"99999999999999999999.1.05", QDate()},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseDateText(QString::fromUtf8(c.text));
        // A null expected date marks text the parser must refuse.
        if (c.date.isNull())
            EXPECT_FALSE(parsed.has_value()) << c.text;
        else
            EXPECT_EQ(parsed.value_or(QDate()), c.date) << c.text;
    }
    // Day and month are padded to two digits and the year is cut to two.
    EXPECT_EQ(FormatDateText(QDate(2003, 2, 1)), QStringLiteral("01.02.03"));
    EXPECT_EQ(FormatDateText(QDate(1999, 12, 31)), QStringLiteral("31.12.99"));
}

TEST(DateTimeText, TimesByKind)
{
    // The kind picks the form: a lone number fills the field it names ("45" as minutes gives
    // 00:45:00), and text after the last field is ignored, as " 8 : 9 : 10 Uhr" shows.
    struct Case {
        const char* text;
        int kind;
        QTime time; // null: refused
    } cases[] = {
        {"7:5", TIME_TEXT_HOURS_MINUTES, QTime(7, 5, 0)},
        {"7:05:00", TIME_TEXT_HOURS_MINUTES, QTime()},
        {"23:59:59", TIME_TEXT_FULL, QTime(23, 59, 59)},
        {"23:59:60", TIME_TEXT_FULL, QTime()},
        {"24:00:00", TIME_TEXT_FULL, QTime()},
        {"0:60:0", TIME_TEXT_FULL, QTime()},
        {"12:30", TIME_TEXT_FULL, QTime()},
        {"12:30:15", 17, QTime(12, 30, 15)}, // any other kind is the full form
        {"7", TIME_TEXT_HOURS, QTime(7, 0, 0)},
        {"7:00", TIME_TEXT_HOURS, QTime()},
        {"45", TIME_TEXT_MINUTES, QTime(0, 45, 0)},
        {"45", TIME_TEXT_SECONDS, QTime(0, 0, 45)},
        {"24", TIME_TEXT_HOURS, QTime()},
        {"60", TIME_TEXT_SECONDS, QTime()},
        {"", TIME_TEXT_HOURS, QTime()},
        {"x:y:z", TIME_TEXT_FULL, QTime()},
        {"-1:00:00", TIME_TEXT_FULL, QTime()},
        {" 8 : 9 : 10 Uhr", TIME_TEXT_FULL, QTime(8, 9, 10)},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseTimeText(QString::fromUtf8(c.text), c.kind);
        if (c.time.isNull())
            EXPECT_FALSE(parsed.has_value()) << c.text << " kind " << c.kind;
        else
            EXPECT_EQ(parsed.value_or(QTime()), c.time) << c.text << " kind " << c.kind;
    }
    const QTime t(7, 5, 9);
    EXPECT_EQ(FormatTimeText(t, TIME_TEXT_HOURS), QStringLiteral("07"));
    EXPECT_EQ(FormatTimeText(t, TIME_TEXT_MINUTES), QStringLiteral("05"));
    EXPECT_EQ(FormatTimeText(t, TIME_TEXT_SECONDS), QStringLiteral("09"));
    EXPECT_EQ(FormatTimeText(t, TIME_TEXT_HOURS_MINUTES), QStringLiteral("07:05"));
    EXPECT_EQ(FormatTimeText(t, TIME_TEXT_FULL), QStringLiteral("07:05:09"));
}

TEST(DateTimeText, CalendarRules)
{
    struct Case {
        int year;
        bool leap;
    } years[] = {{2000, true}, {1900, false}, {2004, true}, {2001, false},
                 {1600, true}, {1700, false}, {1500, true}, {1581, false}, {1582, false}, {1584, true}};
    for (const auto& c : years)
        EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
    EXPECT_EQ(DaysInMonth(2, 2000), 29);
    EXPECT_EQ(DaysInMonth(2, 1900), 28);
    EXPECT_EQ(DaysInMonth(4, 2001), 30);
    EXPECT_EQ(DaysInMonth(12, 2001), 31);
    // A month outside 1 to 12 answers 0 days.
    EXPECT_EQ(DaysInMonth(0, 2001), 0);
    EXPECT_EQ(DaysInMonth(13, 2001), 0);
}

TEST_F(DataExchange, WordsRefuseWhatDoesNotFitSixteenBits)
{
    // Numbers too big for 16 bits get the 0 to 65535 range message. Signs other than plus, empty
    // text, trailing junk, inner spaces and hex get the positive-integer message.
    struct Case {
        const char* text;
        bool ok;
        uint16_t value;
        QString message;
    } cases[] = {
        {"42", true, 42, {}},
        {" 7\t", true, 7, {}},
        {"+5", true, 5, {}},
        {"65535", true, 65535, {}},
        {"65536", false, 0, intRange(QStringLiteral("0"), QStringLiteral("65535"))},
        {"70000", false, 0, intRange(QStringLiteral("0"), QStringLiteral("65535"))},
        {"99999999999999999999", false, 0, intRange(QStringLiteral("0"), QStringLiteral("65535"))},
        {"-1", false, 0, kPositive},
        {"", false, 0, kPositive},
        {"12a", false, 0, kPositive},
        {"1 2", false, 0, kPositive},
        {"0x10", false, 0, kPositive},
    };
    for (const auto& c : cases) {
        ExchangeDialog dialog;
        QLineEdit* edit = dialog.edit(1000);
        QLineEdit* other = dialog.edit(1001);
        // Seeded with 1234 so every refusal can be seen to leave the variable untouched.
        uint16_t value = 1234;
        dialog.exchange = [&](CDataExchange* pDX) { DDX_TextWord(pDX, 1000, value); };
        dialog.show();
        // Showing the dialog loads the variable into the edit.
        EXPECT_EQ(edit->text(), QStringLiteral("1234"));
        // Focus moves away first, so a refusal is seen to bring it back to the edit.
        other->setFocus();
        edit->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(dialog.UpdateData(true), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 1234) << c.text;
        const QStringList shown = takeBoxes();
        if (c.ok) {
            EXPECT_TRUE(shown.isEmpty()) << c.text;
        } else {
            EXPECT_EQ(shown, QStringList{c.message}) << c.text;
            // The refused control gets the focus with its text selected.
            EXPECT_EQ(dialog.focusWidget(), edit) << c.text;
            EXPECT_EQ(edit->selectedText(), edit->text()) << c.text;
        }
    }
}

TEST_F(DataExchange, OkKeepsTheDialogOpenUntilTheValuesAreTaken)
{
    ExchangeDialog dialog;
    QLineEdit* count = dialog.edit(1000);
    QLineEdit* name = dialog.edit(1001);
    int number = 5;
    QString text = QStringLiteral("Pumpe");
    dialog.exchange = [&](CDataExchange* pDX) {
        DDX_Text(pDX, 1000, number);
        // The check follows the exchange that filled number, which is why a refused 16 is already
        // stored in it.
        DDV_MinMaxInt(pDX, number, 0, 15);
        DDX_Text(pDX, 1001, text);
        DDV_MaxChars(pDX, text, 8);
    };
    dialog.show();
    EXPECT_EQ(count->text(), QStringLiteral("5"));
    EXPECT_EQ(name->text(), QStringLiteral("Pumpe"));
    // The length check also limits the edit to 8 characters when the dialog loads.
    EXPECT_EQ(name->maxLength(), 8);

    count->setText(QStringLiteral("16"));
    // accept runs the saving exchange; a refusal shows its box and keeps the dialog open.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(takeBoxes(), QStringList{intRange(QStringLiteral("0"), QStringLiteral("15"))});
    EXPECT_EQ(dialog.focusWidget(), count);
    // A validation runs on the member its exchange has just taken.
    EXPECT_EQ(number, 16);

    count->setText(QStringLiteral("zwölf"));
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(takeBoxes(), QStringList{kInteger});

    count->setText(QStringLiteral("-3000000000"));
    dialog.accept();
    // Text outside the int range gets the range message with the int bounds.
    EXPECT_EQ(takeBoxes(), QStringList{intRange(QStringLiteral("-2147483648"), QStringLiteral("2147483647"))});

    // The edit takes no more than the limit.
    count->setText(QStringLiteral("12"));
    name->setText(QStringLiteral("Kühlwasser"));
    EXPECT_EQ(name->text(), QStringLiteral("Kühlwass"));

    name->setText(QStringLiteral("Kühler"));
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(number, 12);
    EXPECT_EQ(text, QStringLiteral("Kühler"));
    EXPECT_TRUE(takeBoxes().isEmpty());
}

TEST_F(DataExchange, MaxCharsNeverCutsATextAlreadyThere)
{
    ExchangeDialog dialog;
    QLineEdit* name = dialog.edit(1001);
    QString text = QStringLiteral("ein sehr langer Name");
    dialog.exchange = [&](CDataExchange* pDX) {
        DDX_Text(pDX, 1001, text);
        DDV_MaxChars(pDX, text, 8);
    };
    // Loading shows the whole 20-character text even though the 8-character limit is in force;
    // saving then refuses it and leaves text as it was.
    dialog.show();
    EXPECT_EQ(name->text(), text);
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(takeBoxes(), QStringList{QStringLiteral("Geben Sie bitte nicht mehr als 8 Zeichen ein.")});
    EXPECT_EQ(dialog.focusWidget(), name);
    EXPECT_EQ(text, QStringLiteral("ein sehr langer Name"));
}

TEST_F(DataExchange, NumbersIgnoreTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Restore {
        QLocale locale;
        // Restores the locale even when a check fails part way through.
        ~Restore() { QLocale::setDefault(locale); }
    } restore{before};
    ExchangeDialog dialog;
    QLineEdit* edit = dialog.edit(1000);
    double value = 0.1;
    dialog.exchange = [&](CDataExchange* pDX) {
        DDX_Text(pDX, 1000, value);
        DDV_MinMaxDouble(pDX, value, -1.5, 1000.0);
    };
    dialog.show();
    // Loading writes a dot although the default locale writes decimal commas.
    EXPECT_EQ(edit->text(), QStringLiteral("0.1"));

    struct Case {
        const char* text;
        bool ok;
        double value;
        QString message;
    } cases[] = {
        {"2.5", true, 2.5, {}},
        {" 1e2 ", true, 100.0, {}},
        {"-1.5", true, -1.5, {}},
        {"2,5", false, 0, kNumber},
        {"inf", false, 0, kNumber},
        {"0x10", false, 0, kNumber},
        {"1000.5", false, 0, QStringLiteral("Geben Sie bitte eine Zahl zwischen -1.5 und 1000 ein.")},
    };
    for (const auto& c : cases) {
        edit->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(dialog.UpdateData(true), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        EXPECT_EQ(takeBoxes(), c.ok ? QStringList() : QStringList{c.message}) << c.text;
    }
}

TEST_F(DataExchange, EditTimeKeepsTheDateAndFollowsTheEnableFlag)
{
    ExchangeDialog dialog;
    QLineEdit* edit = dialog.edit(1000);
    time_t when = localSecs(2003, 2, 1, 7, 5, 9);
    bool enable = false;
    int kind = TIME_TEXT_HOURS_MINUTES;
    // The lambda reads enable and kind on each exchange, so changing them between calls takes
    // effect.
    dialog.exchange = [&](CDataExchange* pDX) { DDX_EditTime(pDX, 1000, when, kind, enable); };
    dialog.show();
    EXPECT_EQ(edit->text(), QStringLiteral("07:05"));
    EXPECT_FALSE(edit->isEnabled());

    enable = true;
    edit->setText(QStringLiteral("18:30"));
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_TRUE(edit->isEnabled());
    // Only the time of day changes; 1 February 2003 is kept.
    EXPECT_EQ(when, localSecs(2003, 2, 1, 18, 30, 0));

    edit->setText(QStringLiteral("18:30:00"));
    EXPECT_FALSE(dialog.UpdateData(true));
    // A refused time reports the same invalid-date message as a refused date.
    EXPECT_EQ(takeBoxes(), QStringList{kInvalidDate});
    EXPECT_EQ(when, localSecs(2003, 2, 1, 18, 30, 0));
    EXPECT_EQ(dialog.focusWidget(), edit);

    // Only the first 63 characters are read.
    kind = TIME_TEXT_FULL;
    // 61 spaces plus "1:2:3" is 66 characters; the first 63 end after "1:", so the full form lacks
    // its fields and is refused.
    edit->setText(QString(61, u' ') + QStringLiteral("1:2:3"));
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(takeBoxes(), QStringList{kInvalidDate});
}

TEST_F(DataExchange, EditDateKeepsTheTimeOfDay)
{
    ExchangeDialog dialog;
    QLineEdit* edit = dialog.edit(1000);
    time_t when = localSecs(1999, 12, 31, 23, 15, 0);
    dialog.exchange = [&](CDataExchange* pDX) { DDX_EditDate(pDX, 1000, when, true); };
    dialog.show();
    EXPECT_EQ(edit->text(), QStringLiteral("31.12.99"));

    edit->setText(QStringLiteral("1.2.3"));
    EXPECT_TRUE(dialog.UpdateData(true));
    // The new date takes the old time of day, 23:15.
    EXPECT_EQ(when, localSecs(2003, 2, 1, 23, 15, 0));

    for (const char* bad : {"29.2.01", "1.1.38", "1.1.1999", "31.12.69"}) {
        edit->setText(QString::fromLatin1(bad));
        EXPECT_FALSE(dialog.UpdateData(true)) << bad;
        EXPECT_EQ(takeBoxes(), QStringList{kInvalidDate}) << bad;
        EXPECT_EQ(when, localSecs(2003, 2, 1, 23, 15, 0)) << bad;
    }
}

TEST_F(DataExchange, DateAndTimeMakeOneOleDate)
{
    ExchangeDialog dialog;
    QLineEdit* date = dialog.edit(291);
    QLineEdit* time = dialog.edit(288);
    date->setEnabled(false);
    // 1 February 2003, 06:00: days since 30 December 1899 and a quarter day.
    double ole = 37653.25;
    dialog.exchange = [&](CDataExchange* pDX) { DDX_DateAndTime(pDX, 291, 288, ole, TIME_TEXT_FULL); };
    dialog.show();
    EXPECT_EQ(date->text(), QStringLiteral("01.02.03"));
    EXPECT_EQ(time->text(), QStringLiteral("06:00:00"));
    // The exchange enables the date edit although it started disabled.
    EXPECT_TRUE(date->isEnabled());

    date->setText(QStringLiteral("2.2.03"));
    time->setText(QStringLiteral("18:00:00"));
    EXPECT_TRUE(dialog.UpdateData(true));
    // 37654 days is 2 February 2003, and 0.75 of a day is 18:00.
    EXPECT_DOUBLE_EQ(ole, 37654.75);

    time->setText(QStringLiteral("18:00"));
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(takeBoxes(), QStringList{kInvalidDate});
    // The focus goes to whichever edit was refused: the time edit here, the date edit below.
    EXPECT_EQ(dialog.focusWidget(), time);
    EXPECT_DOUBLE_EQ(ole, 37654.75);

    date->setText(QStringLiteral("30.2.03"));
    time->setText(QStringLiteral("18:00:00"));
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(takeBoxes(), QStringList{kInvalidDate});
    EXPECT_EQ(dialog.focusWidget(), date);
}

TEST_F(DataExchange, ComboItemDataSelectsAndTakesTheItem)
{
    ExchangeDialog dialog;
    QComboBox* combo = dialog.combo(32962);
    combo->addItem(QStringLiteral("Alle Geräte"), -1);
    combo->addItem(QStringLiteral("Motor 1"), 7);
    combo->addItem(QStringLiteral("Motor 2"), 9);
    // An item without data counts as 0, so a variable of 0 selects it.
    combo->addItem(QStringLiteral("ohne Daten"));
    int32_t device = 9;
    bool message = true;
    dialog.exchange = [&](CDataExchange* pDX) { DDX_CBItemData(pDX, 32962, device, message); };

    // Loading: the first item with the member's data.
    EXPECT_TRUE(dialog.UpdateData(false));
    // Loading selects the first item whose data matches: 9 is item 2.
    EXPECT_EQ(combo->currentIndex(), 2);
    device = 0;
    EXPECT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(combo->currentIndex(), 3);

    // No item carries the member's data: the exchange fails, with the message only when asked.
    device = 8;
    EXPECT_FALSE(dialog.UpdateData(false));
    EXPECT_EQ(takeBoxes(), QStringList{kNotFound});
    message = false;
    EXPECT_FALSE(dialog.UpdateData(false));
    EXPECT_TRUE(takeBoxes().isEmpty());

    // Saving: the selected item's data; nothing selected leaves the member.
    combo->setCurrentIndex(1);
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(device, 7);
    combo->setCurrentIndex(-1);
    EXPECT_TRUE(dialog.UpdateData(true));
    // With no selection, saving succeeds and leaves the variable as it was.
    EXPECT_EQ(device, 7);
    combo->setCurrentIndex(0);
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(device, -1);

    // Thirty-two bits: -1 and 0xFFFFFFFF are the same data.
    uint32_t dword = 0xFFFFFFFFu;
    dialog.exchange = [&](CDataExchange* pDX) { DDX_CBItemDataDword(pDX, 32962, dword, true); };
    combo->setCurrentIndex(2);
    EXPECT_TRUE(dialog.UpdateData(false));
    // 0xFFFFFFFF selects the item carrying -1.
    EXPECT_EQ(combo->currentIndex(), 0);
    combo->setCurrentIndex(2);
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dword, 9u);
}

TEST_F(DataExchange, ComboFilledFromTheStringTable)
{
    LanguageTexts texts;
    texts.string(500, QStringLiteral("Stunden")).string(501, QStringLiteral("Minuten")).string(502, QStringLiteral("Alle"));
    // The string ids 500 to 502 resolve to the texts set here.
    texts.install();
    const ComboStringEntry table[] = {{500, 3600}, {501, 60}, {502, -1}};

    ExchangeDialog dialog;
    QComboBox* plain = dialog.combo(100);
    plain->addItem(QStringLiteral("alt"));
    QComboBox* sorted = dialog.combo(101);
    sorted->setInsertPolicy(QComboBox::InsertAlphabetically);

    // The result is 1 for a filled combo. The old "alt" item is gone, so the fill replaces
    // existing items and selects none; the count 3 limits how many table rows are used.
    EXPECT_EQ(FillComboFromStringTable(&dialog, 100, table, 3), 1);
    ASSERT_EQ(plain->count(), 3);
    EXPECT_EQ(plain->itemText(0), QStringLiteral("Stunden"));
    EXPECT_EQ(plain->itemText(2), QStringLiteral("Alle"));
    EXPECT_EQ(plain->itemData(1).toInt(), 60);
    EXPECT_EQ(plain->currentIndex(), -1);

    // Without a count the whole table is used; the sorted combo is expected to order the texts
    // alphabetically, each keeping its own data.
    EXPECT_EQ(FillComboFromStringTable(&dialog, 101, table), 1);
    ASSERT_EQ(sorted->count(), 3);
    EXPECT_EQ(sorted->itemText(0), QStringLiteral("Alle"));
    EXPECT_EQ(sorted->itemText(1), QStringLiteral("Minuten"));
    EXPECT_EQ(sorted->itemText(2), QStringLiteral("Stunden"));
    EXPECT_EQ(sorted->itemData(0).toInt(), -1);

    // No control has id 102, so the fill answers 0.
    EXPECT_EQ(FillComboFromStringTable(&dialog, 102, table), 0);

    // The item data exchange finds the entries by their data.
    int32_t unit = 60;
    dialog.exchange = [&](CDataExchange* pDX) { DDX_CBItemData(pDX, 101, unit); };
    EXPECT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(sorted->currentText(), QStringLiteral("Minuten"));
}

TEST_F(DataExchange, ChecksRadiosAndListsByIndex)
{
    ExchangeDialog dialog;
    auto* check = new QCheckBox(&dialog);
    DialogControls::SetControlId(check, 16003);
    QRadioButton* radios[3];
    for (unsigned i = 0; i < 3; ++i) {
        radios[i] = new QRadioButton(&dialog);
        // The radios get consecutive ids 1019 to 1021; DDX_Radio takes the first id and exchanges
        // the index of the checked button in that run.
        DialogControls::SetControlId(radios[i], 1019 + i);
    }
    QComboBox* combo = dialog.combo(109);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    auto* list = new QListWidget(&dialog);
    DialogControls::SetControlId(list, 315);
    list->addItems({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});

    int checked = 1, setting = 2, index = 1, row = 2;
    dialog.exchange = [&](CDataExchange* pDX) {
        DDX_Check(pDX, 16003, checked);
        DDX_Radio(pDX, 1019, setting);
        DDX_CBIndex(pDX, 109, index);
        DDX_LBIndex(pDX, 315, row);
    };
    EXPECT_TRUE(dialog.UpdateData(false));
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(radios[2]->isChecked());
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(list->currentRow(), 2);

    // -1 unchecks the whole group.
    setting = -1;
    EXPECT_TRUE(dialog.UpdateData(false));
    EXPECT_FALSE(radios[0]->isChecked() || radios[1]->isChecked() || radios[2]->isChecked());

    check->setChecked(false);
    radios[1]->setChecked(true);
    combo->setCurrentIndex(0);
    list->setCurrentRow(0);
    EXPECT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(setting, 1);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(row, 0);
}

TEST_F(DataExchange, ValidationLengthAndWordRange)
{
    ExchangeDialog dialog;
    QLineEdit* name = dialog.edit(1000);
    QLineEdit* port = dialog.edit(1001);
    QString text;
    uint16_t number = 0;
    dialog.exchange = [&](CDataExchange* pDX) {
        DDX_Text(pDX, 1000, text);
        DDV_MinLength(pDX, text, 4);
        DDX_TextWord(pDX, 1001, number);
        DDV_MinMaxWord(pDX, number, 1, 255);
    };
    dialog.show();
    name->setText(QStringLiteral("abc"));
    port->setText(QStringLiteral("3"));
    // The first refusal in exchange order is reported alone, so the short name is reported and the
    // port is not checked yet.
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(takeBoxes(), QStringList{QStringLiteral("Der eingegebene Text muss eine Länge von mind. 4 Zeichen haben !")});
    EXPECT_EQ(dialog.focusWidget(), name);

    name->setText(QStringLiteral("abcd"));
    port->setText(QStringLiteral("256"));
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(takeBoxes(), QStringList{intRange(QStringLiteral("1"), QStringLiteral("255"))});
    // With the name accepted, the port's range check now refuses 256 and takes the focus.
    EXPECT_EQ(dialog.focusWidget(), port);
}

TEST_F(DataExchange, AMissingControlFailsTheExchangeWithoutABox)
{
    ExchangeDialog dialog;
    int value = 3;
    dialog.exchange = [&](CDataExchange* pDX) { DDX_Text(pDX, 999, value); };
    // An id no control carries fails both directions without a box and without touching the
    // variable.
    EXPECT_FALSE(dialog.UpdateData(false));
    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(value, 3);
    EXPECT_TRUE(takeBoxes().isEmpty());
}

TEST_F(DataExchange, ThePromptTakesItsArgumentsWithoutFormatting)
{
    // %1 and %2 are replaced in one pass, so the argument "%2" is not replaced again; %s, %d and
    // %3, which have no argument, stay as written.
    EXPECT_EQ(CDataExchange::FormatPrompt(QStringLiteral("von %1 bis %2, %1 %s %d %3"), {QStringLiteral("%2"), QStringLiteral("b")}),
              QStringLiteral("von %2 bis b, %2 %s %d %3"));
}

// A page of a sheet: its values must read before the sheet lets it go.
class ExchangePage : public CBasePropertyPage {
public:
    ExchangePage() : CBasePropertyPage(303)
    {
        edit = new QLineEdit(this);
        DialogControls::SetControlId(edit, 1000);
    }
    QLineEdit* edit;
    // Seeded with 2 so loading the page is visible in its edit.
    uint16_t port = 2;
    int applied = 0;

    // Counts how often the sheet applies the page.
    void OnOK() override { ++applied; }

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_TextWord(pDX, 1000, port); }
};

TEST_F(DataExchange, APageWithARefusedValueStaysInFront)
{
    CBasePropertySheet sheet(QStringLiteral("Einstellungen"));
    auto* first = new ExchangePage;
    auto* second = new ExchangePage;
    sheet.AddPage(first);
    sheet.AddPage(second);
    sheet.show();
    EXPECT_EQ(first->edit->text(), QStringLiteral("2"));

    first->edit->setText(QStringLiteral("x"));
    // Leaving a page runs its saving exchange; "x" is refused, so the page stays in front.
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(takeBoxes(), QStringList{kPositive});

    sheet.accept();
    EXPECT_TRUE(sheet.isVisible());
    // accept is refused too, and no page is applied while a value is refused.
    EXPECT_EQ(first->applied, 0);
    EXPECT_EQ(takeBoxes(), QStringList{kPositive});

    first->edit->setText(QStringLiteral("4"));
    EXPECT_TRUE(sheet.SetActivePage(1));
    // Switching pages takes the page's values, so port already holds 4.
    EXPECT_EQ(first->port, 4);
    sheet.accept();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(first->applied, 1);
    // Accepting applies every page once, including the second one, which was never edited.
    EXPECT_EQ(second->applied, 1);
}

} // namespace

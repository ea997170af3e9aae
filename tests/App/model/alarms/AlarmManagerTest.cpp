/*
 * Tests how the alarm manager lists and records alarms. Each test points the alarm folder at a
 * temporary directory with a set clock, adds and removes TestAlarm sources, and then checks the
 * manager's entries and the records read back from the day file. The BoxRunningHandlers service
 * lets a test re-enter the manager while a message box is open. The last test checks the notify
 * list on its own.
 */
#include "AlarmTestSupport.h"
#include "MessageTarget.h"
#include "RecordingMessageService.h"
#include "alarms/AlarmItem.h"
#include "alarms/AlarmManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace nb;
using namespace nb::test;

namespace {

// Reads every record in the named file of the alarm folder, in file order.
std::vector<std::unique_ptr<CAlarmItem>> records(const QString& name)
{
    std::vector<std::unique_ptr<CAlarmItem>> items;
    FillAlarmEntryList(name, items);
    return items;
}

// Returns the alarm sources in the manager's entry order, so tests can compare both membership and
// order.
std::vector<const CAlarmSource*> listed(const CAlarmManager& manager)
{
    std::vector<const CAlarmSource*> values;
    for (const CAlarmEntry& entry : manager.GetEntries())
        values.push_back(entry.GetValue());
    return values;
}

// Runs a callback while a box is open, as the event loop of a real box runs other handlers.
class BoxRunningHandlers : public RecordingMessageService {
public:
    // Set by a test before the box is opened. It is used for one box only.
    std::function<void()> whileOpen;
    int messageBox(const QString& text, const QString& caption, unsigned type, unsigned helpContext) override
    {
        // std::exchange clears the handler before running it, so a box opened again from inside
        // the handler does not run the handler a second time.
        if (auto handler = std::exchange(whileOpen, nullptr))
            handler();
        return RecordingMessageService::messageBox(text, caption, type, helpContext);
    }
};

} // namespace

// Today's file is no alarm file: the box that says so lets the alarm's next update run, which
// adds the same alarm again. The value stays one entry, and it goes with one removal.
TEST(AlarmManagerTest, AnAlarmAddedAgainWhileItsBoxIsOpenIsOneEntry)
{
    AlarmFolder alarms;
    alarms.now = utc(2001, 1, 10, 8);
    // A readable file that is not an alarm file, padded with dots to 60 bytes, so adding an alarm
    // opens a box.
    alarms.put(QStringLiteral("10.alm"), QByteArray("Notizen, keine Alarme.\n").leftJustified(60, '.'));
    BoxRunningHandlers boxes;
    ScopedMessageService scope(&boxes);
    TestAlarm pressure(3, QStringLiteral("Druck"));
    CAlarmManager manager;
    // Re-enters AddAlarm for the same source while the first AddAlarm still has its box open.
    boxes.whileOpen = [&] { manager.AddAlarm(&pressure); };
    manager.AddAlarm(&pressure);
    // The nested add opens no second box.
    EXPECT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(listed(manager), (std::vector<const CAlarmSource*>{&pressure}));
    manager.RemoveAlarm(&pressure);
    EXPECT_FALSE(manager.IsCurrent(&pressure));
}

TEST(AlarmManagerTest, AnAlarmComesOnceAndGoesOnce)
{
    AlarmFolder alarms;
    alarms.now = utc(2001, 1, 10, 8);
    TestAlarm pressure(3, QStringLiteral("Druck"));
    TestAlarm level(4, QStringLiteral("Füllstand"));
    CAlarmManager manager;
    QString user = QStringLiteral("Meier");
    // The manager asks this source for the user name each time it writes a record, so clearing
    // `user` later affects only the records written after that.
    manager.SetUserNameSource([&user] { return user; });

    manager.AddAlarm(&pressure);
    // A second add of a current alarm creates neither an entry nor a record.
    manager.AddAlarm(&pressure);
    alarms.now += 10;
    user.clear(); // logged out
    manager.AddAlarm(&level);
    EXPECT_EQ(listed(manager), (std::vector<const CAlarmSource*>{&pressure, &level}));
    EXPECT_TRUE(manager.IsCurrent(&pressure));
    EXPECT_EQ(manager.GetEntries().front().GetOffset(), 52);

    auto items = records(QStringLiteral("10.alm"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->GetText(), QStringLiteral("Druck"));
    EXPECT_EQ(items[0]->GetNumber(), 3);
    EXPECT_EQ(items[0]->GetUserName(), QStringLiteral("Meier"));
    EXPECT_EQ(items[1]->GetText(), QStringLiteral("Füllstand"));
    // The level record was written after the user was cleared, so it has an empty user name.
    EXPECT_EQ(items[1]->GetUserName(), QString());

    // Removing an alarm that is not current writes nothing.
    TestAlarm other(5, QStringLiteral("Anderer"));
    // The bytes are compared, not the records, so a rewrite with the same content would still
    // pass.
    const QByteArray before = alarms.bytes(QStringLiteral("10.alm"));
    manager.RemoveAlarm(&other);
    EXPECT_EQ(alarms.bytes(QStringLiteral("10.alm")), before);

    alarms.now += 50;
    manager.RemoveAlarm(&pressure);
    EXPECT_EQ(listed(manager), (std::vector<const CAlarmSource*>{&level}));
    items = records(QStringLiteral("10.alm"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->IsGone(), 1);
    // The gone time is the clock's value at the removal, 60 seconds after the first add.
    EXPECT_EQ(items[0]->GetGoneTime(), alarms.now);
    EXPECT_EQ(items[1]->IsGone(), 0);

    // It may come again: a new record.
    manager.AddAlarm(&pressure);
    EXPECT_EQ(records(QStringLiteral("10.alm")).size(), 3u);
    EXPECT_TRUE(alarms.reports.empty());
}

TEST(AlarmManagerTest, ClosingThePlantForgetsAlarmsWithoutGoneMarks)
{
    AlarmFolder alarms;
    alarms.now = utc(2001, 1, 10, 8);
    TestAlarm pressure(3, QStringLiteral("Druck"));
    {
        CAlarmManager manager;
        manager.AddAlarm(&pressure);
        // RemoveAll drops the entries without writing gone marks.
        manager.RemoveAll();
        EXPECT_EQ(manager.GetCount(), 0);
        // Pressure is no longer current, so this call writes nothing.
        manager.RemoveAlarm(&pressure);
        manager.AddAlarm(&pressure);
    } // the destructor forgets them the same way
    // Both the first add and the re-add after RemoveAll left records without gone marks.
    const auto items = records(QStringLiteral("10.alm"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->IsGone(), 0);
    EXPECT_EQ(items[1]->IsGone(), 0);
}

TEST(AlarmManagerTest, AnAlarmIsListedEvenWhenItsFileCannotBeWritten)
{
    AlarmFolder alarms;
    alarms.now = utc(2001, 1, 10, 8);
    // A directory with the day file's name makes opening the file for writing fail.
    ASSERT_TRUE(QDir(alarms.folder()).mkdir(QStringLiteral("10.alm"))); // in the way of the file
    TestAlarm pressure(3, QStringLiteral("Druck"));
    CAlarmManager manager;
    manager.AddAlarm(&pressure);
    ASSERT_EQ(manager.GetCount(), 1);
    // The entry exists although its record was never written.
    EXPECT_FALSE(manager.GetEntries().front().GetRecord().IsWritten());
    manager.RemoveAlarm(&pressure);
    EXPECT_EQ(manager.GetCount(), 0);
    // The reporter collected no file error for the failed write.
    EXPECT_TRUE(alarms.reports.empty());
}

TEST(AlarmManagerTest, TheNotifyListSendsTheAlarmCommand)
{
    CAlarmManager manager;
    MessageTarget dialog;
    std::vector<PostedMessage> received;
    dialog.setHandler([&received](const PostedMessage& m) { received.push_back(m); });
    manager.GetNotifyList().Add(&dialog);
    EXPECT_TRUE(manager.GetNotifyList().Contains(&dialog));

    // Each Notify posts one message to every target in the list.
    manager.GetNotifyList().Notify(true);
    ASSERT_EQ(received.size(), 1u);
    // The command message and its parameters are fixed values, the same for any manager.
    EXPECT_EQ(received[0].message, 0x0111u);
    EXPECT_EQ(received[0].wParam, 32769);
    EXPECT_EQ(received[0].lParam, 0);

    // After removal Notify reaches no target, so the count stays at one.
    manager.GetNotifyList().Remove(&dialog);
    manager.GetNotifyList().Notify(true);
    EXPECT_EQ(received.size(), 1u);
}

#pragma once
#include "Exception.h"
#include "ModelTestSupport.h"
#include "alarms/AlarmFiles.h"
#include "alarms/AlarmSource.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace nb::test {

// Seconds since 1970 of a UTC time; the alarm tests run in UTC, as the fixtures were made.
inline int64_t utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return int64_t(timegm(&tm));
}

inline QByteArray alarmFixture(const QString& name)
{
    QFile file(QStringLiteral(NB_TEST_FIXTURES "/alarms/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// An alarm folder of the test's own, named by the plant file of installed settings (word images
// of 64 words, status block 40..47), a clock the test sets, local time in UTC, and every
// reported file error collected instead of shown.
class AlarmFolder {
public:
    struct Report {
        QString path;
        bool saving = false;
        unsigned promptId = 0;
    };

    AlarmFolder()
        : m_oldTz(std::getenv("TZ") ? std::getenv("TZ") : "")
        , m_hadTz(std::getenv("TZ") != nullptr)
        , m_folder(m_dir.path() + QStringLiteral("/Alarme/"))
        , m_settings(("[Config]\r\nDataBufferSize=64\r\nVisValuesStartID=40\r\nVisValuesCount=8\r\n"
                      "[global]\r\nTestMode=0\r\nAlarms=" + m_folder + "\r\n")
                         .toUtf8())
        , m_clock([this] { return now; })
        , m_reporter([this](const QString& path, const CException&, bool saving, unsigned promptId) {
            reports.push_back({path, saving, promptId});
        })
    {
        setenv("TZ", "UTC", 1);
        tzset();
        QDir().mkpath(m_folder);
    }
    ~AlarmFolder()
    {
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    AlarmFolder(const AlarmFolder&) = delete;
    AlarmFolder& operator=(const AlarmFolder&) = delete;

    QString folder() const { return m_folder; }
    QString path(const QString& name) const { return m_folder + name; }
    QByteArray bytes(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool exists(const QString& name) const { return QFile::exists(path(name)); }
    void put(const QString& name, const QByteArray& content) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    void putFixture(const QString& fixture, const QString& name) const { put(name, alarmFixture(fixture)); }

    int64_t now = 0;
    std::vector<Report> reports;

private:
    std::string m_oldTz;
    bool m_hadTz;
    QTemporaryDir m_dir;
    QString m_folder;
    PlantSettings m_settings;
    ScopedAlarmClock m_clock;
    ScopedAlarmFileReporter m_reporter;
};

// The caller's side of an alarm: what a fault value offers the manager.
class TestAlarm : public CAlarmSource {
public:
    TestAlarm(uint16_t number, const QString& text, uint16_t groupMask = 0xFFFF)
        : m_number(number)
        , m_text(text)
        , m_groupMask(groupMask)
    {
    }
    QString GetAlarmText() const override { return m_text; }
    uint16_t GetAlarmNumber() const override { return m_number; }
    uint16_t GetAlarmGroupMask() const override { return m_groupMask; }
    uint16_t GetAlarmBitMask() const override { return 1; }
    int UpdateAlarm(CAlarmManager&) override { return 0; }

private:
    uint16_t m_number;
    QString m_text;
    uint16_t m_groupMask;
};

} // namespace nb::test

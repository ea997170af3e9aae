#include "HelpService.h"

#include <gtest/gtest.h>

using namespace nb;

TEST(HelpService, HeadlessShowsNothing)
{
    EXPECT_FALSE(HelpService::instance().showContext(nullptr, "/x/Error.hlp", 5));
}

TEST(HelpService, RecordingServiceRecordsAndAnswers)
{
    RecordingHelpService rec;
    {
        ScopedHelpService scope(&rec);
        QObject owner;
        EXPECT_TRUE(HelpService::instance().showContext(&owner, "/plant/Error.hlp", 0x20000 + 100));
        rec.setResult(false);
        EXPECT_FALSE(HelpService::instance().showContext(nullptr, "/plant/Error.hlp", 7));
        const auto r = rec.requests();
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0].helpFile, QString("/plant/Error.hlp"));
        EXPECT_EQ(r[0].contextId, 0x20000u + 100);
        EXPECT_EQ(r[0].owner, &owner);
        EXPECT_EQ(r[1].contextId, 7u);
    }
    EXPECT_FALSE(HelpService::instance().showContext(nullptr, "/plant/Error.hlp", 7));
    EXPECT_EQ(rec.requests().size(), 2u);
}

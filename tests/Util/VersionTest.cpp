/*
 * Tests CVersion reading string values from a module's version block, and ValidateRequiredVersion,
 * which compares a module's FileVersion with a required version as text and reports failures in a
 * message box. A RecordingMessageService installed through ScopedMessageService captures each box
 * instead of showing it, so the tests check its text and type.
 */
#include "Version.h"

#include "MessageService.h"
#include "RecordingMessageService.h"

#include <gtest/gtest.h>

using namespace nb;

namespace {

QString fixtureModule(const char* name)
{
    return QStringLiteral(NB_BINARY_DIR "/fixtures/lib") + QLatin1String(name) + QStringLiteral(".so");
}

} // namespace

TEST(Version, ReadsValuesOfTheBlock)
{
    const CVersion v(fixtureModule("VersionFixture3_2"));
    EXPECT_EQ(v.GetFileVersion(), QString("3.2"));
    EXPECT_EQ(v.GetComments(), QString::fromUtf8("Sprachbibliothek für Tests"));
    EXPECT_FALSE(v.GetProductName().isEmpty());
    EXPECT_FALSE(v.GetCompanyName().isEmpty());
    EXPECT_FALSE(v.GetProductVersion().isEmpty());
    EXPECT_FALSE(v.GetLegalCopyright().isEmpty());
    QString out = "unchanged";
    // When the block exists but the value does not, QueryValue returns 1 and clears out.
    EXPECT_EQ(CVersion::QueryValue(v.fileName(), "NoSuchValue", out), 1);
    EXPECT_EQ(out, QString());
}

TEST(Version, FileWithoutBlockLeavesOutStringUnchanged)
{
    // plant.cfg is a plain text file, so it has no block either.
    for (const QString& f : {fixtureModule("VersionFixtureNone"), QString(NB_TEST_FIXTURES "/profile/plant.cfg"),
                             QString("/no/such/file")}) {
        QString out = "unchanged";
        // Without a block QueryValue returns 0 and leaves out untouched.
        EXPECT_EQ(CVersion::QueryValue(f, "FileVersion", out), 0) << f.toStdString();
        EXPECT_EQ(out, QString("unchanged"));
        EXPECT_EQ(CVersion(f).GetFileVersion(), QString());
    }
}

TEST(Version, RequiredVersionCheckComparesAsText)
{
    struct Case {
        const char* module;
        int expected;
        const char* boxPart;
    } cases[] = {
        {"VersionFixture3_1", 1, nullptr},
        {"VersionFixture3_2", 1, nullptr},
        {"VersionFixture3_10", 1, nullptr},  // "3.10" is not lower than "3.1"
        {"VersionFixture3_0", 0, "Version aviable:\t3.0\nVersion required:\t3.1"},
        {"VersionFixture10_0", 0, "Version aviable:\t10.0\n"}, // textually lower
        {"VersionFixtureNone", 0, "Version aviable:\t\nVersion required:\t3.1"},
    };
    for (const auto& c : cases) {
        RecordingMessageService rec;
        ScopedMessageService scope(&rec);
        const QString path = fixtureModule(c.module);
        EXPECT_EQ(ValidateRequiredVersion(path, "3.1"), c.expected) << c.module;
        if (!c.boxPart) {
            EXPECT_TRUE(rec.boxes().empty());
            continue;
        }
        ASSERT_EQ(rec.boxes().size(), 1u);
        const QString text = rec.boxes()[0].text;
        EXPECT_TRUE(text.startsWith("Installation Fault !\n\n--> Version validation.\n\n" + path + "\n\n"))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.boxPart)) << text.toStdString();
        // The box offers only an OK button.
        EXPECT_EQ(rec.boxes()[0].type, unsigned(MB_OK));
    }
}

TEST(Version, MissingFileShowsRequiredFileBox)
{
    RecordingMessageService rec;
    ScopedMessageService scope(&rec);
    // A missing file returns 0 with a different box that has no version lines.
    EXPECT_EQ(ValidateRequiredVersion("/no/such/Ambrel.so", "3.1"), 0);
    ASSERT_EQ(rec.boxes().size(), 1u);
    EXPECT_EQ(rec.boxes()[0].text,
              QString("Installation Fault !\n\n--> Required file does not exist.\n\n/no/such/Ambrel.so"));
}

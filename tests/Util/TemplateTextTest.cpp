/*
 * Tests CVersionInfo reading a module's version block and CTemplateText expanding %NAME%
 * placeholders: environment variables are replaced first, then the ZTX_ variables, taken from the
 * version block, the clock, the registry or set sources, with a virtual hook that may override or
 * refuse each one. Fixture shared libraries built under NB_BINARY_DIR either carry a version block
 * or have none. The fixture class gives each test its own registry folder and clears the static
 * user and company sources on teardown, so one test's sources cannot reach the next.
 */
#include "TemplateText.h"

#include "RegistryTestFolder.h"
#include "ResourceSource.h"
#include "ScopedEnvironment.h"
#include "TableResourceProvider.h"
#include "VersionInfo.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <gtest/gtest.h>

#include <vector>

using namespace nb;

namespace {

// For "VersionFixture3_2" this gives NB_BINARY_DIR/fixtures/libVersionFixture3_2.so.
QString fixtureModule(const char* name)
{
    return QStringLiteral(NB_BINARY_DIR "/fixtures/lib") + QLatin1String(name) + QStringLiteral(".so");
}

// Records what the hook is asked and answers as a table says.
class RecordingTemplateText : public CTemplateText {
public:
    using CTemplateText::CTemplateText;
    // Returning 0 leaves the placeholder in the text, as %ZTX_COMPANY% shows; returning 1 with
    // value set replaces the default; returning 1 without touching value keeps the default, so
    // %ZTX_APPVERSION% still becomes 3.2.
    int ResolveVariable(const QString& variable, QString& value) const override
    {
        asked.push_back(variable);
        if (variable == "%ZTX_COMPANY%")
            return 0;
        if (variable == "%ZTX_APPNAME%")
            value = "Anlagenmonitor";
        return 1;
    }
    // It is mutable because the hook is const and still has to record each call.
    mutable std::vector<QString> asked;
};

class TemplateTextTest : public ::testing::Test {
protected:
    // The sources are static and shared by every instance, so they must be reset after each test.
    void TearDown() override
    {
        CTemplateText::SetCurrentUserSource({});
        CTemplateText::SetCurrentCompanySource({});
    }
    // Held for each test, so the owner and organisation seeded in CurrentUserAndCompany are what
    // the expansion reads.
    test::RegistryTestFolder m_registry;
};

} // namespace

TEST(VersionInfo, ReadsTheBlockOnce)
{
    const CVersionInfo info(fixtureModule("VersionFixture3_2"));
    ASSERT_TRUE(info.HasVersionBlock());
    EXPECT_EQ(info.GetDefaultTranslation(), 0x040704E4u);
    EXPECT_EQ(info.QueryValue("FileVersion"), QString("3.2"));
    // A query without a translation uses the default one, so it matches the explicit call above; a
    // translation the block lacks gives an empty string.
    EXPECT_EQ(info.QueryValue("FileVersion", 0x040704E4u), QString("3.2"));
    EXPECT_EQ(info.QueryValue("FileVersion", 0x040904B0u), QString());
    EXPECT_EQ(info.QueryValue("InternalName"), QString("VersionFixture3_2"));
    EXPECT_EQ(info.QueryValue("NoSuchValue"), QString());
    // The fixed version numbers come as four comma-separated parts, so 3.2 becomes "3,2,0,0".
    EXPECT_EQ(info.GetFileVersionNumbers(), QString("3,2,0,0"));
    QByteArray fixed;
    ASSERT_EQ(info.GetFixedInfo(fixed), 1);
    EXPECT_EQ(fixed.size(), 52);
    EXPECT_EQ(uint8_t(fixed[0]), 0xBD); // the fixed-information signature, little-endian
    EXPECT_STREQ(info.GetRuntimeClass()->ClassName(), "CVersionInfo");

    // The cases are a module without a block, a missing file and an empty name; each gives empty
    // values, and GetFixedInfo returns 0 without touching its buffer.
    for (const QString& f : {fixtureModule("VersionFixtureNone"), QString("/no/such/file"), QString()}) {
        const CVersionInfo none(f);
        EXPECT_FALSE(none.HasVersionBlock());
        EXPECT_EQ(none.QueryValue("FileVersion"), QString());
        EXPECT_EQ(none.GetFileVersionNumbers(), QString());
        QByteArray out = "unchanged";
        EXPECT_EQ(none.GetFixedInfo(out), 0);
        EXPECT_EQ(out, QByteArray("unchanged"));
    }
}

TEST_F(TemplateTextTest, VersionVariablesFromTheModule)
{
    const CTemplateText t(fixtureModule("VersionFixture3_2"));
    EXPECT_EQ(t.ExpandTemplateVariables("Version %ZTX_APPVERSION%"), QString("Version 3.2"));
    EXPECT_EQ(t.ExpandTemplateVariables("%ZTX_APPNAME% (%ZTX_COMPANY%) %ZTX_PRODUCTVERSION%/%ZTX_APPVERSION%"),
              QString("VersionFixture3_2 (Norvi Systemtechnik) 3.2.0.0/3.2"));

    const CTemplateText none(fixtureModule("VersionFixtureNone"));
    // Without a block the version variables expand to empty text rather than staying as
    // placeholders.
    EXPECT_EQ(none.ExpandTemplateVariables("[%ZTX_APPNAME%|%ZTX_APPVERSION%]"), QString("[|]"));

    EXPECT_FALSE(CTemplateText().GetModulePath().isEmpty());
    // An empty path falls back to the same module path as the default constructor.
    EXPECT_EQ(CTemplateText(QString()).GetModulePath(), CTemplateText().GetModulePath());
}

TEST_F(TemplateTextTest, DateAndTimeFromTheClock)
{
    const CTemplateText t(fixtureModule("VersionFixture3_2"));
    const QDate before = QDate::currentDate();
    // DATE appears twice, so group 7 must repeat groups 1 to 3; the date is compared with today
    // only when no midnight passed during the call.
    const QString s = t.ExpandTemplateVariables("%ZTX_DATE% %ZTX_TIME% %ZTX_DATE%");
    const QDate after = QDate::currentDate();
    const auto m = QRegularExpression("^(\\d\\d)\\.(\\d\\d)\\.(\\d\\d) (\\d\\d):(\\d\\d):(\\d\\d) (.*)$").match(s);
    ASSERT_TRUE(m.hasMatch()) << s.toStdString();
    EXPECT_EQ(m.captured(7), m.captured(1) + "." + m.captured(2) + "." + m.captured(3));
    if (before == after) {
        EXPECT_EQ(m.captured(7), before.toString("dd.MM.yy"));
    }
    // An hour below 24 shows a 24-hour clock.
    EXPECT_LT(m.captured(4).toInt(), 24);
}

TEST_F(TemplateTextTest, LeavesOtherTextAlone)
{
    const CTemplateText t(fixtureModule("VersionFixture3_2"));
    const test::ScopedEnvironmentVariable var("NB_TT_PLANT", "Werk Nord");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Keine Platzhalter", "Keine Platzhalter"},
        {"", ""},
        {"%ztx_appversion% %Ztx_AppVersion%", "%ztx_appversion% %Ztx_AppVersion%"},
        {"%NB_TT_NOT_SET%", "%NB_TT_NOT_SET%"},
        {"100% sicher", "100% sicher"},
        {"%%", "%%"},
        {"%", "%"},
        {"%ZTX_APPVERSION", "%ZTX_APPVERSION"},
        {"%NB_TT_PLANT%", "Werk Nord"},
        {"%nb_tt_plant%", "%nb_tt_plant%"},
        {"[%NB_TT_PLANT%%NB_TT_PLANT%]", "[Werk NordWerk Nord]"},
        // The closing '%' of an unknown name may open the next one, as on the system it comes from.
        {"%NB_TT_NOT_SET%NB_TT_PLANT%", "%NB_TT_NOT_SET" "Werk Nord"},
        {"50% von %NB_TT_PLANT%", "50% von Werk Nord"},
        {"%ZTX_APPVERSION%NB_TT_PLANT%", "%ZTX_APPVERSIONWerk Nord"},
    };
    // Names match case-sensitively and unset ones stay. In "%NB_TT_NOT_SET%NB_TT_PLANT%" the
    // unknown name is kept, and its closing '%' then opens %NB_TT_PLANT%, which is replaced.
    for (const Case& c : cases)
        EXPECT_EQ(t.ExpandTemplateVariables(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(TemplateTextTest, EnvironmentFirstThenTemplateVariables)
{
    const CTemplateText t(fixtureModule("VersionFixture3_2"));
    const test::ScopedEnvironmentVariable nested("NB_TT_TITLE", "Anlage %ZTX_APPVERSION%");
    // The environment value contains a template variable, and it is still expanded because
    // environment names are replaced first, giving "Anlage 3.2!".
    EXPECT_EQ(t.ExpandTemplateVariables("%NB_TT_TITLE%!"), QString("Anlage 3.2!"));

    // Long texts are not cut.
    const QByteArray big(3000, 'x');
    const test::ScopedEnvironmentVariable large("NB_TT_BIG", big);
    // The 3000-byte value comes back whole, followed by the template variable after it.
    const QString out = t.ExpandTemplateVariables("<%NB_TT_BIG%> %ZTX_APPVERSION%");
    EXPECT_EQ(out, "<" + QString::fromLatin1(big) + "> 3.2");
}

TEST_F(TemplateTextTest, SubclassHookDecides)
{
    const RecordingTemplateText t(fixtureModule("VersionFixture3_2"));
    // section(' ', 1) drops the first word, the time, which changes between runs.
    EXPECT_EQ(t.ExpandTemplateVariables("%ZTX_TIME%? %ZTX_COMPANY% %ZTX_APPNAME% %ZTX_APPVERSION% %ZTX_APPNAME%")
                  .section(' ', 1),
              QString("%ZTX_COMPANY% Anlagenmonitor 3.2 Anlagenmonitor"));
    // Asked once per variable present, in the fixed order.
    const std::vector<QString> expected{"%ZTX_APPNAME%", "%ZTX_COMPANY%", "%ZTX_APPVERSION%", "%ZTX_TIME%"};
    // APPNAME occurs twice but is asked for once, and the order is fixed whatever order the text
    // uses.
    EXPECT_EQ(t.asked, expected);
    t.asked.clear();
    t.ExpandTemplateVariables("nichts");
    // A text without placeholders never reaches the hook.
    EXPECT_TRUE(t.asked.empty());
}

TEST_F(TemplateTextTest, CurrentUserAndCompany)
{
    const CTemplateText t(fixtureModule("VersionFixture3_2"));
    const QString key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
    // Owner and organisation in the system layer feed CURRENT_USER and CURRENT_COMPANY while no
    // source is set.
    test::RegistryTestFolder::seed(RegLayer::System, key, RegValue::fromString("RegisteredOwner", "Anlagenbau GmbH"));
    test::RegistryTestFolder::seed(RegLayer::System, key, RegValue::fromString("RegisteredOrganization", "Werk 2"));
    EXPECT_EQ(t.ExpandTemplateVariables("%ZTX_CURRENT_USER% / %ZTX_CURRENT_COMPANY%"),
              QString("Anlagenbau GmbH / Werk 2"));

    CTemplateText::SetCurrentUserSource([] { return QStringLiteral("Meier"); });
    // A source that returns an empty string gives empty text and does not fall back to the
    // registry.
    CTemplateText::SetCurrentCompanySource([] { return QString(); });
    EXPECT_EQ(t.ExpandTemplateVariables("%ZTX_CURRENT_USER% / %ZTX_CURRENT_COMPANY%"), QString("Meier / "));
    // Setting empty functions restores the registry values, as the last check shows.
    CTemplateText::SetCurrentUserSource({});
    CTemplateText::SetCurrentCompanySource({});
    EXPECT_EQ(t.ExpandTemplateVariables("%ZTX_CURRENT_USER%"), QString("Anlagenbau GmbH"));
}

TEST_F(TemplateTextTest, ResourceStringsFromTheResourcesInUse)
{
    const CTemplateText t(fixtureModule("VersionFixture3_2"));
    const QString own = t.ExpandResourceString(2050);
    EXPECT_TRUE(own.endsWith("Version von VersionFixture3_2.")) << own.toStdString();
    // Only %NAME% placeholders are expanded, so the positional %1 is left for the caller's own
    // formatting.
    EXPECT_TRUE(own.contains("%1")); // the caller's argument stays for the caller

    auto language = std::make_shared<TableResourceProvider>();
    language->table().setString(2050, "Newer file; you need a newer %ZTX_APPNAME% %ZTX_APPVERSION%.");
    // While the language provider is in force its string replaces the module's own, and its
    // placeholders are expanded the same way.
    ScopedLanguageProvider inForce(language);
    EXPECT_EQ(t.ExpandResourceString(2050), QString("Newer file; you need a newer VersionFixture3_2 3.2."));
    // An id that neither source knows gives an empty string.
    EXPECT_EQ(t.ExpandResourceString(59999), QString());
}

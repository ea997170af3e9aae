// The demonstration plant of demo/: both of its plant files load without a message, write an
// empty check file, and give the plant of the committed golden text. The two formats differ
// only where their defaults differ (the picture size of pages without bitmap keys).
#include "PlantDump.h"
#include "ReaderTestSupport.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

namespace nb::test {
namespace {

const QString demoFolder = QStringLiteral(NB_TEST_FIXTURES "/../../demo");

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The demonstration installation copied into the plant file's folder.
void copyDemo(const PlantFolder& folder)
{
    QDirIterator it(demoFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = QDir(demoFolder).relativeFilePath(source);
        QDir().mkpath(QFileInfo(folder.folder() + u'/' + relative).path());
        folder.write(relative, readFile(source));
    }
}

struct DemoCase {
    const char* plantFile;
    const char* golden;
};

class DemoPlant : public ::testing::TestWithParam<DemoCase> {};

TEST_P(DemoPlant, LoadsWithoutMessagesIntoTheGoldenPlant)
{
    PlantFolder folder(readFile(demoFolder + u'/' + QLatin1String(GetParam().plantFile)));
    copyDemo(folder);
    CBasePlant plant;
    EXPECT_EQ(folder.load(plant), QStringList());
    EXPECT_EQ(folder.result(), 0);

    const QString checkFile = folder.folder() + QStringLiteral("/cfgcheck.log");
    folder.messages().SaveAsText(checkFile);
    EXPECT_EQ(readFile(checkFile), readerFixture(QStringLiteral("demo_cfgcheck.log")));

    const QString dump = PlantDump::of(plant);
    const QByteArray golden = readerFixture(QLatin1String(GetParam().golden));
    if (qEnvironmentVariableIsSet("NB_WRITE_GOLDEN")) {
        QFile out(QStringLiteral(NB_TEST_FIXTURES "/readers/") + QLatin1String(GetParam().golden));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(dump.toUtf8());
    }
    EXPECT_EQ(dump, QString::fromUtf8(golden));
}

INSTANTIATE_TEST_SUITE_P(Formats, DemoPlant,
                         ::testing::Values(DemoCase{"Demo.cfg", "demo_v2.dump"}, DemoCase{"DemoIni.cfg", "demo_ini.dump"}),
                         [](const ::testing::TestParamInfo<DemoCase>& info) {
                             return std::string(info.param.golden).substr(5, 3) == "v2." ? std::string("Version2")
                                                                                          : std::string("Ini");
                         });

} // namespace
} // namespace nb::test

#include "QrcResourceProvider.h"
#include "ResourceSource.h"
#include "ResourceTable.h"
#include "TableResourceProvider.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <dlfcn.h>
#include <thread>
#include <vector>

using namespace nb;

namespace {

struct ResetLanguage {
    ~ResetLanguage() { ResourceSource::module().clearLanguage(); }
};

} // namespace

TEST(ResourceTableTest, ParsesLinesEscapesAndReportsFaults)
{
    const QByteArray data = "\xEF\xBB\xBF# comment\r\n"
                            "\r\n"
                            "100\tErste Zeile\\nzweite\\tTab \\\\n bleibt\r\n"
                            "101\t\n"
                            "102\tText mit\tTab im Text\n"
                            "100\tdoppelt\n"
                            "abc\tkeine Zahl\n"
                            "103 ohne Tab\n"
                            "70000\tzu gross\n"
                            "104\tÜ&bernehmen %1 %s\n";
    ResourceTable t;
    QStringList errors;
    t.addStrings(data, QStringLiteral("x.txt"), &errors);
    EXPECT_EQ(t.string(100), QStringLiteral("Erste Zeile\nzweite\tTab \\n bleibt"));
    EXPECT_EQ(t.string(101), QString()); // present and empty
    EXPECT_TRUE(t.string(101).has_value());
    EXPECT_EQ(t.string(102), QStringLiteral("Text mit\tTab im Text"));
    EXPECT_EQ(t.string(104), QStringLiteral("Ü&bernehmen %1 %s"));
    EXPECT_FALSE(t.string(103).has_value());
    EXPECT_EQ(t.strings().size(), 4u);
    ASSERT_EQ(errors.size(), 4);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("x.txt:6:"))) << errors[0].toStdString();
}

TEST(ResourceTableTest, DialogTexts)
{
    ResourceTable t;
    QStringList errors;
    t.addDialogs("134\t0\tParametrierung\n134\t1070\t&Hilfe\n134\t1070\tnochmal\n135\t1\n", QString(), &errors);
    EXPECT_EQ(t.dialogText(134, 0), QStringLiteral("Parametrierung"));
    EXPECT_EQ(t.dialogText(134, 1070), QStringLiteral("&Hilfe"));
    EXPECT_FALSE(t.dialogText(134, 1).has_value());
    EXPECT_EQ(errors.size(), 2);
}

TEST(ResourceSourceTest, OwnDataOfTheDeliverable)
{
    ResourceSource& rs = ResourceSource::module();
    EXPECT_EQ(rs.deliverable(), QStringLiteral("Main"));
    EXPECT_FALSE(rs.languageLoaded());
    EXPECT_EQ(rs.string(3005), QStringLiteral("Falsche Anzahl von Parametern (Datei: %1 - Zeile: %2)"));
    EXPECT_EQ(LoadResString(228), QStringLiteral("Ü&bernehmen"));
    EXPECT_EQ(rs.string(125), QStringLiteral("Achtung:\nDiese Funktion ist noch nicht implementiert !"));
    // The utility library's own texts are part of every deliverable's data.
    EXPECT_EQ(rs.string(20204), QStringLiteral("Der Eintrag wurde nicht gefunden !"));
    // A driver's texts are not Main's.
    EXPECT_TRUE(rs.string(17007).isEmpty());
    EXPECT_FALSE(rs.hasString(17007));
    EXPECT_TRUE(rs.string(65000).isEmpty());
    const auto own = std::dynamic_pointer_cast<const QrcResourceProvider>(rs.own());
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->errors().isEmpty()) << own->errors().join(u'\n').toStdString();
}

TEST(ResourceSourceTest, LanguageLibraryReplacesEveryLookup)
{
    ResetLanguage reset;
    const QString lib = QStringLiteral(NB_BINARY_DIR "/bin/libLanguageFixture.so");
    ASSERT_TRUE(QFile::exists(lib));
    void* handle = dlopen(QFile::encodeName(lib).constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();

    ResourceSource& rs = ResourceSource::module();
    EXPECT_EQ(ResourceSource::languageRootOf(lib), QStringLiteral(":/nb/lang/LanguageFixture"));
    rs.setLanguageRoot(ResourceSource::languageRootOf(lib));
    EXPECT_TRUE(rs.languageLoaded());
    EXPECT_EQ(rs.string(190), QStringLiteral("Log system could not be initialised!"));
    EXPECT_EQ(rs.string(20204), QStringLiteral("Entry not found!"));
    EXPECT_EQ(rs.dialogText(134, 1070), QStringLiteral("&Help"));
    EXPECT_EQ(rs.dialogText(134, 0), QStringLiteral("Parameters"));
    // What the library lacks is missing, as with a string table: no fall-back to the own data.
    EXPECT_TRUE(rs.string(228).isEmpty());
    EXPECT_FALSE(rs.hasString(228));
    EXPECT_EQ(rs.own()->string(228), QStringLiteral("Ü&bernehmen"));

    rs.clearLanguage();
    EXPECT_EQ(rs.string(190), QStringLiteral("Fehler beim Initialisieren des Log Systems !"));
    EXPECT_EQ(dlclose(handle), 0);
}

TEST(ResourceSourceTest, InstalledProviderAndFileResources)
{
    ResetLanguage reset;
    auto p = std::make_shared<TableResourceProvider>();
    p->table().setString(226, QStringLiteral("Okay"));
    p->table().setDialogText(101, 1, QStringLiteral("Anmelden"));
    p->setFilePath(QStringLiteral("bitmaps"), QStringLiteral("182"), QStringLiteral(":/x/182.bmp"));
    ResourceSource::module().setLanguageProvider(p);
    EXPECT_EQ(LoadResString(226), QStringLiteral("Okay"));
    EXPECT_EQ(ResourceSource::module().dialogText(101, 1), QStringLiteral("Anmelden"));
    EXPECT_TRUE(ResourceSource::module().dialogText(101, 2).isEmpty());
    EXPECT_EQ(ResourceSource::module().filePath(QStringLiteral("bitmaps"), QStringLiteral("182")),
              QStringLiteral(":/x/182.bmp"));
}

TEST(ResourceSourceTest, QrcFileResourcesByNameWithOrWithoutExtension)
{
    // The own data's text files stand in for file resources of any kind.
    QrcResourceProvider p({QStringLiteral(":/nb/res"), QStringLiteral(":/nb/res/util")});
    EXPECT_EQ(p.filePath(QStringLiteral("Main"), QStringLiteral("strings")), QStringLiteral(":/nb/res/Main/strings.txt"));
    EXPECT_EQ(p.filePath(QStringLiteral("Main"), QStringLiteral("dialogs.txt")),
              QStringLiteral(":/nb/res/Main/dialogs.txt"));
    EXPECT_TRUE(p.filePath(QStringLiteral("Main"), QStringLiteral("nothing")).isEmpty());
    EXPECT_TRUE(p.filePath(QStringLiteral("Main"), QStringLiteral("../util/strings.txt")).isEmpty());
}

TEST(ResourceSourceTest, LookupsWhileTheLanguageChanges)
{
    ResetLanguage reset;
    auto p = std::make_shared<TableResourceProvider>();
    p->table().setString(226, QStringLiteral("Okay"));
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    std::atomic<int> bad{0};
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop) {
                const QString s = LoadResString(226);
                if (s != QLatin1String("OK") && s != QLatin1String("Okay"))
                    ++bad;
            }
        });
    for (int i = 0; i < 200; ++i) {
        ResourceSource::module().setLanguageProvider(p);
        ResourceSource::module().clearLanguage();
    }
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(bad, 0);
}

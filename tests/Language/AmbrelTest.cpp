#include "ChildProcess.h"
#include "QrcResourceProvider.h"
#include "RegistryStore.h"
#include "ResourceSource.h"
#include "ResourceTable.h"
#include "Version.h"
#include "VersionResource.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <optional>

using namespace nb;

namespace {

const QString kAmbrel = QStringLiteral(NB_AMBREL);
const QString kData = QStringLiteral(NB_RESOURCE_DATA);

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The library stays loaded for the whole test program, as it does in a deliverable.
class AmbrelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_handle = dlopen(QFile::encodeName(kAmbrel).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(s_handle, nullptr) << dlerror();
    }
    static QString root() { return ResourceSource::languageRootOf(kAmbrel); }
    static QStringList deliverables()
    {
        return QDir(kData).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    static void* s_handle;
};
void* AmbrelTest::s_handle = nullptr;

// The defined symbols of a library's dynamic symbol table: what it exports to whoever loads it,
// without the linker's own section markers.
QStringList exportedSymbols(const QString& path)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral("--format=posix"), path});
    EXPECT_TRUE(nm.waitForFinished(120000));
    EXPECT_EQ(nm.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    const QStringList linkerMarks{QStringLiteral("_init"), QStringLiteral("_fini"), QStringLiteral("__bss_start"),
                                  QStringLiteral("_edata"), QStringLiteral("_end")};
    QStringList names;
    for (const QString& line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        // Without its version ("qVersion@@Qt_6").
        const QString name = line.section(u' ', 0, 0).section(u'@', 0, 0);
        if (!linkerMarks.contains(name))
            names << name;
    }
    return names;
}

QString libraryOf(const void* address)
{
    Dl_info info{};
    return dladdr(address, &info) && info.dli_fname ? QFile::decodeName(info.dli_fname) : QString();
}

} // namespace

TEST_F(AmbrelTest, CarriesItsVersionBlock)
{
    CVersion version(kAmbrel);
    EXPECT_EQ(version.GetFileVersion(), QStringLiteral("3.1"));
    struct Case {
        const char* key;
        const char* value;
    };
    for (const Case c : {Case{"FileVersion", "3.1"}, Case{"FileDescription", "Language File"},
                         Case{"OriginalFilename", "Ambrel.DLL"}, Case{"InternalName", "Ambrel"}}) {
        QString value;
        EXPECT_EQ(CVersion::QueryValue(kAmbrel, QString::fromLatin1(c.key), value), 1) << c.key;
        EXPECT_EQ(value, QString::fromLatin1(c.value)) << c.key;
    }
    // Its own version, not the product's; German in Unicode; no strings beyond those four.
    const std::optional<VersionResource> block = VersionResource::load(kAmbrel);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->translation(), 0x040704B0u);
    const QByteArray fixed = block->fixedInfo();
    ASSERT_EQ(fixed.size(), VersionResource::kFixedInfoSize);
    const auto word = [&](int offset) { return qFromLittleEndian<uint32_t>(fixed.constData() + offset); };
    EXPECT_EQ(word(8), 0x00030001u);  // file version 3.1
    EXPECT_EQ(word(12), 0u);          // .0.0
    EXPECT_EQ(word(16), 0x00030001u); // product version 3.1
    EXPECT_EQ(word(20), 0u);
    for (const char* key : {"ProductVersion", "ProductName", "CompanyName", "LegalCopyright", "Comments"})
        EXPECT_FALSE(block->contains(QString::fromLatin1(key))) << key;
    EXPECT_EQ(CVersion(kAmbrel).GetProductVersion(), QString());
}

TEST_F(AmbrelTest, ExportsNothing)
{
    EXPECT_EQ(exportedSymbols(kAmbrel), QStringList());
    // The same reading finds the exports of a library that has them.
    const QString qtCore = libraryOf(reinterpret_cast<const void*>(&qVersion));
    ASSERT_FALSE(qtCore.isEmpty());
    EXPECT_TRUE(exportedSymbols(qtCore).contains(QStringLiteral("qVersion")));
}

// Every string, dialog text and file that a deliverable carries is in the library under the
// same id with the same content, and the library carries nothing the deliverables do not.
TEST_F(AmbrelTest, HoldsEveryDeliverablesDataWhole)
{
    ASSERT_TRUE(deliverables().contains(QStringLiteral("Main")));
    for (const QString& deliverable : deliverables()) {
        SCOPED_TRACE(deliverable.toStdString());
        const QString own = kData + u'/' + deliverable;
        ResourceTable expected;
        QStringList faults;
        expected.addStrings(readAll(own + QStringLiteral("/strings.txt")), own, &faults);
        expected.addDialogs(readAll(own + QStringLiteral("/dialogs.txt")), own, &faults);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();

        const QrcResourceProvider library({root() + u'/' + deliverable});
        EXPECT_TRUE(library.errors().isEmpty()) << library.errors().join(u'\n').toStdString();
        EXPECT_EQ(library.table().strings(), expected.strings());
        EXPECT_EQ(library.table().dialogs(), expected.dialogs());

        QDirIterator files(own, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString relative = QDir(own).relativeFilePath(file);
            const QByteArray inLibrary = readAll(root() + u'/' + deliverable + u'/' + relative);
            EXPECT_FALSE(inLibrary.isEmpty()) << relative.toStdString();
            EXPECT_EQ(inLibrary, readAll(file)) << relative.toStdString();
        }
        QDirIterator carried(root() + u'/' + deliverable, QDir::Files, QDirIterator::Subdirectories);
        while (carried.hasNext()) {
            const QString relative = QDir(root() + u'/' + deliverable).relativeFilePath(carried.next());
            EXPECT_TRUE(QFileInfo::exists(own + u'/' + relative)) << relative.toStdString();
        }
    }
}

// This program carries Main's data; with the library in force every lookup answers as before.
TEST_F(AmbrelTest, MainShowsTheSameTextsWithTheLibraryInForce)
{
    ResourceSource& source = ResourceSource::module();
    ASSERT_EQ(source.deliverable(), QStringLiteral("Main"));
    const auto own = source.own();
    const auto* table = dynamic_cast<const QrcResourceProvider*>(own.get());
    ASSERT_NE(table, nullptr);
    ASSERT_FALSE(table->table().strings().empty());

    source.setLanguageRoot(root());
    ASSERT_TRUE(source.languageLoaded());
    for (const auto& [id, text] : table->table().strings())
        EXPECT_EQ(source.string(id), text) << id;
    for (const auto& [key, text] : table->table().dialogs())
        EXPECT_EQ(source.dialogText(key.first, key.second), text) << key.first << "/" << key.second;
    EXPECT_EQ(readAll(source.filePath(QStringLiteral("menus"), QStringLiteral("128.rc"))),
              readAll(kData + QStringLiteral("/Main/menus/128.rc")));
    EXPECT_TRUE(source.filePath(QStringLiteral("menus"), QStringLiteral("128.rc")).startsWith(root()));
    source.clearLanguage();
}

namespace {

// A program folder of its own with a product file, and a registry of its own.
class RegLanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid() && m_registry.isValid());
        m_oldRegistry = qgetenv("NB_REGISTRY_DIR");
        qputenv("NB_REGISTRY_DIR", m_registry.path().toLocal8Bit());
        QFile ini(m_program.filePath(QStringLiteral("INSTALL.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Info]\r\nRegistryCompany=Norvi\r\nRegistryAppName=Main\r\n");
        ini.close();
        ASSERT_TRUE(QFile::copy(kAmbrel, library()));
    }
    void TearDown() override { qputenv("NB_REGISTRY_DIR", m_oldRegistry); }

    QString library() const { return m_program.filePath(QStringLiteral("libAmbrel.so")); }
    static int run(const QStringList& arguments)
    {
        return test::RunChildProcess(QStringLiteral(NB_REGLANGUAGE), arguments);
    }
    static QString value(const QString& key, const QString& name)
    {
        RegValue v;
        return RegistryStore::queryValue(RegLayer::System, HKEY_LOCAL_MACHINE, key, name, v) == 0 ? v.text() : QString();
    }

    QTemporaryDir m_program;
    QTemporaryDir m_registry;
    QByteArray m_oldRegistry;
};

const QString kKey = QStringLiteral("Software\\Norvi\\Main");

} // namespace

TEST_F(RegLanguageTest, PutsTheLanguageInForceAndTakesItOut)
{
    ASSERT_EQ(run({QStringLiteral("-s"), QStringLiteral("--number"), QStringLiteral("2"), library()}), 0);
    EXPECT_EQ(value(kKey, QStringLiteral("Language")), QStringLiteral("Deutsch"));
    EXPECT_EQ(value(kKey + QStringLiteral("\\Languages"), QStringLiteral("Deutsch")), QStringLiteral("libAmbrel.so,2"));

    ASSERT_EQ(run({QStringLiteral("-s"), QStringLiteral("-u"), library()}), 0);
    EXPECT_EQ(value(kKey, QStringLiteral("Language")), QString());
    EXPECT_TRUE(value(kKey + QStringLiteral("\\Languages"), QStringLiteral("Deutsch")).isNull());
    // Taking out what is not in force changes nothing and is no fault.
    EXPECT_EQ(run({QStringLiteral("-s"), QStringLiteral("-u"), library()}), 0);
}

TEST_F(RegLanguageTest, RefusesWhatTheProgramWouldRefuse)
{
    const QString fixtures = QStringLiteral(NB_VERSION_FIXTURES);
    // A folder of the library's name, too old a version (compared as text), no version at all.
    QDir(m_program.path()).mkdir(QStringLiteral("libFolder.so"));
    ASSERT_TRUE(QFile::copy(fixtures + QStringLiteral("/libVersionFixture3_0.so"), m_program.filePath(QStringLiteral("libOld.so"))));
    ASSERT_TRUE(QFile::copy(fixtures + QStringLiteral("/libVersionFixture10_0.so"), m_program.filePath(QStringLiteral("libTen.so"))));
    ASSERT_TRUE(QFile::copy(fixtures + QStringLiteral("/libVersionFixtureNone.so"), m_program.filePath(QStringLiteral("libNone.so"))));
    for (const char* name : {"libFolder.so", "libOld.so", "libTen.so", "libNone.so", "libMissing.so"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(run({QStringLiteral("-s"), m_program.filePath(QString::fromLatin1(name))}), 2);
    }
    ASSERT_TRUE(QFile::copy(fixtures + QStringLiteral("/libVersionFixture3_2.so"), m_program.filePath(QStringLiteral("libNew.so"))));
    EXPECT_EQ(run({QStringLiteral("-s"), m_program.filePath(QStringLiteral("libNew.so"))}), 0);
    // Bad names and numbers, and a library without a product beside it.
    EXPECT_EQ(run({QStringLiteral("--name"), QStringLiteral("a\\b"), library()}), 1);
    EXPECT_EQ(run({QStringLiteral("--number"), QStringLiteral("70000"), library()}), 1);
    EXPECT_EQ(run({QStringLiteral("--install"), m_program.filePath(QStringLiteral("none.ini")), library()}), 3);
    EXPECT_EQ(value(kKey, QStringLiteral("Language")), QStringLiteral("Deutsch"));
    EXPECT_EQ(value(kKey + QStringLiteral("\\Languages"), QStringLiteral("Deutsch")), QStringLiteral("libNew.so,0"));
}

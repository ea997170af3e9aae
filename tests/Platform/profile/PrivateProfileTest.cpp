/*
 * Checks the INI reader and writer PrivateProfile against the Windows profile functions it
 * mirrors. Reads cover strings, integers, key lists, section names and section lines, and a second
 * read path (GetSection*) must answer exactly as the whole-file one (GetPrivateProfile*). Writes
 * must change only the lines they touch, keep line ends, byte order mark, encoding, permissions
 * and owner, and report an errno value through FileWriteResult when they fail or refuse. Each test
 * starts with the shared cache cleared and works in its own temporary folder, often on copies of
 * fixture files. Some tests change files behind the cache to prove it notices, and the root-only
 * tests run the save in a child process as another user.
 */
#include "PrivateProfile.h"

#include "FileGate.h"

#include "OtherUser.h"
#include "ProcessIo.h"
#include "WaitUntil.h"
#include "Watchdog.h"
#include "WriterSteps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <functional>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using nb::FileWriteResult;
using nb::PrivateProfile;

namespace {

// Answers an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one; the failure tests rely on this when they compare the contents before and after a
// write to a path that does not exist.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate lets shorter contents replace longer ones at a reused path. The ASSERT inside a void
// helper returns only from this helper, but the failure is still recorded for the test.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// NB_TEST_FIXTURES is a string literal macro joined at compile time; fixtures are only read or
// copied, never written.
QString fixture(const char* name)
{
    return QStringLiteral(NB_TEST_FIXTURES "/profile/") + QLatin1String(name);
}

class Profile : public ::testing::Test {
protected:
    // The cache is shared by the whole process, so each test starts empty; the cachedFileBytes and
    // bytes-read checks depend on this.
    void SetUp() override { PrivateProfile::clearCache(); }
    // QFile::copy does not overwrite an existing file, hence the remove first:
    // WritesChangeOnlyTheirLine copies plant.cfg to the same name once per case. The copy keeps
    // the fixture's permissions, so they are reset to owner read and write to let writes succeed.
    // EXPECT rather than ASSERT, so the path is returned even if the copy failed.
    QString copyOf(const char* name)
    {
        const QString to = dir.filePath(QLatin1String(name));
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(fixture(name), to));
        QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return to;
    }
    // Unique per test and removed with its contents when the fixture is destroyed.
    QTemporaryDir dir;
};

} // namespace

// Runs the same read checks on the CRLF and the LF form of the plant fixture; both must give
// identical answers.
class ProfileReads : public Profile, public ::testing::WithParamInterface<const char*> {};

TEST_P(ProfileReads, WindowsSemantics)
{
    const QString path = copyOf(GetParam());
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        // Buffer size as in the Windows call, counting the closing null: the answer holds at most
        // size - 1 characters, e.g. size 5 gives the four characters "Stra", and a default "abc"
        // at size 3 gives "ab".
        int size;
        QString expected;
    } cases[] = {
        {"global", "ComDriver", "", 260, "Demo"},
        {"GLOBAL", "comdriver", "", 260, "Demo"},           // names without regard to case
        {"global", "Alarms", "", 260, "C:\\Anlage\\Alarme"},
        {"Config", "Titel", "", 260, QString::fromUtf8("Straße 5")}, // quotes stripped, blanks trimmed
        {"Config", "Titel", "", 5, "Stra"},                 // cut to size - 1 after stripping
        {"Config", "ohne Gleichheitszeichen", "nichts", 260, "nichts"}, // no '=': not a key
        {"Config", "; Kommentar im Abschnitt", "x", 260, "x"},
        {"global", "Missing", "def  ", 260, "def"},          // default loses trailing blanks
        {"Missing", "ComDriver", "abc", 3, "ab"},            // default cut too
        {"Options", "Opt1", "", 260, "0x0001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrivateProfile::GetPrivateProfileString(c.section, c.key, c.def, c.size, path), c.expected)
            << c.section << "/" << c.key;

    // A present value is read as decimal: "0x0001" gives 0, since parsing stops at the 'x', and
    // "Demo" gives 0 rather than the default. The default comes back only when the key is missing.
    EXPECT_EQ(PrivateProfile::GetPrivateProfileInt("Config", "VisValuesStartID", 1, path), 900);
    EXPECT_EQ(PrivateProfile::GetPrivateProfileInt("Options", "Opt1", 7, path), 0); // not decimal
    EXPECT_EQ(PrivateProfile::GetPrivateProfileInt("global", "ComDriver", 7, path), 0);
    EXPECT_EQ(PrivateProfile::GetPrivateProfileInt("global", "Missing", -3, path), -3);

    // Only lines with '=' are keys, listed in file order; the line without '=' and the comment
    // line are left out.
    EXPECT_EQ(PrivateProfile::GetPrivateProfileKeys("Config", path), QStringList({"VisValuesStartID", "Titel"}));
    EXPECT_EQ(PrivateProfile::GetPrivateProfileSectionNames(path), QStringList({"global", "Config", "Options"}));
    // Section lines come back raw, quotes and all, including the line without '=', but without the
    // comment line.
    EXPECT_EQ(PrivateProfile::GetPrivateProfileSection("Config", path),
              QStringList({"VisValuesStartID=900", QString::fromUtf8("Titel=\"Straße 5\""), "ohne Gleichheitszeichen"}));
}

INSTANTIATE_TEST_SUITE_P(CrLfAndLf, ProfileReads, ::testing::Values("plant.cfg", "plant_lf.cfg"));

// Each case starts from a fresh copy and compares the whole file byte for byte with an expected
// fixture, so any change outside the written line fails. "GLOBAL"/"comdriver" must find the
// existing line while the file keeps its own spelling.
TEST_F(Profile, WritesChangeOnlyTheirLine)
{
    struct Case {
        const char* expected;
        const char* section;
        const char* key;
        const char* value; // nullptr deletes
    } cases[] = {
        {"plant_set_existing.cfg", "GLOBAL", "comdriver", "CAN3"},
        {"plant_new_key.cfg", "Config", "IDControl", "503"},
        {"plant_new_section.cfg", "Trigger", "SamplingRate", "1"},
        {"plant_deleted_key.cfg", "global", "alarms", nullptr},
    };
    for (const auto& c : cases) {
        const QString path = copyOf("plant.cfg");
        // A null QString deletes the key; an empty but non-null one would write an empty value
        // instead.
        ASSERT_TRUE(PrivateProfile::WritePrivateProfileString(c.section, c.key,
                                                              c.value ? QString(c.value) : QString(), path));
        EXPECT_EQ(readAll(path), readAll(fixture(c.expected))) << c.expected;
    }
}

TEST_F(Profile, WriteKeepsLfLineEndsAndEncoding)
{
    const QString path = copyOf("plant_lf.cfg");
    ASSERT_TRUE(PrivateProfile::WritePrivateProfileString("Config", "Name", QString::fromUtf8("Kühler"), path));
    // The expected bytes are the CRLF result with LF line ends, and the added line swapped for
    // this case's key. Without a byte order mark the value is stored one byte per character, as
    // the single byte in the expected text shows.
    QByteArray expected = readAll(fixture("plant_new_key.cfg")).replace("\r\n", "\n");
    expected.replace("IDControl=503\n", "Name=K\xFChler\n");
    EXPECT_EQ(readAll(path), expected);
    // Read back with other case in both names, the stored byte must decode to the same text.
    EXPECT_EQ(PrivateProfile::GetPrivateProfileString("config", "name", "", 260, path), QString::fromUtf8("Kühler"));
}

TEST_F(Profile, Utf8FileWithByteOrderMark)
{
    const QString path = dir.filePath("u.ini");
    // The three leading bytes are the UTF-8 byte order mark, so the value's two-byte sequences are
    // read as UTF-8.
    writeAll(path, "\xEF\xBB\xBF[Info]\r\nAppName=Gr\xC3\xB6\xC3\x9F" "e\r\n");
    EXPECT_EQ(PrivateProfile::GetPrivateProfileString("Info", "AppName", "", 260, path), QString::fromUtf8("Größe"));
    ASSERT_TRUE(PrivateProfile::WritePrivateProfileString("Info", "Company", QString::fromUtf8("Müller"), path));
    // The mark and CRLF are kept, and the new value is written as UTF-8 too.
    EXPECT_EQ(readAll(path), QByteArray("\xEF\xBB\xBF[Info]\r\nAppName=Gr\xC3\xB6\xC3\x9F" "e\r\nCompany=M\xC3\xBCller\r\n"));
}

TEST_F(Profile, SectionsKeysAndEdges)
{
    const QString path = dir.filePath("e.ini");
    // One file for many edges: a key before any section, an empty section name "[]", a key
    // repeated with other case, a section repeated with other case, text after ']' and a last line
    // without a terminator.
    writeAll(path, "key=before any section\n[]\nempty=1\n[A]\nk=first\nK=second\n[a]\nk=third\nother=x\n"
                   "[B] trailing\nb=2\nnoterminator=1");
    // Size 0 cuts nothing. "[]" is the section whose name is the empty string.
    EXPECT_EQ(PrivateProfile::GetPrivateProfileString("", "empty", "", 0, path), "1");    // "[]"
    // A key above the first header belongs to no section, not even the empty-named one.
    EXPECT_EQ(PrivateProfile::GetPrivateProfileString("", "key", "none", 0, path), "none"); // before any section
    EXPECT_EQ(PrivateProfile::GetPrivateProfileString("A", "k", "", 0, path), "first");    // first match wins
    // Only the first "[A]"/"[a]" section is looked at, so "other" in the second is never found.
    EXPECT_EQ(PrivateProfile::GetPrivateProfileString("A", "other", "no", 0, path), "no");  // later duplicate section unseen
    EXPECT_EQ(PrivateProfile::GetPrivateProfileString("B", "b", "", 0, path), "2");
    // "k" and "K" are one name, listed once in its first spelling.
    EXPECT_EQ(PrivateProfile::GetPrivateProfileKeys("A", path), QStringList({"k"}));
    // Windows fills a buffer name by name, cutting the last one.
    const QString big = dir.filePath("big.ini");
    writeAll(big, "[S]\nalpha=1\nbeta=2\ngamma=3\n");
    // Each name takes its length plus one byte and one more closes the list: 12 holds "alpha" (6)
    // and "beta" (5), leaving 1 byte, which closes the list, so no part of "gamma" fits; 14 leaves
    // 3, enough for "g", its null and the closing byte.
    EXPECT_EQ(PrivateProfile::GetPrivateProfileKeys("S", big, 12), QStringList({"alpha", "beta"}));
    EXPECT_EQ(PrivateProfile::GetPrivateProfileKeys("S", big, 14), QStringList({"alpha", "beta", "g"}));
    EXPECT_EQ(PrivateProfile::GetPrivateProfileKeys("S", big, 0).size(), 3);

    // A new key in a file whose last line has no terminator.
    ASSERT_TRUE(PrivateProfile::WritePrivateProfileString("B", "c", "3", path));
    // The writer ends the unterminated line with the file's LF before adding the new key.
    EXPECT_TRUE(readAll(path).endsWith("noterminator=1\nc=3\n"));
}

// Small sections are searched and large ones looked up: both find the first key of a name
// without regard to case, and list each name once, as written first.
TEST_F(Profile, KeysOfSmallAndLargeSectionsAlike)
{
    // 0, 3 and 40 filler keys make the section small or large, so both ways of finding keys are
    // exercised.
    for (const int filler : {0, 3, 40}) {
        SCOPED_TRACE(filler);
        QByteArray text = "[Abschnitt]\nÄnderung=first\nWert=1\n";
        QStringList expected = {QStringLiteral("Änderung"), QStringLiteral("Wert")};
        for (int i = 0; i < filler; ++i) {
            text += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
            expected << QStringLiteral("Key%1").arg(i);
        }
        // Repeats of the first names in other case must never win or be listed twice. "key0"
        // repeats "Key0" only when filler keys exist; with none it is a name of its own.
        text += "äNDERUNG=second\nWERT=2\nkey0=again\n";
        const QString path = dir.filePath(QStringLiteral("s%1.ini").arg(filler));
        // Stored as Latin-1, one byte per umlaut, so case folding must also match the non-ASCII
        // capital with its small letter.
        writeAll(path, QString::fromUtf8(text).toLatin1());
        EXPECT_EQ(PrivateProfile::GetPrivateProfileString("abschnitt", "ÄNDERUNG", "", 0, path), "first");
        EXPECT_EQ(PrivateProfile::GetPrivateProfileString("ABSCHNITT", "wert", "", 0, path), "1");
        // With filler, Key0 was written earlier with "0" and that line wins; without filler
        // "key0=again" is the only such key.
        EXPECT_EQ(PrivateProfile::GetPrivateProfileString("Abschnitt", "KEY0", "none", 0, path), filler ? "0" : "again");
        // A key name that is only a prefix of another ("Wer" of "Wert") is not a match.
        EXPECT_EQ(PrivateProfile::GetPrivateProfileString("Abschnitt", "Wer", "none", 0, path), "none");
        if (filler == 0)
            expected << QStringLiteral("key0");
        EXPECT_EQ(PrivateProfile::GetPrivateProfileKeys("Abschnitt", path), expected);
    }
}

// A section read on its own answers what the whole file answers, whatever the line ends,
// encoding, duplicates and where the reads of the file break its lines, and holds only that
// section; a changed file is read again.
TEST_F(Profile, ASectionReadOnItsOwnAnswersAsTheWholeFile)
{
    // Grows past 70,000 bytes, more than 64 KB, of sections named by their offset, so each name is
    // unique and the wanted sections lie beyond the first reads of the file.
    QByteArray filler;
    while (filler.size() < 70000)
        filler += "[Fill" + QByteArray::number(filler.size()) + "]\r\nx=1\r\n";
    struct File {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"crlf", readAll(fixture("plant.cfg"))},
        {"lf", readAll(fixture("plant_lf.cfg"))},
        {"cr only", "[global]\rComDriver=Demo\r[Config]\rTitel = \"x y\" \r"},
        {"edges", "key=before any section\n[]\nempty=1\n[A]\nk=first\nK=second\n[a]\nk=third\nother=x\n"
                  "[B] trailing\nb=2\n[ global ]\nComDriver=spaced\nnoterminator=1"},
        {"utf-8", "\xEF\xBB\xBF[Stra\xC3\x9F" "e]\nName=M\xC3\xBC" "ller\n[global]\nComDriver=utf\n"},
        {"cp1252", "[Stra\xDF" "e]\nName=M\xFC" "ller\n"},
        // The wanted sections behind 64 KB of others, their lines split by the reads.
        {"far", filler + "[global]\r\nComDriver=far\r\nAlarms=C:\\x\r\n[Config]\r\nVisValuesStartID=77\r\n"},
        {"far, no terminator", filler.chopped(1) + "\n[GLOBAL]\nComDriver=last"},
    };
    // Every section is asked for every key, so found, missing, repeated, empty-named and
    // case-changed names are all compared between the two paths.
    const QStringList sections = {"global", "GLOBAL", "Config", "A", "a", "B", "", "Straße", "Missing", "Fill0"};
    const QStringList keys = {"ComDriver", "comdriver", "Alarms", "Titel", "k", "other", "b", "empty", "key",
                              "Name", "VisValuesStartID", "noterminator", "x", "Missing"};
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = dir.filePath(QStringLiteral("p.ini"));
        writeAll(path, f.bytes);
        for (const QString& section : sections) {
            for (const QString& key : keys) {
                // The default "def " has a trailing blank, so both paths must also trim and cut it
                // the same way.
                EXPECT_EQ(PrivateProfile::GetSectionString(section, key, "def ", 260, path),
                          PrivateProfile::GetPrivateProfileString(section, key, "def ", 260, path))
                    << section.toStdString() << "/" << key.toStdString();
                EXPECT_EQ(PrivateProfile::GetSectionInt(section, key, -4, path),
                          PrivateProfile::GetPrivateProfileInt(section, key, -4, path));
            }
            // Size 8 makes both key lists stop at the same cut.
            EXPECT_EQ(PrivateProfile::GetSectionKeys(section, path, 8), PrivateProfile::GetPrivateProfileKeys(section, path, 8))
                << section.toStdString();
        }
        // Every case reuses p.ini, so the cache is cleared so that no case's entries carry into
        // the next.
        PrivateProfile::clearCache();
    }

    const QString path = dir.filePath(QStringLiteral("big.ini"));
    // The wanted section sits between two fillers, so the file is well over 100 KB.
    writeAll(path, filler + "[global]\r\nComDriver=Demo\r\n" + filler);
    EXPECT_EQ(PrivateProfile::GetSectionString("global", "ComDriver", "", 0, path), "Demo");
    EXPECT_EQ(PrivateProfile::GetSectionString("Fill0", "x", "", 0, path), "1");
    // Under 100 cached bytes shows that a section read keeps only what it needs, not the file.
    EXPECT_LT(PrivateProfile::cachedFileBytes(), 100);
    // Seen again once it changed, whoever wrote it.
    writeAll(path, "[global]\r\nComDriver=Neu\r\n");
    EXPECT_EQ(PrivateProfile::GetSectionString("global", "ComDriver", "", 0, path), "Neu");
    ASSERT_TRUE(PrivateProfile::WritePrivateProfileString("global", "ComDriver", "Geschrieben", path));
    EXPECT_EQ(PrivateProfile::GetSectionString("global", "ComDriver", "", 0, path), "Geschrieben");
    // A file the gate refuses reads as a missing one.
    EXPECT_EQ(PrivateProfile::GetSectionString("global", "ComDriver", "none", 0, dir.path()), "none");
}

TEST_F(Profile, IntegerValues)
{
    const QString path = dir.filePath("i.ini");
    // Leading and trailing blanks, a sign, trailing junk, an empty value, junk first, a value
    // beyond int range and a quoted number.
    writeAll(path, "[N]\na= -42 \nb=+7x\nc=\nd=x5\ne=4294967295\nf=\"12\"\n");
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"a", -42}, {"b", 7}, {"c", 99}, {"d", 0}, {"e", -1}, {"f", 12}, {"zz", 99}};
    for (const auto& c : cases)
        EXPECT_EQ(PrivateProfile::GetPrivateProfileInt("N", c.key, 99, path), c.expected) << c.key;
}

TEST_F(Profile, DeleteSectionAndReplaceSection)
{
    const QString path = dir.filePath("d.ini");
    writeAll(path, "[A]\r\na=1\r\n[Map]\r\n1=2\r\n; c\r\n3=4\r\n[Z]\r\nz=1\r\n");
    // An empty list keeps the header but removes every line under it, the comment line too.
    ASSERT_TRUE(PrivateProfile::WritePrivateProfileSection("Map", {}, path));
    EXPECT_EQ(readAll(path), QByteArray("[A]\r\na=1\r\n[Map]\r\n[Z]\r\nz=1\r\n"));
    // "map" finds the existing "[Map]" without regard to case, so the key goes under that header.
    ASSERT_TRUE(PrivateProfile::WritePrivateProfileString("map", "5", "6", path));
    EXPECT_EQ(readAll(path), QByteArray("[A]\r\na=1\r\n[Map]\r\n5=6\r\n[Z]\r\nz=1\r\n"));
    // Replacing a section writes the given lines in their order where the old ones were.
    ASSERT_TRUE(PrivateProfile::WritePrivateProfileSection("Map", {"7=8", "9=10"}, path));
    EXPECT_EQ(readAll(path), QByteArray("[A]\r\na=1\r\n[Map]\r\n7=8\r\n9=10\r\n[Z]\r\nz=1\r\n"));
    // A null key removes the section, header included.
    ASSERT_TRUE(PrivateProfile::WritePrivateProfileString("MAP", QString(), QString(), path));
    EXPECT_EQ(readAll(path), QByteArray("[A]\r\na=1\r\n[Z]\r\nz=1\r\n"));
    // Deleting what is not there succeeds without touching the file.
    EXPECT_TRUE(PrivateProfile::WritePrivateProfileString("Nope", QString(), QString(), path));
    EXPECT_TRUE(PrivateProfile::WritePrivateProfileString("A", "nope", QString(), path));
    EXPECT_EQ(readAll(path), QByteArray("[A]\r\na=1\r\n[Z]\r\nz=1\r\n"));
}

TEST_F(Profile, ANewSectionOfAPlantFileGoesBeforeItsDescription)
{
    // What follows "###CFG_VERSION2###" is the plant's description: its reader reports every line
    // it does not know, so a settings section appended there would be a load error at every open.
    const QByteArray head = "[global]\r\na=1\r\n\r\n";
    // Sections written after the marker line belong to the plant's description.
    const QByteArray plant = "###CFG_VERSION2###\r\n[PLANT]\r\nNAME=x\r\n";
    struct Case {
        const char* what;
        QByteArray before;
        std::function<FileWriteResult(const QString&)> write;
        QByteArray after;
    } cases[] = {
        {"the driver's section with the empty name", head + plant,
         [](const QString& f) { return PrivateProfile::WritePrivateProfileString("", "RcNoAnswer", "0", f); },
         head + "[]\r\nRcNoAnswer=0\r\n" + plant},
        {"a whole new section", head + plant,
         [](const QString& f) { return PrivateProfile::WritePrivateProfileSection("RS232", {"Baud=9600"}, f); },
         head + "[RS232]\r\nBaud=9600\r\n" + plant},
        {"a marker with blanks around it", head + "  " + plant,
         [](const QString& f) { return PrivateProfile::WritePrivateProfileString("Trigger", "Rate", "1", f); },
         head + "[Trigger]\r\nRate=1\r\n  " + plant},
        {"a marker on the first line", plant,
         [](const QString& f) { return PrivateProfile::WritePrivateProfileString("global", "a", "1", f); },
         "[global]\r\na=1\r\n" + plant},
        {"a key of a description section stays in it", head + plant,
         [](const QString& f) { return PrivateProfile::WritePrivateProfileString("PLANT", "DEF_VIEW", "2", f); },
         head + plant + "DEF_VIEW=2\r\n"},
        {"no marker: at the end", head,
         [](const QString& f) { return PrivateProfile::WritePrivateProfileString("", "RcNoAnswer", "0", f); },
         head + "[]\r\nRcNoAnswer=0\r\n"},
        {"the marker is compared with case", head + "###cfg_version2###\r\n",
         [](const QString& f) { return PrivateProfile::WritePrivateProfileString("X", "k", "v", f); },
         head + "###cfg_version2###\r\n[X]\r\nk=v\r\n"},
    };
    for (const auto& c : cases) {
        // Every case rewrites the same path before its own write.
        const QString path = dir.filePath("plant.cfg");
        writeAll(path, c.before);
        ASSERT_TRUE(c.write(path)) << c.what;
        EXPECT_EQ(readAll(path), c.after) << c.what;
    }
    // The section before the marker is read back, and a second key joins it.
    const QString path = dir.filePath("plant.cfg");
    writeAll(path, head + plant);
    // The second write must find the empty-named section just inserted before the marker and add
    // its key there rather than opening a second "[]".
    ASSERT_TRUE(PrivateProfile::WritePrivateProfileString("", "RcNoAnswer", "1", path));
    ASSERT_TRUE(PrivateProfile::WritePrivateProfileString("", "RcNoAnswerWait", "50", path));
    EXPECT_EQ(readAll(path), head + "[]\r\nRcNoAnswer=1\r\nRcNoAnswerWait=50\r\n" + plant);
    EXPECT_EQ(PrivateProfile::GetPrivateProfileInt("", "RcNoAnswerWait", 0, path), 50);
}

TEST_F(Profile, NewFileAndRefusedWrites)
{
    const QString path = dir.filePath("new.ini");
    // A new file is made with CRLF line ends and the non-ASCII character stored as a single byte.
    ASSERT_TRUE(PrivateProfile::WritePrivateProfileString("global", "CfgFile", QString::fromUtf8("ä.cfg"), path));
    EXPECT_EQ(readAll(path), QByteArray("[global]\r\nCfgFile=\xE4.cfg\r\n"));
    // Line breaks or '=' in names would change other lines; such writes are refused.
    EXPECT_FALSE(PrivateProfile::WritePrivateProfileString("global", "x", "a\r\n[evil]", path));
    EXPECT_FALSE(PrivateProfile::WritePrivateProfileString("global", "x=y", "1", path));
    EXPECT_FALSE(PrivateProfile::WritePrivateProfileString("a]b", "x", "1", path));
    EXPECT_FALSE(PrivateProfile::WritePrivateProfileString("global", "x", "1", dir.filePath("no/such/dir.ini")));
    EXPECT_EQ(readAll(path), QByteArray("[global]\r\nCfgFile=\xE4.cfg\r\n"));
    // Missing file or empty path: defaults.
    EXPECT_EQ(PrivateProfile::GetPrivateProfileString("a", "b", "d", 260, dir.filePath("none.ini")), "d");
    // An empty path reads as a missing file.
    EXPECT_EQ(PrivateProfile::GetPrivateProfileInt("a", "b", 5, QString()), 5);
}

// An INI file that is no plain file, or one far too large, reads as a missing one and is never
// written: no read waits for a FIFO's writer, runs on through a device or holds a huge file.
TEST_F(Profile, FilesTheGateRefusesReadAsMissing)
{
    // A read that blocked on the FIFO would never return, so these reads run under a named
    // watchdog.
    nb::test::ScopedWatchdog watchdog("reading refused INI files");
    const QString fifo = dir.filePath("fifo.cfg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString zero = dir.filePath("zero.cfg");
    // A link to a device that never ends.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString huge = dir.filePath("huge.cfg");
    writeAll(huge, "[global]\r\nSoftwareID=X\r\n");
    // Extended, with holes, to one byte over the limit, so only the size check can refuse it.
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), off_t(PrivateProfile::maxFileSize + 1)), 0);
    const QString limit = dir.filePath("limit.cfg");
    writeAll(limit, "[global]\r\nSoftwareID=X\r\n");
    // Exactly at the limit, to show the bound is inclusive.
    ASSERT_EQ(::truncate(QFile::encodeName(limit).constData(), off_t(PrivateProfile::maxFileSize)), 0);

    for (const QString& path : {fifo, zero, huge, QStringLiteral("/proc/self/pagemap")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(PrivateProfile::GetPrivateProfileString("global", "SoftwareID", "d", 260, path), "d");
        EXPECT_TRUE(PrivateProfile::GetPrivateProfileSectionNames(path).isEmpty());
        const FileWriteResult refused = PrivateProfile::WritePrivateProfileString("global", "SoftwareID", "Y", path);
        EXPECT_FALSE(refused);
        // The writer says what the gate says of the same file.
        const nb::FileGate::Contents read = nb::FileGate::check(path, PrivateProfile::maxFileSize);
        // errnoOf turns the gate's refusal and error into one errno value, and the writer must
        // answer the same for the same path.
        EXPECT_EQ(refused.Error(), nb::FileGate::errnoOf(read.refusal, read.error));
    }
    // A file of exactly the limit is still read.
    EXPECT_EQ(PrivateProfile::GetPrivateProfileString("global", "SoftwareID", "d", 260, limit), "X");
    // The refused write has not truncated or rewritten the file.
    EXPECT_EQ(QFileInfo(huge).size(), PrivateProfile::maxFileSize + 1);
}

TEST_F(Profile, CacheSeesChangesFromOutside)
{
    const QString path = dir.filePath("c.ini");
    writeAll(path, "[g]\nv=1\n");
    EXPECT_EQ(PrivateProfile::GetPrivateProfileInt("g", "v", 0, path), 1);
    // Same size, different content: caught by the modification time.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[g]\nv=2\n");
    f.close();
    // setFileTime needs an open file, hence the second open.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(PrivateProfile::GetPrivateProfileInt("g", "v", 0, path), 2);
    ASSERT_TRUE(PrivateProfile::WritePrivateProfileString("g", "v", "3", path));
    EXPECT_EQ(PrivateProfile::GetPrivateProfileInt("g", "v", 0, path), 3);
}

TEST_F(Profile, SymlinkIsWrittenThrough)
{
    const QString real = dir.filePath("real.ini");
    const QString link = dir.filePath("link.ini");
    writeAll(real, "[g]\nv=1\n");
    ASSERT_TRUE(QFile::link(real, link));
    // The write goes to the link's target, and the link is not replaced by a regular file.
    ASSERT_TRUE(PrivateProfile::WritePrivateProfileString("g", "v", "2", link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(real), QByteArray("[g]\nv=2\n"));
}

TEST_F(Profile, ConcurrentReadersAndAWriter)
{
    const QString path = dir.filePath("t.ini");
    writeAll(path, "[global]\nTestMode=0\nOther=5\n");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    // Four readers loop until stop; a TestMode other than 0 or 1, or an Other other than 5, counts
    // as bad, which would mean a reader saw a half-written file or lost a key during a replace.
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                const int v = PrivateProfile::GetPrivateProfileInt("global", "TestMode", -1, path);
                if (v != 0 && v != 1)
                    ++bad;
                if (PrivateProfile::GetPrivateProfileInt("global", "Other", -1, path) != 5)
                    ++bad;
            }
        });
    // 200 writes alternating 0 and 1 while the readers run.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(PrivateProfile::WritePrivateProfileString("global", "TestMode", i % 2 ? "1" : "0", path));
    stop = true;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}

namespace {

// f's answer (0..255) where file modes hold: in a child without root's rights when the test runs
// as root, else right here; -1 when the child could not run.
int whereModesHold(const std::function<int()>& f)
{
    // Root passes file mode checks, so the permission cases would not fail; as root the call runs
    // in a child with uid and gid 65534.
    if (::geteuid() != 0)
        return f();
    return nb::test::RunAsUser(65534, 65534, f);
}

QStringList entries(const QString& folder)
{
    // Hidden and system entries are included so that any leftover from a failed write shows up.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// A write that fails answers the system's reason of the call that failed, whatever errno says
// afterwards, and leaves the file and its folder as they were.
TEST_F(Profile, AFailedWriteAnswersItsReason)
{
    // rw is 0644, ro 0444, openFolder 0777 and closedFolder 0555.
    const auto rw = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                    | QFileDevice::ReadOther;
    const auto ro = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto openFolder = rw | QFileDevice::ExeOwner | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                            | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const auto closedFolder = ro | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    struct Case {
        const char* name;
        const char* file; // under the case's folder
        std::function<void(const QString& folder, const QString& path)> make;
        int error; // 0: written
    };
    const QByteArray before = "; kept\r\n[g]\r\nv=1\r\n";
    // Expected reasons: ENOENT for a missing folder, ENOTDIR for a file where the folder should
    // be, EISDIR for a folder at the file's name, EACCES for a read-only file, for a closed
    // folder, or both.
    const Case cases[] = {
        {"missing folder", "none/p.ini", [](const QString&, const QString&) {}, ENOENT},
        {"its folder is a file", "file/p.ini", [](const QString& f, const QString&) { writeAll(f + "/file", "x"); },
         ENOTDIR},
        {"a folder in its place", "p.ini", [](const QString&, const QString& p) { QDir().mkpath(p); }, EISDIR},
        {"a file nobody may write", "p.ini",
         [&](const QString&, const QString& p) {
             writeAll(p, before);
             QFile::setPermissions(p, ro);
         },
         EACCES},
        {"a new file in a folder that takes none", "p.ini",
         [&](const QString& f, const QString&) { QFile::setPermissions(f, closedFolder); }, EACCES},
        {"a file nobody may write in a folder that takes none", "p.ini",
         [&](const QString& f, const QString& p) {
             writeAll(p, before);
             QFile::setPermissions(p, ro);
             QFile::setPermissions(f, closedFolder);
         },
         EACCES},
        // No file may be made beside it: the file itself is written.
        {"a writable file in a folder that takes none", "p.ini",
         [&](const QString& f, const QString& p) {
             writeAll(p, before);
             QFile::setPermissions(p, rw | QFileDevice::WriteGroup | QFileDevice::WriteOther);
             QFile::setPermissions(f, closedFolder);
         },
         0},
    };
    // The test folder must be passable for the child running without root's rights.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), openFolder));
    int n = 0;
    for (const Case& c : cases) {
        // Each case runs once as a key write and once as a section write, each in its own numbered
        // folder.
        for (const bool section : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (section ? ", section" : ", key"));
            const QString folder = dir.filePath(QStringLiteral("c%1").arg(++n));
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(QFile::setPermissions(folder, openFolder));
            const QString path = folder + '/' + QLatin1String(c.file);
            c.make(folder, path);
            const QByteArray old = readAll(path);
            const QStringList oldEntries = entries(folder);
            const int answer = whereModesHold([&] {
                // A stale errno is no reason.
                errno = ENOSPC;
                const FileWriteResult r = section
                                              ? PrivateProfile::WritePrivateProfileSection("g", {"v=2"}, path)
                                              : PrivateProfile::WritePrivateProfileString("g", "v", "2", path);
                // Written must agree with Error being 0; when they disagree the child answers 254,
                // which no case expects.
                return r.Written() != (r.Error() == 0) ? 254 : r.Error();
            });
            // Opened again so the folder's contents can be removed with the temporary folder.
            QFile::setPermissions(folder, openFolder);
            EXPECT_EQ(answer, c.error) << strerror(answer);
            // On failure neither the file nor the folder listing may change, so no temporary file
            // may be left behind.
            if (c.error != 0) {
                EXPECT_EQ(readAll(path), old);
                EXPECT_EQ(entries(folder), oldEntries);
            } else {
                // Written in place: the comment line is kept and only the value changes.
                EXPECT_EQ(readAll(path), QByteArray("; kept\r\n[g]\r\nv=2\r\n"));
            }
        }
    }
}

TEST_F(Profile, RefusedArgumentsAnswerTheirReason)
{
    const QString path = dir.filePath("a.ini");
    writeAll(path, "[g]\r\nv=1\r\n");
    struct Case {
        const char* name;
        FileWriteResult result;
        int error;
    };
    // Each write runs while the array is built, in order, so the last case sees the unchanged
    // file; a write that changes nothing still answers written with error 0.
    const Case cases[] = {
        {"line break in a value", PrivateProfile::WritePrivateProfileString("g", "v", "a\r\n[x]", path), EINVAL},
        {"null section", PrivateProfile::WritePrivateProfileString(QString(), "v", "1", path), EINVAL},
        {"line break in a section line", PrivateProfile::WritePrivateProfileSection("g", {"a\nb"}, path), EINVAL},
        {"no file named", PrivateProfile::WritePrivateProfileString("g", "v", "1", QString()), ENOENT},
        {"no file named, section", PrivateProfile::WritePrivateProfileSection("g", {}, QString()), ENOENT},
        {"unchanged value", PrivateProfile::WritePrivateProfileString("g", "v", "1", path), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.Written(), c.error == 0);
        EXPECT_EQ(c.result.Error(), c.error);
    }
    // None of the refused writes touched the file.
    EXPECT_EQ(readAll(path), QByteArray("[g]\r\nv=1\r\n"));
}

// The file that replaces the old one has its permissions; a new one those of the umask.
TEST_F(Profile, AReplacedFileKeepsItsPermissions)
{
    const QString path = dir.filePath("m.ini");
    writeAll(path, "[g]\nv=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(PrivateProfile::WritePrivateProfileString("g", "v", "2", path));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // The umask is fixed at 022 so the new file's mode does not depend on the runner's umask, and
    // it is restored before any ASSERT can return.
    const mode_t mask = ::umask(022);
    const QString fresh = dir.filePath("fresh.ini");
    const bool written = PrivateProfile::WritePrivateProfileString("g", "v", "1", fresh).Written();
    ::umask(mask);
    ASSERT_TRUE(written);
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

namespace {

constexpr uid_t kOwner = 4242;  // owns the plant files root saves
constexpr uid_t kWriter = 4343; // a plain user saving its own plant

// lstat reports a link as itself; on failure the mode is 0, so the S_ISREG and S_ISLNK checks fail
// instead of reading stale fields.
struct stat statOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

} // namespace

// What a save does to a plant file that someone else made: root saves a user's file, a user
// saves where the folder takes no new file and the disk has no room.
TEST_F(Profile, ASaveKeepsWhatTheFileWasAndCutsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the files belong to other users";
    // Child processes running as other users must be able to pass through the test folder.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    // Large enough that the in-place write with the 2000-character value below goes past the
    // child's 4096-byte file size limit, while the old contents stay under it.
    const QByteArray old = QByteArray("[global]\r\nSoftwareID=Old\r\n").repeated(110); // 3,190 bytes
    const QString large(2000, QLatin1Char('x'));
    struct Case {
        const char* name;
        std::function<void(const QString& folder, const QString& file)> make; // as root
        std::function<bool()> writer;
        QString value;
        int error;
        std::function<void(const QString& folder, const QString& file)> check;
    };
    // The writer step for the cases saved as root: it changes nothing and reports success.
    const auto asRoot = [] { return true; };
    // Root saving a set-uid file of kOwner keeps owner and group but drops the set-uid bit (04755
    // becomes 0755); a link owned by kOwner at the plant's name is refused with ELOOP, leaving
    // link and target as they were; a file written in place past the file size limit answers EFBIG
    // and keeps its old bytes.
    const Case cases[] = {
        {"a user's plant that is also a set-uid program",
         [&](const QString&, const QString& file) {
             writeAll(file, old);
             ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kOwner, kOwner), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 04755), 0);
         },
         asRoot, QStringLiteral("New"), 0,
         [&](const QString&, const QString& file) {
             const struct stat st = statOf(file);
             EXPECT_EQ(st.st_uid, kOwner);
             EXPECT_EQ(st.st_gid, gid_t(kOwner));
             EXPECT_EQ(st.st_mode & 07777, 0755u);
             EXPECT_TRUE(readAll(file).startsWith("[global]\r\nSoftwareID=New\r\n"));
         }},
        {"a link of the folder's owner at the plant's name",
         [&](const QString& folder, const QString& file) {
             writeAll(folder + "/root-only", old);
             ASSERT_EQ(::chmod(QFile::encodeName(folder + "/root-only").constData(), 0600), 0);
             ASSERT_TRUE(QFile::link(folder + "/root-only", file));
             ASSERT_EQ(::lchown(QFile::encodeName(file).constData(), kOwner, kOwner), 0);
         },
         asRoot, QStringLiteral("New"), ELOOP,
         [&](const QString& folder, const QString& file) {
             EXPECT_TRUE(S_ISLNK(statOf(file).st_mode));
             EXPECT_EQ(readAll(folder + "/root-only"), old);
             EXPECT_EQ(statOf(folder + "/root-only").st_mode & 07777, 0600u);
         }},
        {"a file written in place that the disk cannot hold",
         [&](const QString& folder, const QString& file) {
             writeAll(file, old);
             ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kWriter, kWriter), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0); // takes no new file
         },
         [] {
             const struct rlimit limit{4096, 4096};
             // SIGXFSZ is ignored so that going past RLIMIT_FSIZE makes the write fail with EFBIG
             // instead of killing the child.
             return nb::test::BecomeUser(kWriter, kWriter) && ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR
                    && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
         },
         large, EFBIG, [&](const QString&, const QString& file) { EXPECT_EQ(readAll(file), old); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QStringLiteral("c%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        const QString file = folder + "/Demo.cfg";
        c.make(folder, file);
        // c.writer sets the child up (staying root, or becoming kWriter with the size limit)
        // before the save, so the test process keeps its own user and limits.
        const int answer = nb::test::RunInChild(
            [&] {
                const FileWriteResult r = PrivateProfile::WritePrivateProfileString("global", "SoftwareID", c.value, file);
                return r.Written() != (r.Error() == 0) ? 254 : r.Error();
            },
            c.writer);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        EXPECT_EQ(answer, c.error) << (answer > 0 ? strerror(answer) : "");
        c.check(folder, file);
    }
}

// A write whose result the reader would refuse as too large is refused, and the file still reads.
TEST_F(Profile, AWriteOverTheReadLimitIsRefused)
{
    const QString path = dir.filePath("full.cfg");
    writeAll(path, "[global]\r\nSoftwareID=X\r\n;");
    // Four bytes under the limit, so adding "More=12345" and its line end (12 bytes) would pass
    // it.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), off_t(PrivateProfile::maxFileSize - 4)), 0);
    const FileWriteResult r = PrivateProfile::WritePrivateProfileString("global", "More", "12345", path);
    EXPECT_FALSE(r.Written());
    EXPECT_EQ(r.Error(), EFBIG);
    // The refused write left the size as it was, and the file still reads.
    EXPECT_EQ(QFileInfo(path).size(), PrivateProfile::maxFileSize - 4);
    EXPECT_EQ(PrivateProfile::GetPrivateProfileString("global", "SoftwareID", "d", 260, path), "X");
}

// A change that keeps the size, the device, the inode and the modification time to the nanosecond
// is still seen: only the change time tells it, and the cache's stamp has it.
TEST_F(Profile, ACacheSeesAChangeWhoseTimeWasPutBack)
{
    const QString path = dir.filePath("t.ini");
    const QByteArray local = QFile::encodeName(path);
    writeAll(path, "[g]\nv=1\n");
    struct stat written {};
    ASSERT_EQ(::stat(local.constData(), &written), 0);
    EXPECT_EQ(PrivateProfile::GetPrivateProfileInt("g", "v", 0, path), 1);
    EXPECT_EQ(PrivateProfile::GetPrivateProfileSection("g", path), QStringList{"v=1"});
    EXPECT_EQ(PrivateProfile::GetSectionInt("g", "v", 0, path), 1);
    // The system's clock for file times past the change time read: the change gets another one.
    ASSERT_TRUE(nb::test::WaitUntil([&] {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        return now.tv_sec > written.st_ctim.tv_sec
            || (now.tv_sec == written.st_ctim.tv_sec && now.tv_nsec > written.st_ctim.tv_nsec);
    }));
    const int fd = ::open(local.constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Offset 6 of "[g]\nv=1\n" is the '1', so this turns v into 2 at the same size.
    ASSERT_EQ(::pwrite(fd, "2", 1, 6), 1);
    const struct timespec times[2] = {written.st_atim, written.st_mtim};
    // Puts the old access and modification times back, so only the change time differs, as the
    // asserts below confirm.
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
    struct stat changed {};
    ASSERT_EQ(::stat(local.constData(), &changed), 0);
    ASSERT_EQ(changed.st_mtim.tv_sec, written.st_mtim.tv_sec);
    ASSERT_EQ(changed.st_mtim.tv_nsec, written.st_mtim.tv_nsec);
    ASSERT_EQ(changed.st_size, written.st_size);
    ASSERT_EQ(changed.st_ino, written.st_ino);
    ASSERT_TRUE(changed.st_ctim.tv_sec != written.st_ctim.tv_sec || changed.st_ctim.tv_nsec != written.st_ctim.tv_nsec);
    // All three kinds of read must see the new value, so every cached form must be stamped with
    // the change time.
    EXPECT_EQ(PrivateProfile::GetPrivateProfileInt("g", "v", 0, path), 2);
    EXPECT_EQ(PrivateProfile::GetPrivateProfileSection("g", path), QStringList{"v=2"});
    EXPECT_EQ(PrivateProfile::GetSectionInt("g", "v", 0, path), 2);
}

// A reader of more sections than the cache keeps, key after key of each in turn (a driver's
// settings of 40 devices in a large plant file), reads the file about once, not once a lookup;
// and what it reads is what the file says, also after a change.
TEST_F(Profile, SectionsReadInTurnDoNotReadTheFileAgainEachTime)
{
    if (nb::test::BytesReadByProcess() < 0)
        GTEST_SKIP() << "the system does not count the bytes a process reads";
    QByteArray bytes;
    // Over 1 MiB of ENGINE sections come before 40 Device sections of three keys each, where key k
    // of device s holds s * 10 + k.
    while (bytes.size() < 1024 * 1024)
        bytes += "[ENGINE" + QByteArray::number(bytes.size()) + "]\r\nTOOL1=Geraet\r\nASM-FILE=geraet.asm\r\n";
    for (int s = 0; s < 40; ++s) {
        bytes += "[Device" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 3; ++k)
            bytes += "Key" + QByteArray::number(k) + "=" + QByteArray::number(s * 10 + k) + "\r\n";
    }
    const QString path = dir.filePath(QStringLiteral("plant.cfg"));
    writeAll(path, bytes);
    PrivateProfile::clearCache();
    const qint64 before = nb::test::BytesReadByProcess();
    // Key k of every device is read before key k + 1, so the sections come back in turn again and
    // again.
    for (int k = 0; k < 3; ++k)
        for (int s = 0; s < 40; ++s)
            ASSERT_EQ(PrivateProfile::GetSectionInt(QStringLiteral("device%1").arg(s), QStringLiteral("KEY%1").arg(k), -1, path),
                      s * 10 + k);
    // The missing Device40 is read inside the measurement too.
    EXPECT_EQ(PrivateProfile::GetSectionInt(QStringLiteral("Device40"), QStringLiteral("Key0"), -1, path), -1);
    const qint64 read = nb::test::BytesReadByProcess() - before;
    // Under one and a half times the file's size, so the file is read about once for all 121
    // lookups.
    EXPECT_LT(read, bytes.size() + bytes.size() / 2) << read << " bytes read of a file of " << bytes.size();

    // Changed at the same size: the sections are read again, from their new places.
    QByteArray changed = bytes;
    // "Key2=392" is Device39's key 2 (39 * 10 + 2); both replacements keep the length, so the size
    // cannot tell the change.
    changed.replace("Key2=392", "Key2=399");
    changed.replace("[ENGINE0]", "[ENGINEX]");
    ASSERT_EQ(changed.size(), bytes.size());
    writeAll(path, changed);
    EXPECT_EQ(PrivateProfile::GetSectionInt(QStringLiteral("Device39"), QStringLiteral("Key2"), -1, path), 399);
    EXPECT_EQ(PrivateProfile::GetSectionInt(QStringLiteral("Device0"), QStringLiteral("Key1"), -1, path), 1);
    // The renamed first section must be found at its new name.
    EXPECT_EQ(PrivateProfile::GetSectionString(QStringLiteral("EngineX"), QStringLiteral("TOOL1"), "", 0, path), "Geraet");
}

// The plant's owner swaps their file with their link to a root-only file right after root's save
// has opened it, and back before the save writes: the save reads and writes the file it judged,
// so no byte of root's file ever lands in the user's. The swap happens exactly between the open
// and the read (the writer's test step), where a loop could not be sure to hit; beside it the
// same save with nothing swapped.
TEST_F(Profile, ASwapOfTheOwnerNeverBringsRootsBytesIntoTheirFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the swapping user is another one";
    constexpr uid_t user = 4242;
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped between the open and the read" : "nothing swapped");
        const QString base = dir.filePath(swapped ? "swapped" : "kept");
        ASSERT_TRUE(QDir().mkpath(base));
        // Folder 0755 so the user's home can be reached.
        ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0755), 0);
        const QString secret = base + "/secret";
        writeAll(secret, "[global]\r\nROOT-ONLY=1\r\n");
        ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
        const QString home = base + "/home";
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_EQ(::chown(QFile::encodeName(home).constData(), user, user), 0);
        const QString plant = home + "/Demo.cfg";
        const QString other = home + "/alt";
        writeAll(plant, "[global]\r\nSoftwareID=Demo\r\n");
        ASSERT_EQ(::chown(QFile::encodeName(plant).constData(), user, user), 0);
        // "alt" is the user's link to the root-only file, owned by the user like the plant.
        ASSERT_EQ(::symlink(QFile::encodeName(secret).constData(), QFile::encodeName(other).constData()), 0);
        ASSERT_EQ(::lchown(QFile::encodeName(other).constData(), user, user), 0);
        const auto swap = [&](int folder, const QByteArray& name) {
            // RENAME_EXCHANGE swaps the two names in one step, in the folder descriptor and under
            // the name the writer reports.
            ASSERT_EQ(::renameat2(folder, name.constData(), folder, "alt", RENAME_EXCHANGE), 0) << strerror(errno);
        };
        FileWriteResult result;
        {
            // Installed only for this block's save. At the Read step the plant's name is turned
            // into the link, and at the Write step back again, so the save has to keep using the
            // file it opened.
            nb::test::ScopedStepHook hook([&](nb::FileWriter::Step step, int folder, const QByteArray& name) {
                if (swapped && (step == nb::FileWriter::Step::Read || step == nb::FileWriter::Step::Write))
                    swap(folder, name);
                return 0;
            });
            result = PrivateProfile::WritePrivateProfileString("global", "Count", "7", plant);
        }
        EXPECT_TRUE(result.Written()) << strerror(result.Error());
        EXPECT_EQ(readAll(secret), QByteArray("[global]\r\nROOT-ONLY=1\r\n"));
        // The plant holds its own old lines and the new key, and the root-only file is untouched.
        EXPECT_EQ(readAll(plant), QByteArray("[global]\r\nSoftwareID=Demo\r\nCount=7\r\n"));
        const struct stat st = [&] {
            struct stat s {};
            EXPECT_EQ(::lstat(QFile::encodeName(plant).constData(), &s), 0);
            return s;
        }();
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, user);
        QStringList names = QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.sort(Qt::CaseSensitive);
        // Only the plant and the link remain, so no temporary file is left in the folder.
        EXPECT_EQ(names, (QStringList{"Demo.cfg", "alt"}));
    }
}

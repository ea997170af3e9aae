// Standard-values files: the golden files of tests/fixtures/stdvalues (written by the script
// beside them) load, a saved file is the golden file byte for byte, saving one device leaves it
// with its plant, and damaged or unwritable files are refused and reported.
#include "ArchiveException.h"
#include "FileException.h"
#include "ModelTestSupport.h"
#include "TestPlant.h"
#include "TestValues.h"
#include "WriterRules.h"
#include "stdvalues/StandardValues.h"
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "values/BaseValueMultitext.h"
#include "values/BaseValueString.h"
#include "values/BaseValueUINT.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

using namespace nb;
using namespace nb::test;

namespace {

QString goldenPath(const char* name)
{
    return QStringLiteral(NB_TEST_FIXTURES "/stdvalues/") + QLatin1String(name);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

struct Report {
    QString path;
    bool saving = false;
    unsigned prompt = 0;
    bool archive = false;
    int cause = 0;
};

// Keeps the reports instead of showing boxes.
class Reports {
public:
    Reports()
        : m_scope([this](const QString& path, const CException& e, bool saving, unsigned prompt) {
              Report r{path, saving, prompt, false, 0};
              if (const auto* a = dynamic_cast<const CArchiveException*>(&e)) {
                  r.archive = true;
                  r.cause = a->Cause();
              } else if (const auto* f = dynamic_cast<const CFileException*>(&e)) {
                  r.cause = f->Cause();
              }
              all.push_back(r);
          })
    {
    }
    std::vector<Report> all;

private:
    ScopedStdValuesReporter m_scope;
};

// Machine and device names of a loaded tree, and that every parent is the one that lists it.
std::vector<QString> devicesOf(const CBasePlant& plant)
{
    std::vector<QString> names;
    for (int i = 0; i < plant.GetEngines().GetCount(); ++i) {
        CBaseEngine* machine = plant.GetEngines().GetEngine(i);
        EXPECT_EQ(machine->GetPlant(), &plant) << machine->GetName().toStdString();
        for (int t = 0; t < machine->GetTools().GetCount(); ++t) {
            CBaseTool* tool = machine->GetTools().GetTool(t);
            EXPECT_EQ(tool->GetEngine(), machine) << tool->GetName().toStdString();
            names.push_back(tool->GetCaption());
        }
    }
    return names;
}

class StandardValuesTest : public ::testing::Test {
protected:
    PlantSettings m_settings;
    Reports m_reports;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(StandardValuesTest, GoldenFilesOfEveryFormLoad)
{
    struct Case {
        const char* file;
        int version;
        std::vector<QString> devices;
        QString firstValue; // the first parameter's text
    } cases[] = {
        {"device_v12.std", 12, {QStringLiteral(" - G1")}, QStringLiteral("Ein")},
        {"plant_v12.std", 12, {QStringLiteral("M1 - G1"), QStringLiteral("M1 - G2"), QStringLiteral("M2 - G3")},
         QStringLiteral("Ein")},
        {"legacy_v9.std", 9, {QStringLiteral("M9 - G9")}, QStringLiteral("Ein")},
        {"legacy_v4.std", 4, {QStringLiteral("M4 - G4")}, QStringLiteral("c")},
        {"bare.std", -1, {QStringLiteral("M1 - G1")}, QStringLiteral("Ein")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CStandardValues holder;
        ASSERT_EQ(holder.Load(goldenPath(c.file)), 1);
        CBasePlant* plant = holder.GetPlant();
        ASSERT_NE(plant, nullptr);
        EXPECT_EQ(plant->GetVersion(), c.version);
        EXPECT_EQ(devicesOf(*plant), c.devices);
        CBaseTool* first = plant->GetEngines().GetEngine(0)->GetTools().GetTool(0);
        ASSERT_GT(first->GetParameters().GetCount(), 0);
        CFormatedString text;
        first->GetParameters().GetValue(0)->GetText(text, 0);
        EXPECT_EQ(text.GetText(), c.firstValue);
        EXPECT_EQ(first->GetParameters().GetValue(0)->GetOwner(), first);
    }
    EXPECT_TRUE(m_reports.all.empty());
}

TEST_F(StandardValuesTest, ALoadedFileIsSavedByteForByte)
{
    for (const char* name : {"device_v12.std", "plant_v12.std"}) {
        SCOPED_TRACE(name);
        CStandardValues holder;
        ASSERT_EQ(holder.Load(goldenPath(name)), 1);
        const QString saved = m_dir.filePath(QLatin1String(name));
        ASSERT_EQ(holder.Save(saved), 1);
        EXPECT_EQ(readAll(saved).toHex(), readAll(goldenPath(name)).toHex());
    }
    EXPECT_TRUE(m_reports.all.empty());
}

TEST_F(StandardValuesTest, SavingOneDeviceWritesItAloneAndLeavesItWithItsPlant)
{
    // A device of another tree written alone is the golden one-device file.
    {
        CStandardValues source;
        ASSERT_EQ(source.Load(goldenPath("plant_v12.std")), 1);
        CBaseEngine* m1 = source.GetPlant()->GetEngines().GetEngine(0);
        CBaseTool* g1 = m1->GetTools().GetTool(0);
        const QString saved = m_dir.filePath(QStringLiteral("g1.std"));
        {
            CStandardValues holder;
            ASSERT_EQ(holder.SaveDevice(saved, g1), 1);
        }
        // Still the device of its machine, and alive after the holder went.
        EXPECT_EQ(m1->GetTools().GetCount(), 2);
        EXPECT_EQ(m1->GetTools().GetTool(0), g1);
        EXPECT_EQ(g1->GetEngine(), m1);
        EXPECT_EQ(g1->GetName(), QStringLiteral("G1"));
        QByteArray expected = readAll(goldenPath("device_v12.std"));
        EXPECT_EQ(readAll(saved).toHex(), expected.toHex());
    }

    // A live device of an open plant, saved twice with one holder.
    TestPlant open(2);
    CBaseTool* device = open.tools[1];
    auto* value = new CBaseValueUINT(7, VALUE_READABLE | VALUE_WRITABLE, device);
    value->SetNameText(QStringLiteral("Drehzahl"));
    value->SetRaw(1234, 0, 0xFFFF);
    value->SetValid(1);
    device->GetParameters().Add(value);
    CStandardValues holder;
    const QString path = m_dir.filePath(QStringLiteral("live.std"));
    ASSERT_EQ(holder.SaveDevice(path, device), 1);
    ASSERT_EQ(holder.SaveDevice(path, device), 1);
    EXPECT_EQ(device->GetEngine(), open.machines[0]);
    EXPECT_EQ(open.machines[0]->GetTools().IndexOf(device), 1);
    ASSERT_NE(holder.GetPlant(), nullptr);
    EXPECT_EQ(holder.GetPlant()->GetEngines().GetEngine(0)->GetTools().GetCount(), 0);
    EXPECT_EQ(value->GetOwner(), device);

    CStandardValues reader;
    ASSERT_EQ(reader.Load(path), 1);
    ASSERT_EQ(devicesOf(*reader.GetPlant()), std::vector<QString>{QStringLiteral(" - ")});
    CBaseTool* copy = reader.GetPlant()->GetEngines().GetEngine(0)->GetTools().GetTool(0);
    EXPECT_NE(copy, device);
    EXPECT_EQ(copy->ReadWord(7), 1234);
    EXPECT_TRUE(m_reports.all.empty());
}

TEST_F(StandardValuesTest, AFailedSaveIsReportedAndLeavesNoFile)
{
    CStandardValues holder;
    ASSERT_EQ(holder.Load(goldenPath("device_v12.std")), 1);
    CBaseTool* device = holder.GetPlant()->GetEngines().GetEngine(0)->GetTools().GetTool(0);

    // A folder that does not exist.
    const QString missing = m_dir.filePath(QStringLiteral("nowhere/values.std"));
    EXPECT_EQ(holder.Save(missing), 0);
    ASSERT_EQ(m_reports.all.size(), 1u);
    EXPECT_TRUE(m_reports.all[0].saving);
    EXPECT_EQ(m_reports.all[0].prompt, CStandardValues::IDS_SAVE_FAILED);
    EXPECT_EQ(m_reports.all[0].path, missing);

    // A folder that cannot be written: the old file stays as it was, no temporary file is left.
    if (geteuid() != 0) {
        const QString folder = m_dir.filePath(QStringLiteral("locked"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/values.std");
        writeAll(path, "old");
        // A file that may be written would be written in place.
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0444), 0);
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0555), 0);
        CStandardValues other;
        EXPECT_EQ(other.SaveDevice(path, device), 0);
        chmod(QFile::encodeName(folder).constData(), 0755);
        EXPECT_EQ(readAll(path), QByteArray("old"));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("values.std")});
        ASSERT_EQ(m_reports.all.size(), 2u);
        EXPECT_TRUE(m_reports.all[1].saving);
    }
    // The device is still the held tree's.
    EXPECT_EQ(device->GetEngine(), holder.GetPlant()->GetEngines().GetEngine(0));

    // Nothing held: nothing to write, and that is said.
    CStandardValues empty;
    const QString none = m_dir.filePath(QStringLiteral("none.std"));
    EXPECT_EQ(empty.Save(none), 0);
    EXPECT_FALSE(QFileInfo::exists(none));
    EXPECT_EQ(empty.SaveDevice(none, nullptr), 0);
    EXPECT_FALSE(QFileInfo::exists(none));
}

TEST_F(StandardValuesTest, SavingFollowsNoStrangersLinkAndKeepsOwnerAndMode)
{
    CStandardValues holder;
    ASSERT_EQ(holder.Load(goldenPath("device_v12.std")), 1);
    ExpectWriterRules(QStringLiteral("values.std"), [&holder](const QString& path) { return holder.Save(path) == 1; });
}

TEST_F(StandardValuesTest, AFileThatCannotBeReadLeavesNothingHeld)
{
    CStandardValues holder;
    ASSERT_EQ(holder.Load(goldenPath("device_v12.std")), 1);
    const QString missing = m_dir.filePath(QStringLiteral("missing.std"));
    EXPECT_EQ(holder.Load(missing), 0);
    EXPECT_EQ(holder.GetPlant(), nullptr);
    ASSERT_EQ(m_reports.all.size(), 1u);
    EXPECT_FALSE(m_reports.all[0].saving);
    EXPECT_EQ(m_reports.all[0].prompt, CStandardValues::IDS_OPEN_FAILED);
    EXPECT_EQ(m_reports.all[0].cause, CFileException::fileNotFound);
}

TEST_F(StandardValuesTest, DamagedFilesAreRefused)
{
    const QByteArray golden = readAll(goldenPath("device_v12.std"));
    ASSERT_FALSE(golden.isEmpty());
    auto refused = [&](const QByteArray& bytes) {
        const QString path = m_dir.filePath(QStringLiteral("damaged.std"));
        writeAll(path, bytes);
        CStandardValues holder;
        const size_t before = m_reports.all.size();
        const int result = holder.Load(path);
        EXPECT_EQ(m_reports.all.size(), before + (result ? 0 : 1));
        return result == 0 && holder.GetPlant() == nullptr;
    };

    // Every cut through the file.
    for (qsizetype n = 0; n < golden.size(); n += 7)
        EXPECT_TRUE(refused(golden.left(n))) << n;

    struct Case {
        const char* what;
        QByteArray from;
        QByteArray to;
    } cases[] = {
        // A class that the model does not have, of the same name length.
        {"foreign class", "CBaseValueString", "CSystemCommands!"},
        // A plant class name replaced by a class that is not a plant.
        {"not a plant", QByteArray("\x0a\x00" "CBasePlant", 12), QByteArray("\x0a\x00" "CBaseTools", 12)},
        // The string value's id (10) moved outside the 64-word image.
        {"id outside the image", QByteArray("\x01\x00\x0a\x00\x05\x00", 6), QByteArray("\x01\x00\x40\x00\x05\x00", 6)},
        // The word image claims more words than the file has.
        {"word count", QByteArray("\x40\x00\x00\x00", 4), QByteArray("\xff\xff\x00\x00", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype at = golden.indexOf(c.from);
        ASSERT_GE(at, 0);
        QByteArray bytes = golden;
        bytes.replace(at, c.from.size(), c.to);
        EXPECT_TRUE(refused(bytes));
        EXPECT_TRUE(m_reports.all.back().archive);
    }
}

TEST_F(StandardValuesTest, ForeignParentsAreDeletedOnceAndTheTreeIsRelinked)
{
    // Both machines name one foreign plant, a device a stray machine that names it too and owns
    // a device of its own; the leak check and the address checker see that each goes once.
    TestPlant tree(2);
    CBaseEngine* m1 = tree.machines[0];
    CBaseEngine* m2 = tree.addMachine(QStringLiteral("M2"));
    CBaseTool* g3 = tree.addTool(1, 3, QStringLiteral("G3"));
    auto* foreign = new CBasePlant;
    auto* foreignMachine = new CBaseEngine(foreign);
    foreign->GetEngines().Add(foreignMachine);
    foreignMachine->GetTools().Add(new CBaseTool(foreignMachine));
    auto* stray = new CBaseEngine(foreign);
    auto* strayTool = new CBaseTool(stray);
    stray->GetTools().Add(strayTool);
    m1->SetPlant(foreign);
    m2->SetPlant(foreign);
    tree.tools[1]->SetEngine(stray);
    g3->SetEngine(foreignMachine);
    // The flat list names the stray machine's device, a curve a value of it.
    tree.plant.GetTools().Add(strayTool);
    auto* strayValue = new TestUint(3, VALUE_READABLE, strayTool);
    strayTool->GetParameters().Add(strayValue);
    tree.plant.GetLineAttributes(2)->SetValue(strayValue);
    auto* kept = new TestUint(4, VALUE_READABLE, tree.tools[0]);
    tree.tools[0]->GetParameters().Add(kept);
    tree.plant.GetLineAttributes(3)->SetValue(kept);

    CStandardValues::Relink(tree.plant);

    EXPECT_EQ(devicesOf(tree.plant),
              (std::vector<QString>{QStringLiteral(" - "), QStringLiteral(" - "), QStringLiteral("M2 - G3")}));
    EXPECT_EQ(tree.plant.GetTools().GetCount(), 3);
    EXPECT_EQ(tree.plant.GetTools().IndexOf(strayTool), -1);
    EXPECT_EQ(tree.plant.GetLineAttributes(2)->GetValue(), nullptr);
    EXPECT_EQ(tree.plant.GetLineAttributes(3)->GetValue(), kept);
}

TEST_F(StandardValuesTest, AFileWithForeignParentsIsRelinkedOrRefusedWithoutLeftovers)
{
    // Machines naming a plant other than their own only come from a damaged file: the tree
    // either refuses it or the load relinks it; either way nothing is deleted twice or left over.
    CStandardValues holder;
    if (holder.Load(goldenPath("foreign.std"))) {
        CBasePlant* plant = holder.GetPlant();
        EXPECT_EQ(devicesOf(*plant), (std::vector<QString>{QStringLiteral("M1 - G1"), QStringLiteral("M2 - G2")}));
        ASSERT_EQ(plant->GetTools().GetCount(), 2);
        const QString saved = m_dir.filePath(QStringLiteral("relinked.std"));
        ASSERT_EQ(holder.Save(saved), 1);
        CStandardValues again;
        ASSERT_EQ(again.Load(saved), 1);
        EXPECT_EQ(devicesOf(*again.GetPlant()), devicesOf(*plant));
    } else {
        EXPECT_EQ(holder.GetPlant(), nullptr);
        ASSERT_EQ(m_reports.all.size(), 1u);
        EXPECT_TRUE(m_reports.all[0].archive);
    }
}

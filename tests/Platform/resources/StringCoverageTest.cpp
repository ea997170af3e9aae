// Every string number the code names must be in the table of each deliverable that carries the
// code; every table must read without faults.
#include "ResourceTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <map>
#include <set>

using namespace nb;

namespace {

const QString kSource = QStringLiteral(NB_SOURCE_DIR);
const QString kData = kSource + QStringLiteral("/Platform/resources/data");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// String numbers named in source text: the first argument of the lookup and message-box
// functions, written as a number or as a constant with its number (in the same file, else
// anywhere in the tree), and IDS_ constants.
using Constants = std::map<QString, unsigned>;

Constants constantsIn(const QString& code)
{
    static const QRegularExpression def(QStringLiteral(R"(\b([A-Za-z_]\w*)\s*(?:=|\{)\s*(\d+)u?\s*[;,}])"));
    Constants c;
    auto it = def.globalMatch(code);
    while (it.hasNext()) {
        const auto m = it.next();
        c.emplace(m.captured(1), m.captured(2).toUInt());
    }
    return c;
}

// Only a constant's name (kName, NAME) is looked up in other files; a variable such as a loop's
// "id" would otherwise take the number of any "id = 0" in the tree.
bool looksConstant(const QString& name)
{
    static const QRegularExpression constantName(QStringLiteral(R"(^(k[A-Z]\w*|[A-Z][A-Z0-9_]*)$)"));
    return constantName.match(name).hasMatch();
}

std::set<unsigned> stringIdsIn(const QString& code, const Constants& global = {})
{
    static const QRegularExpression call(QStringLiteral(
        R"((?:\b(?:LoadResString|ShowErrorMessage|ShowMessageYesNo|ShowMessageYesNoCancel)|(?:\.|->)(?:string|hasString))\s*\(\s*(\w+)\s*[,)])"));
    static const QRegularExpression constant(QStringLiteral(R"(\bIDS_[A-Z0-9_]+\s*=\s*(\d+)\b)"));
    const Constants local = constantsIn(code);
    std::set<unsigned> ids;
    auto it = call.globalMatch(code);
    while (it.hasNext()) {
        const QString arg = it.next().captured(1);
        bool isNumber = false;
        const unsigned n = arg.toUInt(&isNumber);
        if (isNumber)
            ids.insert(n);
        else if (local.count(arg))
            ids.insert(local.at(arg));
        else if (global.count(arg) && looksConstant(arg))
            ids.insert(global.at(arg));
    }
    auto ct = constant.globalMatch(code);
    while (ct.hasNext())
        ids.insert(ct.next().captured(1).toUInt());
    return ids;
}

std::map<QString, QStringList> owners()
{
    std::map<QString, QStringList> m;
    const QString text = QString::fromUtf8(readAll(kData + QStringLiteral("/owners.txt")));
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList parts = line.trimmed().split(u'\t');
        if (parts.size() == 2)
            m[parts[0]] = parts[1].split(u',');
    }
    return m;
}

ResourceTable tableOf(const QString& deliverable, QStringList* errors)
{
    ResourceTable t;
    t.addStrings(readAll(kData + u'/' + deliverable + QStringLiteral("/strings.txt")), deliverable, errors);
    return t;
}

} // namespace

TEST(StringCoverageTest, ScannerFindsTheForms)
{
    struct Case {
        const char* code;
        std::set<unsigned> ids;
    } cases[] = {
        {"ShowErrorMessage(3005, name);", {3005}},
        {"if (ShowMessageYesNo( 236 )) {}", {236}},
        {"x = nb::LoadResString(190) + LoadResString(id);", {190}},
        {"enum { IDS_LOG_FAILED = 16062, IDS_DESC = 16064 };", {16062, 16064}},
        {"std::string(5, 'x'); ShowErrorMessage(base + 3);", {}},
        {"constexpr unsigned kHelp = 61703;\nLoadResString(kHelp);", {61703}},
        {"rs.string(226); src->hasString(227); s.string(id);", {226, 227}},
        {"LoadResString(IDS_ELSEWHERE);", {4711}},
        {"for (unsigned id : kList) LoadResString(id);", {}},
    };
    const Constants global{{QStringLiteral("IDS_ELSEWHERE"), 4711}, {QStringLiteral("id"), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(stringIdsIn(QString::fromUtf8(c.code), global), c.ids) << c.code;
}

TEST(StringCoverageTest, EveryTableReadsWithoutFaults)
{
    QStringList errors;
    const QStringList deliverables = QDir(kData).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_TRUE(deliverables.contains(QStringLiteral("Main")));
    ASSERT_TRUE(deliverables.contains(QStringLiteral("util")));
    for (const QString& d : deliverables) {
        tableOf(d, &errors);
        ResourceTable dialogs;
        dialogs.addDialogs(readAll(kData + u'/' + d + QStringLiteral("/dialogs.txt")), d, &errors);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // An id in the shared table and in a deliverable's own would make the two disagree.
    const ResourceTable util = tableOf(QStringLiteral("util"), nullptr);
    for (const QString& d : deliverables) {
        if (d == QLatin1String("util"))
            continue;
        const ResourceTable own = tableOf(d, nullptr);
        for (const auto& entry : util.strings())
            EXPECT_FALSE(own.string(entry.first).has_value())
                << d.toStdString() << " repeats shared string " << entry.first;
    }
}

TEST(StringCoverageTest, EveryStringTheCodeNamesIsInItsTables)
{
    const auto owner = owners();
    ASSERT_FALSE(owner.empty());
    const ResourceTable util = tableOf(QStringLiteral("util"), nullptr);
    std::map<QString, ResourceTable> tables;
    std::map<QString, QString> sources;
    for (const QString& root : {QStringLiteral("App"), QStringLiteral("Util"), QStringLiteral("Drivers")}) {
        QDirIterator it(kSource + u'/' + root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            sources[QDir(kSource).relativeFilePath(path)] = QString::fromUtf8(readAll(path));
        }
    }
    Constants global;
    for (const auto& [rel, code] : sources)
        for (const auto& [name, value] : constantsIn(code))
            global.emplace(name, value);
    for (const auto& [rel, code] : sources) {
        const std::set<unsigned> ids = stringIdsIn(code, global);
        if (ids.empty())
            continue;
        QString folder;
        for (const auto& [f, _] : owner)
            if (rel.startsWith(f + u'/') && f.size() > folder.size())
                folder = f;
        if (folder.isEmpty()) {
            ADD_FAILURE() << rel.toStdString() << " names strings but its folder is not in owners.txt";
            continue;
        }
        for (const QString& d : owner.at(folder)) {
            if (!tables.count(d))
                tables.emplace(d, tableOf(d, nullptr));
            for (unsigned id : ids)
                EXPECT_TRUE(tables.at(d).string(id) || util.string(id))
                    << rel.toStdString() << ": string " << id << " is missing from " << d.toStdString();
        }
    }
}

/*
 * Builds, in member order, a registry folder and temporary directory of the test's own, a
 * recording message service installed for the fixture's life, the settings, a test plant, a bar
 * and a menu bar, and last the navigator. The navigator's context reads settings, connection and
 * barVisible through lambdas at each call, so a test changes those fields and the next navigator
 * call sees the new values. addPage puts views straight into the plant's view map. setTools
 * rewrites the plant file and points the settings at it again.
 */
#pragma once
// A navigation bar with its navigator over a plant built in code: plant-level, machine-level
// and sensor/actuator-level pages, two machines with their section keys, and a plant file for
// the external tools.
#include "AppSettings.h"
#include "MessageService.h"
#include "RecordingMessageService.h"
#include "RegistryTestFolder.h"
#include "TestPlant.h"
#include "navbar/NavigationBar.h"
#include "navbar/ViewNavigator.h"
#include "visual/BaseView.h"

#include <QComboBox>
#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace nb::test {

struct NavigatorFixture {
    NavigatorFixture()
        : messages(&boxes),
          navigator(CViewNavigator::Context{&bar, &menuBar, [this]() -> const CAppSettings* { return &settings; },
                                            [this] { return connection; }, [this] { return barVisible; }})
    {
        // Two top-level menus, so tests can check that the tools menu is put between them, before
        // the help menu.
        menuBar.addMenu(QStringLiteral("&Datei"));
        menuBar.addMenu(QStringLiteral("&?"));
        // Starts with a plant file holding ToolCount=0, so the settings have a file before any
        // test writes tools.
        setTools({});
    }

    CBaseView* addPage(int number, const QString& name, int level, int type = 0, const QString& parent = QString())
    {
        // Level 0, 1 and 2 are used by buildPlant for plant, machine and sensor/actuator pages;
        // parent names a machine's section key.
        auto* page = new CBaseView(uint16_t(number));
        page->SetNameText(name);
        page->SetLevel(level);
        page->SetType(type);
        page->SetParent(parent);
        // Stored in the plant's view map under the page number, where the navigator will look the
        // page up.
        plant.plant.GetViews().SetAt(uint16_t(number), page);
        return page;
    }

    // The usual plant: pages 1, 2 (plant level), 10, 11 (machine level), 20, 21 under ENGINE1,
    // 22 under ENGINE2, 30 under a machine the plant does not have; machines "Linie 1"
    // (ENGINE1) and "Linie 2" (ENGINE2).
    void buildPlant()
    {
        plant.addMachine(QStringLiteral("Linie 1"))->SetSectionName(QStringLiteral("ENGINE1"));
        plant.addMachine(QStringLiteral("Linie 2"))->SetSectionName(QStringLiteral("ENGINE2"));
        addPage(1, QStringLiteral("Übersicht"), 0);
        addPage(2, QStringLiteral("Halle"), 0);
        addPage(10, QStringLiteral("Maschine A"), 1);
        addPage(11, QStringLiteral("Maschine B"), 1);
        addPage(20, QStringLiteral("Pumpe"), 2, 1, QStringLiteral("ENGINE1"));
        addPage(21, QStringLiteral("Ventil"), 2, 1, QStringLiteral("ENGINE1"));
        addPage(22, QStringLiteral("Antrieb"), 2, 1, QStringLiteral("ENGINE2"));
        addPage(30, QStringLiteral("Waise"), 2, 1, QStringLiteral("ENGINE9"));
    }

    // Writes [External Tools] into the plant file the settings read.
    void setTools(const std::vector<QString>& tools)
    {
        // Lines end in CR LF; two tools give ToolCount=2 followed by Tool0=… and Tool1=…, numbered
        // from zero.
        QByteArray text = "[global]\r\n[External Tools]\r\nToolCount=" + QByteArray::number(qsizetype(tools.size())) + "\r\n";
        for (size_t n = 0; n < tools.size(); ++n)
            text += "Tool" + QByteArray::number(qsizetype(n)) + "=" + tools[n].toUtf8() + "\r\n";
        const QString path = dir.filePath(QStringLiteral("Anlage.cfg"));
        QFile f(path);
        // A failed open is reported but the fixture carries on, since EXPECT does not stop it.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        // Points the settings at the file again after every rewrite.
        settings.SetIniFile(path);
    }

    // Each item as its text and its data read as a 64-bit integer, in list order; data that is not
    // a number reads as 0.
    static std::vector<std::pair<QString, qlonglong>> entries(const QComboBox* combo)
    {
        std::vector<std::pair<QString, qlonglong>> out;
        for (int i = 0; i < combo->count(); ++i)
            out.emplace_back(combo->itemText(i), combo->itemData(i).toLongLong());
        return out;
    }
    static qlonglong selected(const QComboBox* combo) { return combo->currentData().toLongLong(); }
    // Uses the navigator's own PageItemData, so the tests need not know how page number and level
    // are packed.
    static qlonglong page(int number, unsigned level) { return qlonglong(CViewNavigator::PageItemData(number, level)); }

    RegistryTestFolder registry;
    QTemporaryDir dir;
    RecordingMessageService boxes;
    ScopedMessageService messages;
    CAppSettings settings{QStringLiteral("Software\\Firm\\Suite")};
    TestPlant plant;
    CNavigationBar bar;
    QMenuBar menuBar;
    // Read by the context's lambda on each call, so a test can change it between calls.
    int connection = 0;
    bool barVisible = true;
    // Declared last, so every object its context points at is built before it and destroyed after
    // it.
    CViewNavigator navigator;
};

} // namespace nb::test

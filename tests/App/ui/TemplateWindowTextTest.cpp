#include "DialogControls.h"
#include "TemplateText.h"
#include "TemplateWindowText.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nb;

namespace {

// Fixed values, so that the texts can be compared whole.
class FixedTemplateText : public CTemplateText {
public:
    FixedTemplateText() : CTemplateText(QStringLiteral("/no/such/module")) {}
    int ResolveVariable(const QString& variable, QString& value) const override
    {
        if (variable == "%ZTX_APPNAME%")
            value = "Norvi";
        else if (variable == "%ZTX_APPVERSION%")
            value = "3.2";
        else
            return 0;
        return 1;
    }
};

struct AboutBox {
    AboutBox()
    {
        dialog.setWindowTitle("Info über %ZTX_APPNAME%");
        auto* layout = new QVBoxLayout(&dialog);
        version = new QLabel("Version %ZTX_APPVERSION%", &dialog);
        DialogControls::SetControlId(version, 1001);
        group = new QGroupBox("%ZTX_APPNAME% Gruppe", &dialog);
        nested = new QLabel("%ZTX_APPNAME% / %ZTX_APPVERSION% / %ZTX_DATE%", group);
        DialogControls::SetControlId(nested, 1002);
        button = new QPushButton("%ZTX_APPNAME% &schließen", &dialog);
        edit = new QLineEdit("%ZTX_APPVERSION%", &dialog);
        plain = new QLabel("ohne Platzhalter", &dialog);
        owned = new QDialog(&dialog); // a window of its own, not a child window
        owned->setWindowTitle("%ZTX_APPNAME%");
        ownedLabel = new QLabel("%ZTX_APPNAME%", owned);
        layout->addWidget(version);
        layout->addWidget(group);
        layout->addWidget(button);
        layout->addWidget(edit);
        layout->addWidget(plain);
    }
    QDialog dialog;
    QLabel* version;
    QGroupBox* group;
    QLabel* nested;
    QPushButton* button;
    QLineEdit* edit;
    QLabel* plain;
    QDialog* owned;
    QLabel* ownedLabel;
};

} // namespace

TEST(TemplateWindowText, ExpandsTheWholeTreeButNotOwnedWindows)
{
    AboutBox box;
    TemplateWindowText::ExpandWindowTree(FixedTemplateText(), &box.dialog);
    EXPECT_EQ(box.dialog.windowTitle(), QString::fromUtf8("Info über Norvi"));
    EXPECT_EQ(box.version->text(), QString("Version 3.2"));
    EXPECT_EQ(box.group->title(), QString("Norvi Gruppe"));
    // The hook declines the date, so it stays.
    EXPECT_EQ(box.nested->text(), QString("Norvi / 3.2 / %ZTX_DATE%"));
    EXPECT_EQ(box.button->text(), QString::fromUtf8("Norvi &schließen"));
    EXPECT_EQ(box.edit->text(), QString("3.2"));
    EXPECT_EQ(box.plain->text(), QString("ohne Platzhalter"));
    EXPECT_EQ(box.owned->windowTitle(), QString("%ZTX_APPNAME%"));
    EXPECT_EQ(box.ownedLabel->text(), QString("%ZTX_APPNAME%"));

    // The owned window expands on its own.
    TemplateWindowText::ExpandWindowTree(FixedTemplateText(), box.owned);
    EXPECT_EQ(box.owned->windowTitle(), QString("Norvi"));
    EXPECT_EQ(box.ownedLabel->text(), QString("Norvi"));
}

TEST(TemplateWindowText, OneWindowOrOneControl)
{
    AboutBox box;
    const FixedTemplateText formatter;
    TemplateWindowText::ExpandWindowText(formatter, &box.dialog, 1002);
    EXPECT_EQ(box.nested->text(), QString("Norvi / 3.2 / %ZTX_DATE%"));
    EXPECT_EQ(box.version->text(), QString("Version %ZTX_APPVERSION%"));
    EXPECT_EQ(box.dialog.windowTitle(), QString::fromUtf8("Info über %ZTX_APPNAME%"));

    TemplateWindowText::ExpandWindowText(formatter, &box.dialog);
    EXPECT_EQ(box.dialog.windowTitle(), QString::fromUtf8("Info über Norvi"));
    EXPECT_EQ(box.version->text(), QString("Version %ZTX_APPVERSION%"));

    // No such control, no window: nothing happens.
    TemplateWindowText::ExpandWindowText(formatter, &box.dialog, 4711);
    TemplateWindowText::ExpandWindowText(formatter, nullptr, 1001);
    TemplateWindowText::ExpandWindowTree(formatter, nullptr);
    EXPECT_EQ(box.version->text(), QString("Version %ZTX_APPVERSION%"));

    TemplateWindowText::ExpandWindowText(formatter, box.button);
    EXPECT_EQ(box.button->text(), QString::fromUtf8("Norvi &schließen"));
}

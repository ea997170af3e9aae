#include "TabOrder.h"

#include "DialogKeyboard.h"
#include "WaitUntil.h"

#include <QButtonGroup>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

struct RadioDialog {
    explicit RadioDialog(QWidget* parent = nullptr) : dialog(parent)
    {
        auto* layout = new QVBoxLayout(&dialog);
        for (QRadioButton*& radio : radios) {
            radio = new QRadioButton(&dialog);
            layout->addWidget(radio);
        }
        edit = new QLineEdit(&dialog);
        layout->addWidget(edit);
    }
    QList<QAbstractButton*> group() const { return {radios[0], radios[1], radios[2]}; }
    void showActive()
    {
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(WaitUntil([this] { return dialog.isActiveWindow(); }));
    }

    QDialog dialog;
    QRadioButton* radios[3]{};
    QLineEdit* edit = nullptr;
};

TEST(TabOrderRadio, TabReachesTheGroupOnceAtItsCheckedButton)
{
    RadioDialog d;
    d.radios[1]->setChecked(true);
    TabOrder::ToCheckedRadio(d.group());
    ASSERT_NO_FATAL_FAILURE(d.showActive());

    d.edit->setFocus();
    EXPECT_EQ(TabWalk(&d.dialog), (QList<QWidget*>{d.edit, d.radios[1]}));

    d.radios[2]->setChecked(true);
    d.edit->setFocus();
    EXPECT_EQ(TabWalk(&d.dialog), (QList<QWidget*>{d.edit, d.radios[2]}));
    EXPECT_FALSE(d.radios[1]->isChecked()) << "the group stays exclusive";
}

// Qt counts every auto-exclusive button below a radio button's parent as one group, a dialog
// made on top of it included: a focused radio button of the lower dialog took the Tab stop away
// from the radio buttons of the dialog it had opened.
TEST(TabOrderRadio, ADialogOnTopKeepsItsStopWhenARadioBelowGetsTheFocus)
{
    RadioDialog below;
    below.radios[0]->setChecked(true);
    RadioDialog top(&below.dialog);
    top.radios[2]->setChecked(true);
    TabOrder::ToCheckedRadio(top.group());
    ASSERT_NO_FATAL_FAILURE(below.showActive());

    below.radios[1]->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return below.radios[1]->hasFocus(); }));
    EXPECT_TRUE(top.radios[2]->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(top.radios[2]->isChecked());

    ASSERT_NO_FATAL_FAILURE(top.showActive());
    top.edit->setFocus();
    EXPECT_EQ(TabWalk(&top.dialog), (QList<QWidget*>{top.edit, top.radios[2]}));
}

TEST(TabOrderRadio, ButtonsOfOneGroupStayInIt)
{
    RadioDialog d;
    auto* levels = new QButtonGroup(&d.dialog);
    for (QAbstractButton* b : d.group())
        levels->addButton(b);
    d.radios[0]->setChecked(true);
    TabOrder::ToCheckedRadio(d.group());
    for (QAbstractButton* b : d.group())
        EXPECT_EQ(b->group(), levels);
    EXPECT_EQ(d.radios[0]->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(d.radios[1]->focusPolicy(), Qt::ClickFocus);
}

} // namespace

#include "BaseDialog.h"
#include "DialogKeyboard.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// A label's key selects its edit's whole text, whether the edit had the focus (a click put the
// caret in it) or another control had it: what is typed then replaces the value.
TEST(FocusSelection, ALabelsKeySelectsTheWholeTextWhetherOrNotItsEditHadTheFocus)
{
    CBaseDialog dialog(2000);
    const TextControls controls(&dialog);
    QLineEdit* edit = controls.edit;
    QSpinBox* spin = controls.spin;
    QComboBox* combo = controls.combo;
    auto* form = new QFormLayout(&dialog);
    const struct {
        const char* label;
        QWidget* control;
    } rows[] = {{"&Wert:", edit}, {"&Zahl:", spin}, {"&Faktor:", combo}};
    for (const auto& row : rows) {
        auto* label = new QLabel(QString::fromUtf8(row.label), &dialog);
        label->setBuddy(row.control);
        form->addRow(label, row.control);
    }
    ASSERT_TRUE(ShowActive(dialog));

    struct Case {
        const char* how;
        QWidget* clicked; // the control a click gave the focus first
        int key;
        QWidget* control;
        const char* typed;
        QString text; // the control's text afterwards
    };
    const Case cases[] = {
        {"Alt+W, edit clicked", edit, Qt::Key_W, edit, "7", QStringLiteral("7")},
        {"Alt+W, spin box clicked", spin, Qt::Key_W, edit, "8", QStringLiteral("8")},
        {"Alt+Z, spin box clicked", spin, Qt::Key_Z, spin, "9", QStringLiteral("9")},
        {"Alt+Z, edit clicked", edit, Qt::Key_Z, spin, "6", QStringLiteral("6")},
        {"Alt+F, combo clicked", combo, Qt::Key_F, combo, "3", QStringLiteral("3")},
        {"Alt+F, edit clicked", edit, Qt::Key_F, combo, "4", QStringLiteral("4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ClickIntoText(c.clicked, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), c.clicked);
        ASSERT_FALSE(WholeTextSelected(c.clicked));
        PressKey(&dialog, c.key, Qt::AltModifier, QString(QChar(c.key).toLower()));
        ASSERT_EQ(QApplication::focusWidget(), c.control);
        EXPECT_TRUE(WholeTextSelected(c.control));
        TypeText(&dialog, QLatin1String(c.typed));
        EXPECT_EQ(TextFieldOf(c.control)->text(), c.text);
    }
}

} // namespace

/*
 * Builds a fixed-size dialog that shows a logic value as a small circuit. Three signal lists feed
 * three input selectors, gate 1 joins inputs 1 and 2, gate 2 joins gate 1 with input 3, and two
 * edits hold the times. DoDataExchange moves everything between the widgets and the controller
 * m_entry in both directions. Leaving a time edit, choosing a signal or stepping an input symbol
 * pushes data into the controller at once, and UpdateEnabling then enables only the signal lists
 * the controller allows. paintEvent draws the wiring from the selectors' connection points, and
 * accept refuses an untaken time before the final exchange and the controller's Accept.
 */
#include "entry/LogicManagerDlg.h"

#include "DataExchange.h"
#include "DialogControls.h"
#include "LabelCtrl.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "TabOrder.h"
#include "entry/BinaryLogicSelectorCtrl.h"
#include "entry/UnaryLogicSelectorCtrl.h"
#include "values/BaseValueLogicMgr.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace nb {

namespace {

// The places of the controls, in dialog pixels.
constexpr int kInputLeft = 200;
// Each input selector's symbol area is 60 pixels wide and 40 high, with the up-down row added
// below it.
constexpr int kInputWidth = 60;
constexpr int kInputArea = 40;
// Tops of the three input areas; the gates' vertical places are derived from these in the
// constructor.
constexpr std::array<int, 3> kInputTops{80, 150, 230};
constexpr int kGateWidth = 80;
constexpr int kGateArea = 80;
// Gate 1 sits left of gate 2, so each gate lies to the right of everything it joins and the leads
// run left to right.
constexpr std::array<int, 2> kGateLefts{310, 440};

// Makes the selector through CCustomControl::Create by its class name; whatever comes back that is
// not a Control is deleted and a Control is built directly, so the caller always gets the expected
// type.
template <class Control>
Control* makeSelector(QWidget* parent)
{
    CCustomControl* made = CCustomControl::Create(Control::ClassName(), parent);
    if (auto* control = qobject_cast<Control*>(made))
        return control;
    delete made;
    return new Control(parent);
}

} // namespace

// Called by the dialog's constructor before any selector is made, so both selector classes are
// registered first.
void RegisterLogicSelectorClasses()
{
    RegisterUnaryLogicSelectorClass();
    RegisterBinaryLogicSelectorClass();
}

CLogicManagerDlg::CLogicManagerDlg(CBaseValueLogicMgr& value, QWidget* parent)
    : CBaseDialog(IDD, parent), m_entry(value)
{
    // Must come before makeSelector below, which creates the selectors by class name.
    RegisterLogicSelectorClasses();
    setWindowTitle(QStringLiteral("Logik Manager"));
    // Every control is placed at fixed pixel positions, so the dialog cannot be resized.
    setFixedSize(560, 345);

    m_name = new CLabelCtrl(this);
    DialogControls::SetControlId(m_name, IDC_NAME);
    m_name->setGeometry(10, 10, 540, 20);

    const std::array<unsigned, 2> labelIds{IDC_FIRST_LABEL, IDC_SECOND_LABEL};
    const std::array<unsigned, 2> timeIds{IDC_FIRST_TIME, IDC_SECOND_TIME};
    const std::array<unsigned, 2> unitIds{IDC_FIRST_UNIT, IDC_SECOND_UNIT};
    const std::array<const char*, 2> labelTexts{"Reisezeit:", "Rückfallszeit:"};
    // Both time rows start at left 10 and 260; the edit sits 115 pixels and the unit 190 pixels
    // further right. The label texts set here are replaced by the controller's TimeLabel on the
    // first load.
    for (int i = 0; i < 2; ++i) {
        const int left = 10 + i * 250;
        m_labels[size_t(i)] = new QLabel(QString::fromUtf8(labelTexts[size_t(i)]), this);
        DialogControls::SetControlId(m_labels[size_t(i)], labelIds[size_t(i)]);
        m_labels[size_t(i)]->setGeometry(left, 42, 110, 20);
        m_times[size_t(i)] = new QLineEdit(this);
        DialogControls::SetControlId(m_times[size_t(i)], timeIds[size_t(i)]);
        m_times[size_t(i)]->setGeometry(left + 115, 40, 70, 22);
        m_units[size_t(i)] = new QLabel(QStringLiteral("Sec."), this);
        DialogControls::SetControlId(m_units[size_t(i)], unitIds[size_t(i)]);
        m_units[size_t(i)]->setGeometry(left + 190, 42, 50, 20);
        // Leaving the edit shows the time as it will be taken. A time that cannot be taken as
        // typed stays as typed, however the edit is left: OK refuses it and says why.
        connect(m_times[size_t(i)], &QLineEdit::editingFinished, this, [this] {
            // Both edits are checked, not only the one left, because the reload below would
            // rewrite both from the controller.
            if (RefusedTime())
                return;
            // Save, then load, so the edit shows the normalized text that the controller will
            // keep.
            UpdateData(true);
            UpdateData(false);
        });
    }

    // Each list is centred on its input area's middle; for input 1, top 80 gives middle 100 and a
    // list top of 88.
    for (int input = 0; input < 3; ++input) {
        const int top = kInputTops[size_t(input)];
        const int middle = top + kInputArea / 2;
        auto* list = new QComboBox(this);
        DialogControls::SetControlId(list, IDC_SIGNALS[size_t(input)]);
        list->setGeometry(10, middle - 12, 150, 24);
        // activated fires only on a user's choice, so the loads in DoDataExchange do not trigger a
        // save.
        connect(list, &QComboBox::activated, this, [this] {
            UpdateData(true);
            UpdateEnabling();
        });
        m_signals[size_t(input)] = list;

        CUnaryLogicSelectorCtrl* selector = makeSelector<CUnaryLogicSelectorCtrl>(this);
        DialogControls::SetControlId(selector, IDC_INPUTS[size_t(input)]);
        // The extra spinHeight keeps the symbol area 40 pixels high above the 18-pixel up-down
        // row.
        selector->setGeometry(kInputLeft, top, kInputWidth, kInputArea + CLogicSelectorCtrl::spinHeight);
        // symbolChanged comes only from the user's steps. The new mode is saved, the wiring is
        // repainted, and the enabling of the signal lists is refreshed.
        connect(selector, &CLogicSelectorCtrl::symbolChanged, this, [this] {
            UpdateData(true);
            update();
            UpdateEnabling();
        });
        // The wiring follows the selectors wherever they are.
        selector->installEventFilter(this);
        m_inputs[size_t(input)] = selector;
    }

    // Gate 1 between inputs 1 and 2, gate 2 between gate 1 and input 3.
    const int gate1Middle = (kInputTops[0] + kInputTops[1] + kInputArea) / 2;
    // Halfway between gate 1's middle and input 3's middle (230 + 20): (135 + 250) / 2 = 192 in
    // integer division.
    const int gate2Middle = (gate1Middle + kInputTops[2] + kInputArea / 2) / 2;
    const std::array<int, 2> middles{gate1Middle, gate2Middle};
    for (int gate = 0; gate < 2; ++gate) {
        CBinaryLogicSelectorCtrl* selector = makeSelector<CBinaryLogicSelectorCtrl>(this);
        DialogControls::SetControlId(selector, IDC_GATES[size_t(gate)]);
        // Gate 1's symbol area runs from 95 to 175 and gate 2's from 152 to 232, each with its
        // up-down row below.
        selector->setGeometry(kGateLefts[size_t(gate)], middles[size_t(gate)] - kGateArea / 2, kGateWidth,
                              kGateArea + CLogicSelectorCtrl::spinHeight);
        selector->installEventFilter(this);
        m_gates[size_t(gate)] = selector;
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    DialogControls::SetControlId(ok, IDOK);
    // OK is the only default button; Cancel and Help have autoDefault off, so Enter always goes to
    // OK.
    ok->setDefault(true);
    ok->setGeometry(300, 310, 80, 25);
    connect(ok, &QPushButton::clicked, this, &CLogicManagerDlg::accept);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    DialogControls::SetControlId(cancel, IDCANCEL);
    cancel->setAutoDefault(false);
    cancel->setGeometry(385, 310, 80, 25);
    connect(cancel, &QPushButton::clicked, this, &CLogicManagerDlg::reject);
    auto* help = new QPushButton(QStringLiteral("&Hilfe"), this);
    DialogControls::SetControlId(help, IDC_HELP_BUTTON);
    help->setAutoDefault(false);
    help->setGeometry(470, 310, 80, 25);

    // Tab goes through the times, the signals, the inputs and the gates, then the buttons.
    QList<QWidget*> chain{m_times[0], m_times[1]};
    for (QWidget* w : m_signals)
        chain << w;
    for (QWidget* w : m_inputs)
        chain << w;
    for (QWidget* w : m_gates)
        chain << w;
    chain << ok << cancel << help;
    // Sets the tab order to the sequence listed in the comment above.
    TabOrder::SetChain(chain);
}

// On save, the widgets are written into the controller and the function returns early. On load,
// the controller's values are shown, the enabling is updated and the wiring is repainted.
void CLogicManagerDlg::DoDataExchange(CDataExchange* pDX)
{
    if (pDX->m_bSaveAndValidate) {
        for (int which = 0; which < 2; ++which)
            m_entry.SetTimeText(which, m_times[size_t(which)]->text());
        for (int input = 0; input < 3; ++input) {
            const QComboBox* list = m_signals[size_t(input)];
            // A list with no current item passes an empty signal name.
            m_entry.SelectSignal(input, list->currentIndex() >= 0 ? list->currentText() : QString());
            m_entry.SetInputMode(input, m_inputs[size_t(input)]->GetSymbol());
        }
        for (int gate = 0; gate < 2; ++gate)
            m_entry.SetGateType(gate, m_gates[size_t(gate)]->GetSymbol());
        return;
    }
    // The times are normalized before they are shown, so the edits display the form the controller
    // will keep.
    m_entry.NormalizeTimes();
    for (int which = 0; which < 2; ++which) {
        m_times[size_t(which)]->setText(m_entry.TimeText(which));
        m_labels[size_t(which)]->setText(m_entry.TimeLabel(which));
        m_units[size_t(which)]->setText(m_entry.UnitText());
    }
    for (int input = 0; input < 3; ++input) {
        QComboBox* list = m_signals[size_t(input)];
        // The items are filled only on the first load; later loads just move the selection. Each
        // item carries its signal index as qlonglong data.
        if (list->count() == 0) {
            for (const CLogicManagerController::Signal& signal : m_entry.Signals(input))
                list->addItem(signal.text, QVariant::fromValue<qlonglong>(signal.index));
        }
        // Only an exact, case-sensitive match is selected. When there is none, findText gives -1
        // and the list shows no selection.
        list->setCurrentIndex(list->findText(m_entry.SelectedSignal(input), Qt::MatchExactly | Qt::MatchCaseSensitive));
        m_inputs[size_t(input)]->SetSymbol(m_entry.InputMode(input));
    }
    for (int gate = 0; gate < 2; ++gate)
        m_gates[size_t(gate)]->SetSymbol(m_entry.GateType(gate));
    m_name->SetLabelText(m_entry.Name()).SetBold(true);
    UpdateEnabling();
    update();
}

// Enables each signal list as the controller's SignalEnabled says for its input; paintEvent uses
// the same test to decide which lists get a lead.
void CLogicManagerDlg::UpdateEnabling()
{
    for (int input = 0; input < 3; ++input)
        m_signals[size_t(input)]->setEnabled(m_entry.SignalEnabled(input));
}

// The edits are checked in order, so when both are refused the first time edit is returned.
QLineEdit* CLogicManagerDlg::RefusedTime() const
{
    for (QLineEdit* edit : m_times) {
        if (!m_entry.TakesTimeText(edit->text()))
            return edit;
    }
    return nullptr;
}

// A refused time keeps the dialog open: a prompt with the value's time limits is shown, and the
// edit gets the focus with its text selected for retyping.
void CLogicManagerDlg::accept()
{
    if (QLineEdit* edit = RefusedTime()) {
        CDataExchange::ShowPrompt(LoadResString(IDS_INVALID_INPUT) + QLatin1Char('\n') + LoadResString(IDS_TIME_NOT_TAKEN),
                                  m_entry.TimeLimits());
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        return;
    }
    // A failed exchange also leaves the dialog open, with nothing accepted into the controller.
    if (!UpdateData(true))
        return;
    m_entry.Accept();
    QDialog::accept();
}

// Maps a point from the selector's own coordinates to the dialog's, where the wiring is painted.
QPoint CLogicManagerDlg::InDialog(const CLogicSelectorCtrl* selector, QPoint point) const
{
    return selector->mapTo(this, point);
}

// The wiring depends on where the selectors are, so any move or resize of a watched selector
// repaints the dialog. The event is never consumed.
bool CLogicManagerDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        update();
    return CBaseDialog::eventFilter(watched, event);
}

// The base painting comes first, then one-pixel lines in the window text colour over it.
void CLogicManagerDlg::paintEvent(QPaintEvent* event)
{
    CBaseDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));

    // Signal lists to the inputs that use a signal.
    for (int input = 0; input < 3; ++input) {
        // Inputs whose signal list is disabled get no lead from the list.
        if (!m_entry.SignalEnabled(input))
            continue;
        const QComboBox* list = m_signals[size_t(input)];
        const CLogicSelectorCtrl* selector = m_inputs[size_t(input)];
        if (selector->GetInputPoints().empty())
            continue;
        const QPoint in = InDialog(selector, selector->GetInputPoints()[0]);
        // A horizontal lead from just right of the list to the selector's first input point, at
        // that point's height.
        painter.drawLine(QPoint(list->geometry().right() + 1, in.y()), in);
    }

    // Two outputs led to the two inputs of a gate: right, then up or down halfway, then right.
    auto lead = [&](const CLogicSelectorCtrl* first, const CLogicSelectorCtrl* second, const CLogicSelectorCtrl* gate) {
        // A gate with fewer than two input points gets no leads at all.
        if (gate->GetInputPoints().size() < 2)
            return;
        const int right = std::max(first->geometry().right(), second->geometry().right());
        const int middle = (right + gate->geometry().left()) / 2;
        const std::array<const CLogicSelectorCtrl*, 2> sources{first, second};
        // Source i goes to the gate's input point i, so the first source ends on the gate's first
        // input.
        for (size_t i = 0; i < 2; ++i) {
            const QPoint out = InDialog(sources[i], sources[i]->GetOutputPoint());
            const QPoint in = InDialog(gate, gate->GetInputPoints()[i]);
            painter.drawLine(out, QPoint(middle, out.y()));
            painter.drawLine(QPoint(middle, out.y()), QPoint(middle, in.y()));
            painter.drawLine(QPoint(middle, in.y()), in);
        }
    };
    lead(m_inputs[0], m_inputs[1], m_gates[0]);
    // For gate 2 the wider source is gate 1, with right edge 389, so the leads bend at (389 + 440)
    // / 2 = 414.
    lead(m_gates[0], m_inputs[2], m_gates[1]);
}

} // namespace nb

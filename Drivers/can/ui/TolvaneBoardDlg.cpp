#include "TolvaneBoardDlg.h"

#include "CanSettings.h"
#include "DataExchange.h"
#include "DialogControls.h"
#include "DialogDataExchange.h"
#include "MessageService.h"
#include "Vci2.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace nb {

const CTolvaneBoardDlg::BoardType CTolvaneBoardDlg::kBoardTypes[6] = {
    {"iPC-I 165", 0}, {"iPC-I 320", 1}, {"tinCAN", 3}, {"iPC-I 386", 8}, {"iPC-I 165 PCI", 6}, {"iPC-I 320 PCI", 7},
};

namespace {

std::unique_ptr<CCanBusSettings> createSettings(CConfig* config)
{
    return std::make_unique<CCanSettings>(config);
}

constexpr int kFirstSegment = 0xC000;
constexpr int kLastSegment = 0xFE00;
constexpr int kSegmentStep = 0x200;

// Which field a board type needs (the board parameter of the VCI2 library).
bool usesSegment(int type)
{
    return type == 0 || type == 1 || type == 5 || type == 100;
}
bool usesBoardNo(int type)
{
    return (type >= 6 && type <= 11) || type == 13 || type == 50;
}

} // namespace

CTolvaneBoardDlg::CTolvaneBoardDlg(CConfig* config, QWidget* parent)
    : CCanBoardDlg(&createSettings, config, 0, 1, parent)
{
    QGridLayout* fields = Fields();
    auto addCheck = [this, fields](unsigned id, const QString& text) {
        auto* check = new QCheckBox(text, this);
        DialogControls::SetControlId(check, id);
        fields->addWidget(check, fields->rowCount(), 1);
    };
    addCheck(IDC_DOWNLOAD_VCI, QStringLiteral("Download &VCI Firmware"));
    addCheck(IDC_TEST_BOARD, QStringLiteral("Kartentest &durchführen"));

    // The classic board values, in a form of their own so that a hidden row leaves no gap; the
    // texts are the template's, the resources replace them.
    m_pClassic = new QFormLayout;
    m_pClassic->setContentsMargins(0, 0, 0, 0);
    fields->addLayout(m_pClassic, fields->rowCount(), 0, 1, 3);
    auto addRow = [this](unsigned labelId, const QString& text, QWidget* control, unsigned id) {
        auto* label = new QLabel(text, this);
        DialogControls::SetControlId(label, labelId);
        DialogControls::SetControlId(control, id);
        label->setBuddy(control);
        m_pClassic->addRow(label, control);
    };
    auto* type = new QComboBox(this);
    for (const BoardType& t : kBoardTypes)
        type->addItem(QString::fromLatin1(t.text), t.type);
    addRow(IDC_BOARD_TYPE_LABEL, QStringLiteral("&Kartentyp:"), type, IDC_BOARD_TYPE);
    auto* segment = new QComboBox(this);
    for (int s = kFirstSegment; s <= kLastSegment; s += kSegmentStep)
        segment->addItem(QString::number(s, 16).toUpper() + u'h', s);
    addRow(IDC_SEGMENT_LABEL, QStringLiteral("&Segment (Hex):"), segment, IDC_SEGMENT);
    auto* lpt = new QComboBox(this);
    lpt->addItems({QStringLiteral("LPT 1"), QStringLiteral("LPT 2")});
    addRow(IDC_LPT_LABEL, QStringLiteral("&LPT-Port:"), lpt, IDC_LPT);
    auto* pcmcia = new QComboBox(this);
    pcmcia->addItems({QStringLiteral("Slot 1"), QStringLiteral("Slot 2")});
    addRow(IDC_PCMCIA_LABEL, QStringLiteral("PC&MCIA-Slot:"), pcmcia, IDC_PCMCIA);
    auto* irq = new QLineEdit(this);
    addRow(IDC_IRQ_LABEL, QStringLiteral("I&RQ-Nr:"), irq, IDC_IRQ);
    auto* irqActive = new QLabel(QStringLiteral("IRQ = aktiviert"), this);
    DialogControls::SetControlId(irqActive, IDC_IRQ_ACTIVE);
    m_pClassic->addRow(irqActive);
    auto* boardNo = new QLineEdit(this);
    addRow(IDC_BOARD_NO_LABEL, QStringLiteral("Karten-&Nr.:"), boardNo, IDC_BOARD_NO);
    auto* note = new QLabel(QStringLiteral("Für eine Linux-CAN-Schnittstelle (Plugin, Interface) sind diese Werte "
                                           "ohne Bedeutung; sie bleiben gespeichert."),
                            this);
    DialogControls::SetControlId(note, IDC_LINUX_NOTE);
    note->setWordWrap(true);
    m_pClassic->addRow(note);

    // The board's key follows the type and the parameter.
    auto changed = [this] {
        if (!IsInitialized())
            return;
        showClassicFields();
        ShowBoard();
    };
    connect(type, &QComboBox::currentIndexChanged, this, changed);
    connect(segment, &QComboBox::currentIndexChanged, this, changed);
    connect(lpt, &QComboBox::currentIndexChanged, this, changed);
    connect(pcmcia, &QComboBox::currentIndexChanged, this, changed);
    connect(boardNo, &QLineEdit::editingFinished, this, changed);
}

CCanSettings& CTolvaneBoardDlg::CanSettings()
{
    return static_cast<CCanSettings&>(Settings());
}

const CCanSettings& CTolvaneBoardDlg::CanSettings() const
{
    return static_cast<const CCanSettings&>(Settings());
}

bool CTolvaneBoardDlg::ChoosesBoardByKey() const
{
    return CanSettings().GetUseXatReg() != 0;
}

int CTolvaneBoardDlg::boardType() const
{
    const auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_BOARD_TYPE));
    return combo && combo->currentIndex() >= 0 ? combo->currentData().toInt() : CanSettings().GetBoardType();
}

int CTolvaneBoardDlg::boardParameter() const
{
    const CCanSettings& s = CanSettings();
    const int type = boardType();
    auto index = [this](unsigned id, int stored) {
        const auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id));
        return combo && combo->currentIndex() >= 0 ? combo->currentIndex() : stored;
    };
    if (usesSegment(type)) {
        const auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_SEGMENT));
        return combo && combo->currentIndex() >= 0 ? combo->currentData().toInt() : s.GetSegment();
    }
    if (type == 2)
        return index(IDC_LPT, s.GetLpt());
    if (type == 3)
        return index(IDC_PCMCIA, s.GetPcmcia());
    if (usesBoardNo(type)) {
        bool ok = false;
        const auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_BOARD_NO));
        const int no = edit ? edit->text().trimmed().toInt(&ok) : 0;
        return ok ? no : s.GetBoardNo();
    }
    return 0;
}

QString CTolvaneBoardDlg::BoardKey() const
{
    const CCanSettings& s = CanSettings();
    if (s.GetUseXatReg())
        return Vci2::BoardKey(s.GetXatRegBoardType(), s.GetXatRegBoardIndex());
    return Vci2::BoardKey(boardType(), boardParameter());
}

bool CTolvaneBoardDlg::IsBoardKey(const QString& key) const
{
    const QStringList parts = key.split(u'.');
    bool typeOk = false, indexOk = false;
    if (parts.size() != 2)
        return false;
    const int type = parts[0].toInt(&typeOk);
    const int index = parts[1].toInt(&indexOk);
    return typeOk && indexOk && type >= 0 && index >= 0;
}

void CTolvaneBoardDlg::ChooseBoard(const QString& key)
{
    if (!IsBoardKey(key))
        return;
    const QStringList parts = key.split(u'.');
    CanSettings().SetXatRegBoardType(parts[0].toInt());
    CanSettings().SetXatRegBoardIndex(parts[1].toInt());
}

bool CTolvaneBoardDlg::shown(unsigned id) const
{
    const QWidget* w = GetDlgItem(id);
    return w && !w->isHidden();
}

void CTolvaneBoardDlg::showClassicFields()
{
    const bool classic = !ChoosesBoardByKey();
    const int type = boardType();
    auto show = [this](unsigned id, unsigned label, bool visible) {
        m_pClassic->setRowVisible(GetDlgItem(id), visible);
        GetDlgItem(id)->setVisible(visible);
        if (label)
            GetDlgItem(label)->setVisible(visible);
    };
    show(IDC_BOARD_TYPE, IDC_BOARD_TYPE_LABEL, classic);
    show(IDC_SEGMENT, IDC_SEGMENT_LABEL, classic && usesSegment(type));
    show(IDC_LPT, IDC_LPT_LABEL, classic && type == 2);
    show(IDC_PCMCIA, IDC_PCMCIA_LABEL, classic && type == 3);
    show(IDC_IRQ, IDC_IRQ_LABEL, classic && (type == 0 || type == 1));
    show(IDC_IRQ_ACTIVE, 0, classic && type != 0 && type != 1);
    show(IDC_BOARD_NO, IDC_BOARD_NO_LABEL, classic && usesBoardNo(type));
    show(IDC_LINUX_NOTE, 0, classic);
    // The dialog keeps no room for the rows it hides.
    if (QLayout* l = layout())
        l->activate();
    adjustSize();
}

void CTolvaneBoardDlg::DoDataExchange(CDataExchange* pDX)
{
    CCanSettings& s = CanSettings();
    if (!pDX->m_bSaveAndValidate) {
        m_nDownloadVci = s.GetDownloadVci() ? 1 : 0;
        m_nTestBoard = s.GetTestBoard() ? 1 : 0;
        m_nIrq = s.GetIrq();
        m_nBoardNo = s.GetBoardNo();
        auto select = [this](unsigned id, int value, bool byData) {
            auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id));
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(byData ? combo->findData(value) : (value >= 0 && value < combo->count() ? value : -1));
        };
        select(IDC_BOARD_TYPE, s.GetBoardType(), true);
        select(IDC_SEGMENT, s.GetSegment(), true);
        select(IDC_LPT, s.GetLpt(), false);
        select(IDC_PCMCIA, s.GetPcmcia(), false);
        showClassicFields();
    }
    CCanBoardDlg::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_DOWNLOAD_VCI, m_nDownloadVci);
    DDX_Check(pDX, IDC_TEST_BOARD, m_nTestBoard);
    if (!pDX->m_bSaveAndValidate) {
        DDX_Text(pDX, IDC_IRQ, m_nIrq);
        DDX_Text(pDX, IDC_BOARD_NO, m_nBoardNo);
        return;
    }
    // The classic values take part only while the board is not chosen by its key, and only
    // the fields the board type shows.
    if (!ChoosesBoardByKey()) {
        if (shown(IDC_IRQ)) {
            DDX_Text(pDX, IDC_IRQ, m_nIrq);
            DDV_MinMaxInt(pDX, m_nIrq, 0, 15);
        }
        if (shown(IDC_BOARD_NO)) {
            DDX_Text(pDX, IDC_BOARD_NO, m_nBoardNo);
            DDV_MinMaxInt(pDX, m_nBoardNo, 0, 100);
        }
        const int type = boardType();
        s.SetBoardType(type);
        if (shown(IDC_SEGMENT))
            s.SetSegment(boardParameter());
        if (shown(IDC_LPT))
            s.SetLpt(boardParameter());
        if (shown(IDC_PCMCIA))
            s.SetPcmcia(boardParameter());
        s.SetIrq(m_nIrq);
        s.SetBoardNo(m_nBoardNo);
    }
    s.SetDownloadVci(m_nDownloadVci);
    s.SetTestBoard(m_nTestBoard);
}

int CTolvaneBoardDlg::Edit(CConfig* config)
{
    if (!config || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    CTolvaneBoardDlg dialog(config, QApplication::activeWindow());
    return dialog.DoModal() == IDOK ? 1 : 0;
}

} // namespace nb

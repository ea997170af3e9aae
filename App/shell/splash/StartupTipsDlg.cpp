/*
 * Shows one tip at a time from a tips file, keeping per user in the registry where reading stopped
 * and whether tips show at start. The constructor reads the settings and the first tip, and
 * OnInitDialog puts them into the controls. Each Next click reads one more tip. done, or else the
 * destructor, stores the file position once. A file whose time stamp changed is read again from
 * its start.
 */
#include "splash/StartupTipsDlg.h"

#include "DialogControls.h"
#include "MessageService.h"
#include "RegistryKey.h"
#include "ResourceSource.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <utility>

namespace nb {

namespace {
constexpr int kMargin = 12;
constexpr QRect kFrameRect{kMargin, kMargin, 360, 170};

void showBox(unsigned stringId)
{
    MessageService::instance().messageBox(LoadResString(stringId), QCoreApplication::applicationName(),
                                          MB_OK | MB_ICONEXCLAMATION, stringId);
}

QPixmap lightBulb()
{
    return QPixmap(ResourceSource::module().filePath(QStringLiteral("bitmaps"),
                                                     QString::number(CStartupTipsDlg::IDB_LIGHTBULB)));
}
} // namespace

CStartupTipsDlg::CStartupTipsDlg(QString profileKey, QWidget* parent, const QString& tipsFile)
    : CBaseDialog(IDD, parent), m_profileKey(std::move(profileKey))
{
    setWindowTitle(QStringLiteral("Tipps und Tricks"));
    // The frame's right edge 371 and bottom 181 give 372 + 12 + 100 + 12 = 496 wide and 182 + 12 +
    // 30 = 224 high.
    setFixedSize(kFrameRect.right() + 1 + kMargin + 100 + kMargin, kFrameRect.bottom() + 1 + kMargin + 30);

    m_frame = new QLabel(this);
    DialogControls::SetControlId(m_frame, IDC_TIP_FRAME);
    m_frame->setGeometry(kFrameRect);
    m_frame->setFrameShape(QFrame::Panel);
    m_frame->setFrameShadow(QFrame::Sunken);

    const QPixmap bulb = lightBulb();
    // The label starts below the heading band drawn in paintEvent. Without the bulb the band is 32
    // pixels, which puts the label at (28, 60) with a size of 328 by 114.
    const int bandHeight = bulb.isNull() ? 32 : bulb.height();
    m_tipLabel = new QLabel(this);
    DialogControls::SetControlId(m_tipLabel, IDC_TIP_STRING);
    m_tipLabel->setGeometry(kFrameRect.left() + 16, kFrameRect.top() + bandHeight + 16, kFrameRect.width() - 32,
                            kFrameRect.height() - bandHeight - 24);
    m_tipLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tipLabel->setWordWrap(true);
    m_tipLabel->setAutoFillBackground(true);
    QPalette white = m_tipLabel->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    m_tipLabel->setPalette(white);

    m_startup = new QCheckBox(QStringLiteral("&Tipps beim Starten anzeigen"), this);
    DialogControls::SetControlId(m_startup, IDC_STARTUP);
    m_startup->setGeometry(kFrameRect.left(), kFrameRect.bottom() + 12, kFrameRect.width(), 22);

    const int buttonsLeft = kFrameRect.right() + 1 + kMargin;
    auto* close = new QPushButton(QStringLiteral("&Schließen"), this);
    DialogControls::SetControlId(close, IDOK);
    close->setGeometry(buttonsLeft, kFrameRect.top(), 100, 26);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &CStartupTipsDlg::accept);
    m_next = new QPushButton(QStringLiteral("&Nächster Tipp"), this);
    DialogControls::SetControlId(m_next, IDC_NEXT_TIP);
    m_next->setGeometry(buttonsLeft, kFrameRect.top() + 34, 100, 26);
    connect(m_next, &QPushButton::clicked, this, &CStartupTipsDlg::OnNextTip);

    const CRegistryKey profile(m_profileKey, HKEY_CURRENT_USER, KEY_READ);
    // StartUp 0 means show tips, and a missing value reads as 0, so tips show by default.
    m_showAtStartup = profile.GetDWord(kSection, kStartUp, 0) == 0;

    if (!m_reader.Open(tipsFile)) {
        m_noFile = true;
        m_tip = LoadResString(IDS_FILE_ABSENT);
        return;
    }
    // A changed file starts again at its beginning.
    const QString stamp = m_reader.TimeStamp();
    qint64 position = 0;
    // On a changed or first-seen stamp the new stamp is written and reading starts at position 0.
    if (stamp != profile.GetString(kSection, kTimeStamp)) {
        CRegistryKey(m_profileKey, HKEY_CURRENT_USER).SetString(kSection, kTimeStamp, stamp);
    } else {
        position = profile.GetDWord(kSection, kFilePos, 0);
    }
    // A failed seek is reported, and the first tip is still read.
    if (!m_reader.Seek(position))
        showBox(IDS_FILE_CORRUPT);
    readNextTip();
}

CStartupTipsDlg::~CStartupTipsDlg()
{
    // Closed without done (the parent went first): the position is kept all the same.
    if (!m_closed)
        storePosition();
}

bool CStartupTipsDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    m_startup->setChecked(m_showAtStartup);
    m_tipLabel->setText(m_tip);
    // With no file or no tip, the Next button starts disabled.
    if (m_noFile || m_tip.isEmpty())
        m_next->setEnabled(false);
    return true;
}

void CStartupTipsDlg::readNextTip()
{
    QString tip;
    switch (m_reader.ReadTip(tip)) {
    case CTipsReader::Result::Tip:
        // The line break ends the line in the file; the text shows without it.
        while (tip.endsWith(u'\n') || tip.endsWith(u'\r'))
            tip.chop(1);
        m_tip = tip;
        break;
    case CTipsReader::Result::NoTip:
        m_tip.clear();
        break;
    // On a read error, m_tip keeps its previous text.
    case CTipsReader::Result::ReadError:
        showBox(IDS_FILE_CORRUPT);
        break;
    }
}

void CStartupTipsDlg::OnNextTip()
{
    if (m_noFile)
        return;
    readNextTip();
    m_tipLabel->setText(m_tip);
    // Once the file yields no tip, the button stays disabled.
    if (m_tip.isEmpty())
        m_next->setEnabled(false);
    update();
}

void CStartupTipsDlg::accept()
{
    m_showAtStartup = m_startup->isChecked();
    // This inverts the constructor's read: a checked box stores 0.
    CRegistryKey(m_profileKey, HKEY_CURRENT_USER).SetDWord(kSection, kStartUp, m_showAtStartup ? 0 : 1);
    CBaseDialog::accept();
}

void CStartupTipsDlg::done(int result)
{
    // m_closed makes the store run only once, even across repeated done calls, and tells the
    // destructor it has already happened.
    if (!m_closed) {
        storePosition();
        m_closed = true;
    }
    CBaseDialog::done(result);
}

void CStartupTipsDlg::storePosition()
{
    // storePosition closes the reader, so a later call writes nothing. The position is stored as
    // 32 bits.
    if (!m_reader.IsOpen())
        return;
    CRegistryKey(m_profileKey, HKEY_CURRENT_USER).SetDWord(kSection, kFilePos, quint32(m_reader.Position()));
    m_reader.Close();
}

void CStartupTipsDlg::paintEvent(QPaintEvent* event)
{
    CBaseDialog::paintEvent(event);
    QPainter p(this);
    // The white field sits 2 pixels inside the sunken frame. The heading band uses the same height
    // the constructor used to place the tip label.
    const QRect inner = kFrameRect.adjusted(2, 2, -2, -2);
    p.fillRect(inner, Qt::white);
    const QPixmap bulb = lightBulb();
    int band = 32;
    int textLeft = inner.left() + 8;
    if (!bulb.isNull()) {
        p.drawPixmap(inner.topLeft(), bulb);
        band = bulb.height();
        textLeft = inner.left() + bulb.width() + 8;
    }
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(16);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(textLeft, inner.top(), inner.right() - textLeft, band), Qt::AlignLeft | Qt::AlignVCenter,
               LoadResString(IDS_DID_YOU_KNOW));
}

} // namespace nb

/*
 * Lays out the about box at fixed pixel positions, then fills it in OnInitDialog from the product
 * information. Links get their text and target, plain labels their text, and label controls their
 * text and font. The template expansion over the whole window runs last, after every text is set.
 */
#include "app/AboutDlg.h"

#include "app/InfoTemplateText.h"

#include "DialogControls.h"
#include "LabelCtrl.h"
#include "MessageService.h"
#include "ProductInfo.h"
#include "StaticLink.h"
#include "TemplateWindowText.h"

#include <QLabel>
#include <QPushButton>

#include <type_traits>

namespace nb {
namespace {
// Creates a child control with an id and a fixed geometry. CStaticLink takes a text and a parent,
// every other control only a parent.
template <class Control>
Control* place(QWidget* parent, unsigned id, const QRect& rect, const QString& text = QString())
{
    Control* control = nullptr;
    if constexpr (std::is_same_v<Control, CStaticLink>)
        control = new Control(QString(), parent);
    else
        control = new Control(parent);
    DialogControls::SetControlId(control, id);
    control->setGeometry(rect);
    // Empty text leaves the control's own text unchanged.
    if (!text.isEmpty())
        DialogControls::SetControlText(control, text);
    return control;
}
} // namespace

CAboutDlg::CAboutDlg(const CProductInfo& product, QWidget* parent) : CBaseDialog(IDD, parent), m_product(product)
{
    // No %…% token is replaced in the constructor.
    setWindowTitle(QStringLiteral("Info über %ZTX_APPNAME%"));
    resize(420, 330);
    place<CLabelCtrl>(this, IDC_APPNAME, {15, 12, 390, 22});
    place<CLabelCtrl>(this, IDC_NAME1, {15, 40, 390, 18});
    place<CLabelCtrl>(this, IDC_NAME2, {15, 58, 390, 18});
    place<CLabelCtrl>(this, IDC_STREET, {15, 76, 390, 18});
    place<CLabelCtrl>(this, IDC_CITY, {15, 94, 390, 18});
    place<QLabel>(this, IDC_PHONE, {15, 118, 190, 18});
    place<QLabel>(this, IDC_FAX, {215, 118, 190, 18});
    place<CStaticLink>(this, IDC_EMAIL, {15, 140, 190, 18});
    place<CStaticLink>(this, IDC_INTERNET, {215, 140, 190, 18});
    place<QLabel>(this, 0xFFFF, {15, 168, 60, 18}, QStringLiteral("Version:"));
    place<QLabel>(this, IDC_VERSION, {80, 168, 325, 18});
    place<QLabel>(this, IDC_COPYRIGHT, {15, 188, 390, 18});
    place<QLabel>(this, IDC_AUTHOR, {15, 206, 390, 18});
    place<CLabelCtrl>(this, IDC_NOTICE1, {15, 230, 390, 30},
                      QStringLiteral("%ZTX_APPNAME% ist urheberrechtlich geschützt."));
    place<CLabelCtrl>(this, IDC_NOTICE2, {15, 260, 390, 30},
                      QStringLiteral("Weitergabe und Vervielfältigung nur mit Genehmigung von %ZTX_COMPANY%."));
    // place returns the concrete type, so the button can be made the default without a cast.
    auto* ok = place<QPushButton>(this, IDOK, {170, 296, 80, 25}, QStringLiteral("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CAboutDlg::accept);
}

bool CAboutDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    // qobject_cast gives null when the id is missing or names another type, and that step is then
    // skipped.
    if (auto* mail = qobject_cast<CStaticLink*>(GetDlgItem(IDC_EMAIL))) {
        mail->setText(m_product.GetEMailText());
        // The mail target gets its mailto: prefix here, while the internet link is used as given.
        mail->SetLink(QStringLiteral("mailto:") + m_product.GetEMailLink());
    }
    if (auto* web = qobject_cast<CStaticLink*>(GetDlgItem(IDC_INTERNET))) {
        web->setText(m_product.GetInternetText());
        web->SetLink(m_product.GetInternetLink());
    }
    const std::pair<unsigned, QString> texts[] = {
        {IDC_VERSION, m_product.GetVersion()}, {IDC_COPYRIGHT, m_product.GetCopyright()},
        {IDC_AUTHOR, m_product.GetAuthor()},   {IDC_PHONE, m_product.GetPhone()},
        {IDC_FAX, m_product.GetFax()},
    };
    // These plain controls get their text through SetControlText, whatever their type.
    for (const auto& [id, text] : texts)
        DialogControls::SetControlText(GetDlgItem(id), text);
    const std::pair<unsigned, QString> labels[] = {
        {IDC_APPNAME, m_product.GetInfoAppName()}, {IDC_NAME1, m_product.GetName1()},
        {IDC_NAME2, m_product.GetName2()},         {IDC_STREET, m_product.GetStreet()},
        {IDC_CITY, m_product.GetCity()},
    };
    for (const auto& [id, text] : labels) {
        if (auto* label = qobject_cast<CLabelCtrl*>(GetDlgItem(id))) {
            label->SetLabelText(text);
            label->SetFaceName(QStringLiteral("MS Sans Serif"));
            // Of these five labels, only the application name is bold.
            label->SetBold(id == IDC_APPNAME);
        }
    }
    for (unsigned id : {unsigned(IDC_NOTICE1), unsigned(IDC_NOTICE2)}) {
        if (auto* label = qobject_cast<CLabelCtrl*>(GetDlgItem(id))) {
            label->SetFaceName(QStringLiteral("Times New Roman"));
            // The two notices get a different face and a fixed height of 10.
            label->SetFontHeight(10);
        }
    }
    // Runs after every text above is set, so it works on the final texts of the whole dialog.
    TemplateWindowText::ExpandWindowTree(GetInfoTemplateText(), this);
    return true;
}

} // namespace nb

#pragma once
#include "TemplateText.h"

namespace nb {

class CProductInfo;

// The program's global formatter: "%ZTX_APPNAME%", "%ZTX_COMPANY%" and "%ZTX_APPVERSION%" come
// from the product information ([Info] AppName, CompanyName, Version); every other variable
// keeps the value the base worked out. Reached through GetInfoTemplateText() while the
// application lives.
class CInfoTemplateText : public CTemplateText {
public:
    explicit CInfoTemplateText(const CProductInfo& product);

    int ResolveVariable(const QString& variable, QString& value) const override;

private:
    const CProductInfo& m_product;
    int m_reserved = 0;
};

// The application's formatter; a plain one for the program's module while there is no
// application (tests of single components).
const CTemplateText& GetInfoTemplateText();
void SetInfoTemplateText(const CTemplateText* formatter);

} // namespace nb

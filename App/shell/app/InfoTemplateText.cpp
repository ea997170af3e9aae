/*
 * Holds the global formatter in an atomic pointer: SetInfoTemplateText stores it, and
 * GetInfoTemplateText hands it out or, while none is set, a function-static plain CTemplateText.
 */
#include "app/InfoTemplateText.h"

#include "ProductInfo.h"

#include <atomic>

namespace nb {
namespace {
std::atomic<const CTemplateText*> g_formatter{nullptr};
}

CInfoTemplateText::CInfoTemplateText(const CProductInfo& product) : m_product(product)
{
    (void)m_reserved;
}

int CInfoTemplateText::ResolveVariable(const QString& variable, QString& value) const
{
    // Only the three product variables are set; any other variable leaves value as the caller
    // passed it.
    if (variable == QLatin1String("%ZTX_APPNAME%"))
        value = m_product.GetAppName();
    else if (variable == QLatin1String("%ZTX_COMPANY%"))
        value = m_product.GetCompanyName();
    else if (variable == QLatin1String("%ZTX_APPVERSION%"))
        value = m_product.GetVersion();
    return 1;
}

const CTemplateText& GetInfoTemplateText()
{
    static const CTemplateText plain;
    const CTemplateText* formatter = g_formatter.load();
    return formatter ? *formatter : plain;
}

void SetInfoTemplateText(const CTemplateText* formatter)
{
    g_formatter.store(formatter);
}

} // namespace nb

#pragma once
#include <QString>

#include <functional>

namespace nb {

// Replaces placeholders in user-interface texts: first the environment variables (%NAME%, as
// the system's own expansion does), then the template variables "%ZTX_APPNAME%",
// "%ZTX_COMPANY%", "%ZTX_APPVERSION%", "%ZTX_PRODUCTVERSION%", "%ZTX_DATE%", "%ZTX_TIME%",
// "%ZTX_CURRENT_USER%" and "%ZTX_CURRENT_COMPANY%". The version values come from the module's
// version block; a subclass may supply its own values through ResolveVariable.
// Window texts are expanded by TemplateWindowText in the user-interface toolkit.
class CTemplateText {
public:
    // For the module this copy of the code is linked into (the program or a driver).
    CTemplateText();
    explicit CTemplateText(const QString& modulePath);
    virtual ~CTemplateText() = default;

    // Asked for every template variable the text holds, with the value worked out here; 1
    // replaces the variable by (the possibly changed) value, anything else leaves it in the text.
    virtual int ResolveVariable(const QString& variable, QString& value) const;

    QString ExpandTemplateVariables(const QString& text) const;
    // The string of the resources in use (the language library's when one is loaded), expanded.
    QString ExpandResourceString(unsigned stringId) const;

    const QString& GetModulePath() const { return m_modulePath; }

    // %NAME% replaced by the process environment's value; a name that is not set stays as it
    // is, and its closing '%' may open the next name, as the system's expansion does.
    static QString ExpandEnvironmentStrings(const QString& text);

    // Where "%ZTX_CURRENT_USER%" and "%ZTX_CURRENT_COMPANY%" come from. By default the
    // machine's registered owner and organisation; the application may put its own source in
    // place (an empty function restores the default).
    using TextSource = std::function<QString()>;
    static void SetCurrentUserSource(TextSource source);
    static void SetCurrentCompanySource(TextSource source);

private:
    QString m_modulePath;
};

} // namespace nb

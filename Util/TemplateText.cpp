#include "TemplateText.h"

#include "Config.h"
#include "ModulePath.h"
#include "ResourceSource.h"
#include "VersionInfo.h"

#include <QDate>
#include <QTime>

#include <mutex>
#include <optional>

namespace nb {

namespace {

std::mutex g_sourceMutex;
CTemplateText::TextSource g_userSource;
CTemplateText::TextSource g_companySource;

QString fromSource(const CTemplateText::TextSource& source, bool owner)
{
    CTemplateText::TextSource copy;
    {
        std::lock_guard lock(g_sourceMutex);
        copy = source;
    }
    if (copy)
        return copy();
    QString name, organisation;
    if (!GetRegisteredOwner(name, organisation))
        return QString();
    return owner ? name : organisation;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

CTemplateText::CTemplateText()
    : m_modulePath(ModulePath::moduleFile())
{
}

CTemplateText::CTemplateText(const QString& modulePath)
    : m_modulePath(modulePath.isEmpty() ? ModulePath::moduleFile() : modulePath)
{
}

int CTemplateText::ResolveVariable(const QString&, QString&) const
{
    return 1;
}

QString CTemplateText::ExpandEnvironmentStrings(const QString& text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'%') {
            out += text[i++];
            continue;
        }
        const qsizetype end = text.indexOf(u'%', i + 1);
        if (end > i + 1) {
            const QString name = text.mid(i + 1, end - i - 1);
            if (!name.contains(u'=') && !name.contains(QChar(0)) && qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
                out += qEnvironmentVariable(name.toLocal8Bit().constData());
                i = end + 1;
                continue;
            }
        }
        // Not a variable: keep the '%' and go on with what follows it.
        out += text[i++];
    }
    return out;
}

QString CTemplateText::ExpandTemplateVariables(const QString& input) const
{
    QString text = ExpandEnvironmentStrings(input);
    if (!text.contains(QLatin1String("%ZTX_")))
        return text;

    std::optional<CVersionInfo> version;
    auto versionValue = [&](const char* name) {
        if (!version)
            version.emplace(m_modulePath);
        return version->QueryValue(QLatin1String(name));
    };
    struct Variable {
        const char* name;
        std::function<QString()> value;
    };
    const Variable variables[] = {
        {"%ZTX_APPNAME%", [&] { return versionValue("InternalName"); }},
        {"%ZTX_COMPANY%", [&] { return versionValue("CompanyName"); }},
        {"%ZTX_APPVERSION%", [&] { return versionValue("FileVersion"); }},
        {"%ZTX_PRODUCTVERSION%", [&] { return versionValue("ProductVersion"); }},
        {"%ZTX_DATE%",
         [] {
             const QDate d = QDate::currentDate();
             return twoDigits(d.day()) + u'.' + twoDigits(d.month()) + u'.' + twoDigits(d.year());
         }},
        {"%ZTX_TIME%",
         [] {
             const QTime t = QTime::currentTime();
             return twoDigits(t.hour()) + u':' + twoDigits(t.minute()) + u':' + twoDigits(t.second());
         }},
        {"%ZTX_CURRENT_USER%", [] { return fromSource(g_userSource, true); }},
        {"%ZTX_CURRENT_COMPANY%", [] { return fromSource(g_companySource, false); }},
    };
    for (const Variable& v : variables) {
        const QString name = QLatin1String(v.name);
        if (!text.contains(name))
            continue;
        QString value = v.value();
        if (ResolveVariable(name, value) == 1)
            text.replace(name, value);
    }
    return text;
}

QString CTemplateText::ExpandResourceString(unsigned stringId) const
{
    return ExpandTemplateVariables(LoadResString(stringId));
}

void CTemplateText::SetCurrentUserSource(TextSource source)
{
    std::lock_guard lock(g_sourceMutex);
    g_userSource = std::move(source);
}

void CTemplateText::SetCurrentCompanySource(TextSource source)
{
    std::lock_guard lock(g_sourceMutex);
    g_companySource = std::move(source);
}

} // namespace nb

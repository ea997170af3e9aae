/*
 * Builds the parts of the load context that need settings or code: the built-in text format, the
 * Environment variables, the view pages and window items are given, and the expansion of %NAME% in
 * paths.
 */
#include "readers/CfgLoadContext.h"

#include "AppSettings.h"
#include "tree/ModelSettings.h"
#include "visual/VisualLoadContext.h"

namespace nb {

TextFormat CfgLoadContext::BuiltInDefaultFormat()
{
    TextFormat format;
    format.font.lfHeight = -10;
    format.font.SetFaceName(u"Arial");
    format.textColor = 0;
    format.backColor = TextFormat::noColor;
    return format;
}

void CfgLoadContext::LoadEnvironment()
{
    environment.clear();
    const CAppSettings* settings = CModelSettings::Installed();
    if (!settings)
        return;
    std::map<QString, QString> values;
    // Without installed settings environment stays empty, and every %NAME% then fails with -110.
    settings->RegistryKey().GetStringMap(QStringLiteral("Environment"), values);
    // Registry names do not depend on case; paths name them in upper case.
    for (const auto& [name, data] : values)
        environment.emplace(name.toUpper(), data);
}

VisualLoadContext CfgLoadContext::Visual() const
{
    VisualLoadContext visual;
    visual.plantFile = path;
    visual.defValueWidth = defValueWidth;
    visual.defUnitWidth = defUnitWidth;
    visual.defVisualWidth = defVisualWidth;
    // The lambda keeps this context's address, so the VisualLoadContext must not outlive it.
    visual.expandPath = [this](QString& text) { return ExpandPathVariables(text, *this); };
    return visual;
}

int ExpandPathVariables(QString& path, const CfgLoadContext& context)
{
    const qsizetype open = path.indexOf(u'%');
    if (open < 0)
        return 0;
    // The search starts after the opening "%", so "%%" gives an empty name.
    const qsizetype close = path.indexOf(u'%', open + 1);
    if (close < 0)
        return -100;
    // Upper-cased to match the keys LoadEnvironment stored.
    const auto found = context.environment.find(path.mid(open + 1, close - open - 1).toUpper());
    if (found == context.environment.end())
        return -110;
    QString value = found->second;
    while (value.endsWith(u'\\'))
        value.chop(1);
    // Only this variable is replaced: what follows it stays as written.
    path = value + path.mid(close + 1);
    return 0;
}

} // namespace nb

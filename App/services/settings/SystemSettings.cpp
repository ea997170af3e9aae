/*
 * Loads, checks and stores the machine-wide settings through CAppSettings. The user page's values
 * are registry values of their own, and the path variables form one string map under
 * "Environment". CPathVariables keeps that list in memory while the paths page edits it: Select
 * picks the entry that Set changes and Delete removes, and nothing reaches the registry before
 * Save.
 */
#include "settings/SystemSettings.h"

#include "AppSettings.h"
#include "common/ServiceMessages.h"

#include <map>

namespace nb {

namespace {

const QString kEnvironment = QStringLiteral("Environment");
const QString kAutostart = QStringLiteral("DataLoggingAutostart");
const QString kAutosave = QStringLiteral("DataLoggingAutosave");
const QString kAutosaveFile = QStringLiteral("DataLoggingAutosaveFile");
const QString kExportHeader = QStringLiteral("ExportHeader");
const QString kSeparator = QStringLiteral("ExportSeperatorKey");

} // namespace

CSystemUserSettings CSystemUserSettings::Load(const CAppSettings& settings)
{
    CSystemUserSettings s;
    s.language = settings.GetLanguage();
    // Any nonzero stored value reads as 1, so the check boxes only ever get 0 or 1.
    s.dataLoggingAutostart = settings.GetRegInt(kAutostart, 0) != 0 ? 1 : 0;
    s.dataLoggingAutosave = settings.GetRegInt(kAutosave, 0) != 0 ? 1 : 0;
    s.autosaveFile = settings.GetRegString(kAutosaveFile, QString());
    s.exportHeader = settings.GetRegInt(kExportHeader, 1) != 0 ? 1 : 0;
    s.separator = settings.GetRegString(kSeparator, QStringLiteral(";"));
    return s;
}

QStringList CSystemUserSettings::Languages(const CAppSettings& settings)
{
    QStringList names;
    for (const auto& [name, library] : settings.GetLanguages())
        names.append(name);
    return names;
}

int CSystemUserSettings::LanguageIndex(const QStringList& languages, const QString& language)
{
    // An empty language matches no entry, not even an empty one.
    if (language.isEmpty())
        return -1;
    for (int i = 0; i < int(languages.size()); ++i)
        if (languages[i].compare(language, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

unsigned CSystemUserSettings::Validate(unsigned* focusId) const
{
    unsigned message = 0;
    unsigned focus = 0;
    // The file is checked first: with both faults only 147 and IDC_FILE are returned, and the
    // separator is reported on the next try.
    if (dataLoggingAutosave && autosaveFile.isEmpty()) {
        message = IDS_AUTOSAVE_WITHOUT_FILE;
        focus = IDC_FILE;
    } else if (separator.isEmpty()) {
        message = IDS_NO_SEPARATOR;
        focus = IDC_SEPARATOR;
    }
    if (focusId)
        *focusId = focus;
    return message;
}

bool CSystemUserSettings::Save(CAppSettings& settings, const QString& languageAtOpening) const
{
    // Each write is made whatever came before it, because the call stands before "&& ok"; a
    // failure is kept without skipping the later writes.
    bool ok = settings.SetLanguage(language);
    ok = settings.SetRegInt(kExportHeader, exportHeader ? 1 : 0) && ok;
    ok = settings.SetRegString(kSeparator, separator) && ok;
    ok = settings.SetRegInt(kAutostart, dataLoggingAutostart ? 1 : 0) && ok;
    ok = settings.SetRegInt(kAutosave, dataLoggingAutosave ? 1 : 0) && ok;
    ok = settings.SetRegString(kAutosaveFile, autosaveFile) && ok;
    // The note comes after the writes and is shown whether or not they succeeded.
    if (language != languageAtOpening)
        ShowExclamation(IDS_RESTART_FOR_LANGUAGE);
    return ok;
}

void CPathVariables::Load(const CAppSettings& settings)
{
    m_entries.clear();
    m_selected = -1;
    std::map<QString, QString> map;
    settings.RegistryKey().GetStringMap(kEnvironment, map);
    for (const auto& [name, path] : map)
        m_entries.emplace_back(name.toUpper(), path);
}

bool CPathVariables::Save(CAppSettings& settings) const
{
    std::map<QString, QString> map;
    // Equal names, which only such a load can give, collapse into one value; the later path wins.
    for (const auto& [name, path] : m_entries)
        map[name] = path;
    return settings.RegistryKey().SetStringMap(kEnvironment, map);
}

void CPathVariables::Select(int index)
{
    // Any index outside the list, including the one past the end, means that nothing is selected.
    m_selected = index >= 0 && index < int(m_entries.size()) ? index : -1;
}

int CPathVariables::find(const QString& name) const
{
    for (int i = 0; i < int(m_entries.size()); ++i)
        if (m_entries[size_t(i)].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

unsigned CPathVariables::check(const QString& name, const QString& path, int except) const
{
    const int existing = find(name);
    // The entry named by except may keep its own name. A duplicate is reported before an empty
    // field.
    if (existing >= 0 && existing != except)
        return IDS_NAME_EXISTS;
    if (name.isEmpty() || path.isEmpty())
        return IDS_NAME_AND_PATH;
    return 0;
}

unsigned CPathVariables::New(const QString& name, const QString& path)
{
    const QString upper = name.toUpper();
    if (const unsigned message = check(upper, path, -1)) {
        ShowExclamation(message);
        return message;
    }
    m_entries.emplace_back(upper, path);
    return 0;
}

unsigned CPathVariables::Set(const QString& name, const QString& path)
{
    const QString upper = name.toUpper();
    // Passing the selection lets the selected entry keep its name; with none selected (-1), any
    // equal name is refused.
    if (const unsigned message = check(upper, path, m_selected)) {
        ShowExclamation(message);
        return message;
    }
    if (m_selected < 0) {
        // The new entry stays unchosen: the next "Setzen" appends again instead of changing it.
        m_entries.emplace_back(upper, path);
    } else {
        m_entries[size_t(m_selected)] = {upper, path};
    }
    return 0;
}

void CPathVariables::Delete()
{
    if (m_selected < 0)
        return;
    m_entries.erase(m_entries.begin() + m_selected);
    // Later entries move down one place, so the old index would now name another entry.
    m_selected = -1;
}

} // namespace nb

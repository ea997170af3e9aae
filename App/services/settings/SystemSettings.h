#pragma once
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace nb {

class CAppSettings;

// The user page's machine-wide settings, values of the product key.
struct CSystemUserSettings {
    enum : unsigned {
        IDS_AUTOSAVE_WITHOUT_FILE = 147,
        IDS_NO_SEPARATOR = 157,
        IDS_RESTART_FOR_LANGUAGE = 161,
    };
    // The controls a refused value sends the focus to.
    enum : unsigned { IDC_FILE = 1014, IDC_SEPARATOR = 1015 };

    QString language;
    int dataLoggingAutostart = 0;
    int dataLoggingAutosave = 0;
    QString autosaveFile;
    int exportHeader = 1;
    QString separator = QStringLiteral(";");

    static CSystemUserSettings Load(const CAppSettings& settings);
    // The languages to choose from: the value names of "Languages".
    static QStringList Languages(const CAppSettings& settings);
    // The entry of the list that is the language, compared without case; -1 when none.
    static int LanguageIndex(const QStringList& languages, const QString& language);

    // Autosave needs a file (string 147), the export a separator (string 157). 0 when the
    // values are fine, else the string shown; focusId gets the control to correct.
    unsigned Validate(unsigned* focusId = nullptr) const;
    // Stores every value; then, when the language differs from the one shown at opening (exact
    // comparison), says that a restart is needed (string 161). False when a write failed.
    bool Save(CAppSettings& settings, const QString& languageAtOpening) const;
};

// The registry map "Environment" of path variables, as the paths page edits it: names in upper
// case, compared without case; the current entry is the one selected in the list.
class CPathVariables {
public:
    enum : unsigned { IDS_NAME_AND_PATH = 122, IDS_NAME_EXISTS = 123 };
    using Entry = std::pair<QString, QString>; // name, path

    // Every string value of "Environment", names in upper case.
    void Load(const CAppSettings& settings);
    // Replaces "Environment" by the list (an empty list deletes every value).
    bool Save(CAppSettings& settings) const;

    const std::vector<Entry>& Entries() const { return m_entries; }
    int GetSelected() const { return m_selected; }
    // Selecting an entry gives its name and path to the fields.
    void Select(int index);

    // "Neu", "Setzen", "Löschen": 0 when done, else the string shown (122, 123). Both check
    // that name and path are given and that no other entry has the name; "Setzen" changes the
    // selected entry (which stays selected), or appends one when none is selected (and leaves
    // none selected, so that a second "Setzen" appends again).
    unsigned New(const QString& name, const QString& path);
    unsigned Set(const QString& name, const QString& path);
    void Delete();

private:
    // -1 when no entry has the name, else its index.
    int find(const QString& name) const;
    unsigned check(const QString& name, const QString& path, int except) const;

    std::vector<Entry> m_entries;
    int m_selected = -1;
};

} // namespace nb

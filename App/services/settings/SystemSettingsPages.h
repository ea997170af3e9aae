/*
 * Declares two pages of the system settings sheet, both built on CBasePropertyPage. Each page
 * holds a reference to the application settings and a working copy that its controls edit:
 * CSystemUserSettings on the user page and CPathVariables on the paths page. The IDD and IDC enums
 * give each page and control its resource number. The numbers 1014 and 1015 name one control on
 * each page.
 */
#pragma once
#include "BasePropertyPage.h"
#include "settings/SystemSettings.h"

class QComboBox;
class QLineEdit;
class QTreeWidget;

namespace nb {

class CAppSettings;
class EnterButton;

// "Einstellungen" of the system sheet: the language, the data-logging autostart and autosave
// with its file, and the export's header line and separator.
class CSystemSettingsUserPage : public CBasePropertyPage {
    Q_OBJECT
public:
    enum : unsigned { IDD = 305 };
    enum : unsigned {
        IDC_LANGUAGE = 1062,
        IDC_AUTOSTART = 1082,
        IDC_AUTOSAVE = 1083,
        IDC_FILE = 1014,
        IDC_FILE_BROWSE = 1074,
        IDC_EXPORT_HEADER = 1096,
        IDC_SEPARATOR = 1015,
    };
    enum : unsigned { IDS_FILE_FILTER = 160 };

    explicit CSystemSettingsUserPage(CAppSettings& settings, QWidget* parent = nullptr);

    // Gives read-only access to the working copy, so a caller can read the user settings but
    // cannot change them through this accessor.
    const CSystemUserSettings& Values() const { return m_values; }
    void OnBrowseFile();
    void OnOK() override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CAppSettings& m_settings;
    CSystemUserSettings m_values;
    QStringList m_languages;
    QString m_languageAtOpening;
    // Starts at -1, which lies below every valid index into m_languages.
    int m_languageIndex = -1;
    QComboBox* m_language;
    QLineEdit* m_file;
};

// "Pfade": the path variables of "Environment" that the plant readers expand in file paths.
class CSystemSettingsPathsPage : public CBasePropertyPage {
    Q_OBJECT
public:
    enum : unsigned { IDD = 107 };
    enum : unsigned {
        IDC_LIST = 1030,
        IDC_NAME = 233,
        IDC_PATH = 1014,
        IDC_BROWSE = 1015,
        IDC_NEW = 123,
        IDC_SET = 1012,
        IDC_DELETE = 210,
    };
    enum : unsigned { IDS_COLUMN_VARIABLE = 119, IDS_COLUMN_PATH = 121 };

    explicit CSystemSettingsPathsPage(CAppSettings& settings, QWidget* parent = nullptr);

    // Unlike Values() on the user page, this returns a non-const reference, so a caller can change
    // the working copy of the variables directly.
    CPathVariables& Variables() { return m_variables; }
    void OnSelect(int row);
    void OnNew();
    void OnSet();
    void OnDelete();
    void OnBrowse();
    void OnOK() override;

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fillList();
    void fitColumns();

    CAppSettings& m_settings;
    CPathVariables m_variables;
    QTreeWidget* m_list;
    QLineEdit* m_name;
    QLineEdit* m_path;
    // Is the only widget pointer of either page that has an initializer; it stays nullptr until
    // something assigns it.
    EnterButton* m_entry = nullptr;
};

} // namespace nb

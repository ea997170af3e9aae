#pragma once
#include "BasePropertySheet.h"

namespace nb {

class CAppSettings;
class CBasePlant;
class CCfgSettingsPage;
class CCfgSettingsServicePage;
class CComManager;
class CSystemSettingsPathsPage;
class CSystemSettingsUserPage;

// "Einstellungen für Anlagenkonfiguration": the settings of the open plant file. Values are read
// when a page is first shown and written with OK; a page never shown writes nothing.
class CCfgSettingsSheet : public CBasePropertySheet {
    Q_OBJECT
public:
    enum : unsigned { IDS_CAPTION = 145 };

    CCfgSettingsSheet(CAppSettings& settings, CComManager* manager, CBasePlant* plant, QWidget* parent = nullptr);

    CCfgSettingsPage* GetGeneralPage() const { return m_general; }
    CCfgSettingsServicePage* GetServicePage() const { return m_service; }

private:
    CCfgSettingsPage* m_general;
    CCfgSettingsServicePage* m_service;
};

// "Systemeinstellungen": the machine-wide settings of the registry.
class CSystemSettingsSheet : public CBasePropertySheet {
    Q_OBJECT
public:
    enum : unsigned { IDS_CAPTION = 205 };

    explicit CSystemSettingsSheet(CAppSettings& settings, QWidget* parent = nullptr);

    CSystemSettingsUserPage* GetUserPage() const { return m_user; }
    CSystemSettingsPathsPage* GetPathsPage() const { return m_paths; }

private:
    CSystemSettingsUserPage* m_user;
    CSystemSettingsPathsPage* m_paths;
};

} // namespace nb

#include "UserLogin.h"

#include "LoginDlg.h"
#include "LogSystem.h"
#include "MessageBoxes.h"
#include "MessageService.h"
#include "RegistryStore.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "UserList.h"

#include <QApplication>
#include <QCoreApplication>

namespace nb {
namespace {
constexpr unsigned IDS_LOGIN_REQUIRED = 1000;
constexpr unsigned IDS_ACCESS_DENIED = 1001;

void showAccessDenied(const QString& name)
{
    const QString text = FormatTextArgs(LoadResString(IDS_ACCESS_DENIED), {name});
    MessageService::instance().messageBox(text, QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION,
                                          IDS_ACCESS_DENIED);
}
} // namespace

CUserLogin::CUserLogin() = default;
CUserLogin::~CUserLogin() = default;

void CUserLogin::SetUser(const QString& name, int level)
{
    std::lock_guard lock(m_mutex);
    m_userName = name;
    if (!name.isEmpty()) {
        m_loggedIn = true;
        m_level = level;
    }
}

void CUserLogin::Logout()
{
    std::lock_guard lock(m_mutex);
    m_loggedIn = false;
}

QString CUserLogin::GetUserName() const
{
    std::lock_guard lock(m_mutex);
    return m_loggedIn ? m_userName : QString();
}

bool CUserLogin::IsLoggedIn() const
{
    std::lock_guard lock(m_mutex);
    return m_loggedIn;
}

int CUserLogin::GetLevel() const
{
    std::lock_guard lock(m_mutex);
    return m_level;
}

int CUserLogin::CheckLevel(int required, bool prompt)
{
    if (required == -1)
        return 1;
    bool loggedIn = false;
    int level = 0;
    {
        std::lock_guard lock(m_mutex);
        loggedIn = m_loggedIn;
        level = m_level;
    }
    if (loggedIn) {
        if (level <= required)
            return 1;
        if (prompt)
            OnAccessDenied(required);
        return 0;
    }
    return prompt ? OnLoginRequired(required) : 0;
}

int CUserLogin::OnAccessDenied(int)
{
    showAccessDenied(GetUserName());
    return 0;
}

int CUserLogin::OnLoginRequired(int required)
{
    if (!ShowMessageYesNo(IDS_LOGIN_REQUIRED))
        return 0;
    const auto result = RunPrompt();
    if (!result)
        return 0;
    SetUser(result->name, result->level);
    if (result->level <= required)
        return 1;
    showAccessDenied(result->name);
    return 0;
}

bool CUserLogin::Login()
{
    const auto result = RunPrompt();
    if (!result)
        return false;
    SetUser(result->name, result->level);
    return true;
}

std::optional<CUserLogin::LoginResult> CUserLogin::RunPrompt()
{
    LoginPrompt prompt;
    QString file;
    {
        std::lock_guard lock(m_mutex);
        prompt = m_prompt;
        file = m_userFile.isEmpty() ? CUserList::DefaultFile() : m_userFile;
    }
    if (prompt)
        return prompt();
    CLoginDlg dlg(QApplication::activeWindow(), file);
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    return LoginResult{dlg.GetName(), dlg.GetLevel()};
}

QString CUserLogin::ReadAutoLogin(const QString& productKey, QString* refused)
{
    RegValue value;
    QString why;
    const long rc = RegistryStore::queryTrustedValue(HKEY_LOCAL_MACHINE, productKey, QStringLiteral("AutoLogin"), value, &why);
    if (rc == ERROR_ACCESS_DENIED && refused)
        *refused = why;
    if (rc != ERROR_SUCCESS || !value.isStringType())
        return QString();
    return value.text();
}

QString CUserLogin::ApplyAutoLogin(const QString& productKey)
{
    QString refused;
    const QString name = ReadAutoLogin(productKey, &refused);
    if (!refused.isEmpty()) {
        // Whoever could write that file could log themselves in as administrator.
        const QString line = QStringLiteral("AutoLogin ignored: %1").arg(refused);
        qWarning("%s", qPrintable(line));
        GetLogSystem().LogText(CLogSystem::KindWarning, 0, line);
    }
    SetUser(name, 0);
    if (!name.isEmpty())
        GetLogSystem().LogText(CLogSystem::KindWarning, 0,
                               QStringLiteral("AutoLogin: user \"%1\" logged in as administrator without password").arg(name));
    return name;
}

void CUserLogin::SetUserFile(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_userFile = path;
}

QString CUserLogin::GetUserFile() const
{
    std::lock_guard lock(m_mutex);
    return m_userFile.isEmpty() ? CUserList::DefaultFile() : m_userFile;
}

void CUserLogin::SetLoginPrompt(LoginPrompt prompt)
{
    std::lock_guard lock(m_mutex);
    m_prompt = std::move(prompt);
}

bool CUserLogin::HasLoginPrompt() const
{
    std::lock_guard lock(m_mutex);
    return bool(m_prompt);
}

} // namespace nb

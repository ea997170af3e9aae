#pragma once
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace nb {

// Who is logged in: a name and a level (0 administrator, then 1 and 2; a lower number means
// more rights). The name is changed only on the user-interface thread (login command, login
// prompt, start-up), but GetUserName is read from worker threads too (alarm files, event store,
// short-term-storage protocol), so every field is kept under one lock.
//
// The application hands the name to the components that stamp it into their records:
//   alarms.SetUserNameSource([rights] { return rights->GetUserName(); });
//   CReportPrintView::SetUserNameSource([rights] { return rights->GetUserName(); });
// (the rights object lives from start-up to exit, longer than any of them).
//
// The prompts go through the message service and the login prompt below, so that tests can
// answer them; the default login prompt is the login dialog on the user file.
class CUserLogin {
public:
    struct LoginResult {
        QString name;
        int level = 0;
    };
    // Asks for a name and password; nullopt when the user cancelled.
    using LoginPrompt = std::function<std::optional<LoginResult>()>;

    CUserLogin();
    virtual ~CUserLogin();
    CUserLogin(const CUserLogin&) = delete;
    CUserLogin& operator=(const CUserLogin&) = delete;

    // Stores the name; a non-empty name also sets the logged-in flag and the level (an empty
    // name leaves the flag as it was).
    void SetUser(const QString& name, int level);
    // Clears the logged-in flag; the name stays stored but is no longer reported.
    void Logout();
    // The name while logged in, otherwise empty. Safe on any thread.
    QString GetUserName() const;
    bool IsLoggedIn() const;
    // The level of the logged-in user (meaningful while logged in).
    int GetLevel() const;

    // 1 when the function may run: required -1 always; logged in when the level is at most the
    // required one (else, with prompt, OnAccessDenied); not logged in only through
    // OnLoginRequired when prompt is set.
    int CheckLevel(int required, bool prompt);

    // Runs the login prompt and logs the user in on OK; false when cancelled.
    bool Login();

    // "AutoLogin" of the product key (HKEY_LOCAL_MACHINE\<productKey>), read from the fixed system
    // layer only (RegistryStore::trustedHiveFile), and only when the running user cannot change
    // that file (TrustRule), so that a user cannot log themselves in as administrator; empty when
    // not set or refused (the reason in *refused).
    static QString ReadAutoLogin(const QString& productKey, QString* refused = nullptr);
    // Logs the "AutoLogin" name in at level 0 without consulting the user file, and logs the fact;
    // an empty value logs nobody in, a refused one too, with a log line saying why. Answers the
    // name.
    QString ApplyAutoLogin(const QString& productKey);

    // The user file the login dialog checks against (default CUserList::DefaultFile()).
    void SetUserFile(const QString& path);
    QString GetUserFile() const;
    // Replaces the login dialog (tests); an empty prompt restores the dialog.
    void SetLoginPrompt(LoginPrompt prompt);
    // Whether a replaced login prompt, not the user file, decides who can log in.
    bool HasLoginPrompt() const;

protected:
    // Message box with string 1001 and the user's name; 0.
    virtual int OnAccessDenied(int required);
    // Question 1000, then the login prompt; 1 when the new user's level meets the required one.
    virtual int OnLoginRequired(int required);

private:
    std::optional<LoginResult> RunPrompt();

    mutable std::mutex m_mutex;
    bool m_loggedIn = false;
    QString m_userName;
    int m_level = 0;
    QString m_userFile;
    LoginPrompt m_prompt;
};

} // namespace nb

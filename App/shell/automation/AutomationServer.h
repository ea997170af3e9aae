#pragma once
#include <QObject>
#include <QString>

#include <array>

namespace nb {

// The program's automation identity, kept so that installations and clients that name it keep
// their names: the AppID, the type library, the document class and the five object classes with
// their ProgIDs. There is no COM on this platform: started with the Embedding or Automation
// switch the program offers no class objects, so no client can hold it; it opens no window and
// no plant and ends as soon as its message loop runs with no lock held.
class CAutomationServer : public QObject {
    Q_OBJECT
public:
    struct ClassEntry {
        const char* name;
        unsigned scriptId;
        const char* classId;
        const char* progId;
        const char* versionedProgId;
        const char* description;
    };
    static constexpr const char* kAppId = "{5030E4B6-B6FF-11D2-AA6E-0000E8DF6FE2}";
    static constexpr const char* kAppName = "Main";
    static constexpr unsigned kAppScriptId = 102;
    static constexpr const char* kTypeLibraryId = "{5030E484-B6FF-11D2-AA6E-0000E8DF6FE2}";
    static constexpr const char* kDocumentClassId = "{5030E483-B6FF-11D2-AA6E-0000E8DF6FE2}";
    static constexpr const char* kDocumentProgId = "Vexor.Document";
    static constexpr const char* kDocumentName = "Vexor Document";
    // In the order of the object map.
    static const std::array<ClassEntry, 5>& Classes();

    // The application's lock count: the document holds one while it lives, every client object
    // one more. Released to 0 in automation mode, the program ends (lockCountZero).
    void Lock();
    void Unlock();
    int GetLockCount() const { return m_locks; }

signals:
    void lockCountZero();

private:
    int m_locks = 0;
};

} // namespace nb

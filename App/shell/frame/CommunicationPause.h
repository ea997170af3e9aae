#pragma once
#include <functional>
#include <mutex>

namespace nb {

// The frame's communication pause for external tools that need the port: the first pause
// remembers whether a connection existed and disconnects it; only the end of the last pause
// connects again, and only when the first found a connection. The counter and the
// was-connected flag are kept under one lock, which is also held while connecting or
// disconnecting, so pauses may come from any thread. Once the window goes (End), a pause that
// ends connects nothing: the plant may be closed already.
class CCommunicationPause {
public:
    struct Connection {
        std::function<int()> isConnected; // 0 not connected
        std::function<int()> connect;
        std::function<int()> disconnect;
    };

    explicit CCommunicationPause(Connection connection);

    // pause true: one more pause; false: one pause less (nothing when none is active).
    void Pause(bool pause);
    // The connection's owner is going: no pause connects again from now on.
    void End();
    bool IsPaused() const;
    int GetCount() const;

private:
    Connection m_connection;
    mutable std::recursive_mutex m_lock;
    int m_count = 0;
    bool m_wasConnected = false;
    bool m_ended = false;
};

} // namespace nb

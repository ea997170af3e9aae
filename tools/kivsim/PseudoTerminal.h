#pragma once
#include <QByteArrayView>
#include <QString>

namespace nb::sim {

// A pseudo-terminal pair for a simulated device: the simulator keeps the master side, a port
// opens the slave side by its path. By default the simulator holds the slave open too, so the
// master never sees a hang-up while the port is closed and opened again; a simulator that wants
// to see the port close (a modem hangs up when DTR drops) lets go of it.
class PseudoTerminal {
public:
    enum class Slave { Hold, Release };

    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // A new pair, the slave in raw mode; false with the system's text in error(). With
    // Slave::Release the master reports a hang-up (POLLHUP) whenever no port has the slave open.
    bool open(Slave slave = Slave::Hold);
    void close();
    bool isOpen() const { return m_master >= 0; }

    // Non-blocking.
    int masterHandle() const { return m_master; }

    // Writes every byte to a non-blocking descriptor, waiting up to a second at a time for
    // room; gives up on an error, when no room comes, or once stopFd (when given) is readable.
    // False when not every byte went out.
    static bool writeAll(int fd, QByteArrayView bytes, int stopFd = -1);
    QString slavePath() const { return m_slavePath; }
    QString error() const { return m_error; }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_error;
};

} // namespace nb::sim

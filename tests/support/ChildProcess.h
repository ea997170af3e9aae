#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nb::test {

// Runs a program to its end and answers its exit code, or -1 when it could not run or did not
// exit normally. Uses plain fork and exec rather than QProcess: QProcess starts its child with a
// raw clone that ThreadSanitizer does not see, which corrupts the sanitizer's view of the parent's
// threads and makes it report races that do not exist. The child's output goes to /dev/null.
inline int RunChildProcess(const QString& program, const QStringList& arguments)
{
    std::vector<std::string> args;
    args.push_back(QFile::encodeName(program).toStdString());
    for (const QString& a : arguments)
        args.push_back(QFile::encodeName(a).toStdString());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, STDIN_FILENO);
            ::dup2(devnull, STDOUT_FILENO);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace nb::test

namespace nb::test {

// A program running beside the test until the object goes: started with fork and exec (see
// RunChildProcess), its standard output readable line by line, its standard input kept open so
// that a program told to end at the end of its input does so when the object closes it. The
// destructor closes the input, waits for the program and, should it not end, kills it.
class BackgroundProcess {
public:
    BackgroundProcess(const QString& program, const QStringList& arguments)
    {
        int in[2] = {-1, -1};
        int out[2] = {-1, -1};
        if (::pipe(in) != 0 || ::pipe(out) != 0) {
            closeAll(in, out);
            return;
        }
        std::vector<std::string> args;
        args.push_back(QFile::encodeName(program).toStdString());
        for (const QString& a : arguments)
            args.push_back(QFile::encodeName(a).toStdString());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        m_pid = ::fork();
        if (m_pid < 0) {
            closeAll(in, out);
            return;
        }
        if (m_pid == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(in[0]);
            ::close(in[1]);
            ::close(out[0]);
            ::close(out[1]);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_input = in[1];
        m_output = out[0];
    }
    ~BackgroundProcess() { finish(); }
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    bool started() const { return m_pid > 0; }

    // One line of the program's output without its line break; empty at the end of the output.
    QByteArray readLine()
    {
        QByteArray line;
        char c = 0;
        while (m_output >= 0) {
            const ssize_t n = ::read(m_output, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || c == '\n')
                break;
            line.append(c);
        }
        return line;
    }

    // Closes the input and waits for the program; its exit code, -1 when it had to be killed
    // or did not exit normally.
    int finish()
    {
        if (m_input >= 0) {
            ::close(m_input);
            m_input = -1;
        }
        if (m_pid <= 0)
            return m_exitCode;
        int status = 0;
        // Generous: the program ends at once when its input closes.
        for (int i = 0; i < 3000; ++i) {
            const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid) {
                m_pid = 0;
                m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (r < 0 && errno != EINTR)
                break;
            ::usleep(10000);
        }
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            m_pid = 0;
            m_exitCode = -1;
        }
        if (m_output >= 0) {
            ::close(m_output);
            m_output = -1;
        }
        return m_exitCode;
    }

private:
    static void closeAll(int* in, int* out)
    {
        for (int fd : {in[0], in[1], out[0], out[1]}) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    int m_exitCode = -1;
};

} // namespace nb::test

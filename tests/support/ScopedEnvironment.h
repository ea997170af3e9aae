#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

#include <optional>

namespace nb::test {

// Sets an environment variable for the scope; an assertion that leaves the test early still puts
// it back, and a variable that was unset is unset again (not set empty).
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* name, const QByteArray& value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        qputenv(name, value);
    }
    ScopedEnvironmentVariable(const char* name, const QString& value)
        : ScopedEnvironmentVariable(name, value.toLocal8Bit())
    {
    }
    ScopedEnvironmentVariable(const char* name, const char* value) : ScopedEnvironmentVariable(name, QByteArray(value)) {}
    // Unsets the variable for the scope.
    explicit ScopedEnvironmentVariable(const char* name) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        qunsetenv(name);
    }
    ~ScopedEnvironmentVariable()
    {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_old;
};

// Makes a folder the working folder for the scope. changed() says whether it became one.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const QString& path) : m_old(QDir::currentPath()), m_changed(QDir::setCurrent(path)) {}
    ~ScopedCurrentFolder()
    {
        if (m_changed)
            QDir::setCurrent(m_old);
    }
    bool changed() const { return m_changed; }
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    const QString m_old;
    const bool m_changed;
};

} // namespace nb::test

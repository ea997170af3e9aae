#pragma once

namespace nb {

// The settings the request loop of CProtocol reads. A driver's settings object implements it and
// publishes itself for its module with SetCurrent while a protocol object is prepared (AfterNew
// to BeforeDelete). Each module carries its own copy of this code, so the pointer is per module.
class ProtocolSettings {
public:
    static constexpr int kDefaultRetryCount = 10;
    static constexpr int kDefaultTimeoutStatusNoResponse = 30;
    static constexpr int kDefaultRcNoAnswer = 0;
    static constexpr int kDefaultRcNoAnswerWait = 50;
    static constexpr int kDefaultProtocolVariant = 0;

    virtual ~ProtocolSettings() = default;

    // Each request is tried retry count + 1 times.
    virtual int GetRetryCount() const = 0;
    // Seconds without an answer after which a connection counts as not answering.
    virtual int GetTimeoutStatusNoResponse() const = 0;
    // Remote-control writes (mode 1) are sent without waiting for an answer when set.
    virtual int GetRcNoAnswer() const = 0;
    // Milliseconds to pause after such a write; only the low 16 bits are used.
    virtual int GetRcNoAnswerWait() const = 0;
    // The gateway drivers' extended request lines; 0 elsewhere.
    virtual int GetProtocolVariant() const = 0;

    // The module's settings, or null when none is published. A protocol object publishes its
    // own with SetCurrent and withdraws them only while they are still the published ones.
    static ProtocolSettings* GetCurrent();
    static void SetCurrent(ProtocolSettings* settings);

    // The values the request loop uses: the published settings', else the defaults (objects made
    // only to ask for their description have no settings).
    static int RetryCount();
    static int TimeoutStatusNoResponse();
    static int RcNoAnswer();
    static int RcNoAnswerWait();
    static int ProtocolVariant();

protected:
    ProtocolSettings() = default;
    ProtocolSettings(const ProtocolSettings&) = default;
    ProtocolSettings& operator=(const ProtocolSettings&) = default;
};

// Publishes settings (nullptr: none) for the lifetime of the object; then the settings published
// before come back, unless others were published meanwhile.
class ScopedProtocolSettings {
public:
    explicit ScopedProtocolSettings(ProtocolSettings* settings)
        : m_previous(ProtocolSettings::GetCurrent()), m_settings(settings)
    {
        ProtocolSettings::SetCurrent(settings);
    }
    ~ScopedProtocolSettings()
    {
        if (ProtocolSettings::GetCurrent() == m_settings)
            ProtocolSettings::SetCurrent(m_previous);
    }
    ScopedProtocolSettings(const ScopedProtocolSettings&) = delete;
    ScopedProtocolSettings& operator=(const ScopedProtocolSettings&) = delete;

private:
    ProtocolSettings* m_previous;
    ProtocolSettings* m_settings;
};

} // namespace nb

#pragma once
#include <QFile>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace nb {

// A deliverable's diagnostic log: lines with a tick count, a level and a kind word, in one or
// more files named after the deliverable, created anew at every start. Entries above the
// configured level (-1: off) cost nothing. Each deliverable has one (GetLogSystem()).
class CLogSystem {
public:
    enum Kind : int { KindPlain = 0, KindWarning = 1, KindSeriousError = 2, KindFatalError = 3 };

    CLogSystem();
    virtual ~CLogSystem();
    CLogSystem(const CLogSystem&) = delete;
    CLogSystem& operator=(const CLogSystem&) = delete;

    // Creates the files folder/name.log (one file) or folder/name_<i>.log. Level -1 opens none
    // and succeeds. A file that cannot be created: a box says so, false, nothing is logged.
    bool Init(const QString& folder, const QString& name, const QString& title, int level, bool flush,
              unsigned maxFileSize, int numLevels, int numFiles);

    virtual bool IsEnabled(int level) const;

    // The format is the caller's own text (never one read from elsewhere); the result may be up
    // to the format's length plus 1024 characters.
    void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogWarning(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogSeriousError(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogFatalError(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // "File: <file> Line <line> - " followed by the formatted text.
    void LogSourceLine(int kind, int level, const char* format, const char* sourceFile, unsigned line, ...)
        __attribute__((format(printf, 4, 7)));
    // A text as it stands (no format), when the level is enabled.
    void LogText(int kind, int level, const QString& text);
    // Writes the entry line to the level's file.
    void WriteLine(int kind, int level, const QString& text);

    // Whether the start line goes into the files: the main program writes it, driver libraries
    // do not. Decided by where this copy of the code lives; settable before Init.
    void SetMainProgram(bool mainProgram) { m_mainProgram = mainProgram; }
    bool IsInitialised() const { return m_initialised.load(); }
    int GetLevel() const { return m_level.load(); }
    int GetFileCount() const;
    // The path of file i (empty when it is not open).
    QString GetFilePath(int index) const;
    // The file index that entries of this level go to.
    int FileOfLevel(int level) const;

    static QString KindWord(int kind);

private:
    struct LogFile {
        QFile file; // open on the descriptor the writer kept, which leaves QFile without a name
        QString path;
        std::mutex busy;
    };
    void closeFiles();
    void write(int kind, int level, const char* format, va_list args, size_t extra, const QString& prefix);

    mutable std::shared_mutex m_setup;
    std::atomic<bool> m_initialised{false};
    std::atomic<int> m_level{-1};
    bool m_flush = true;
    bool m_mainProgram = false;
    int m_numLevels = 0;
    unsigned m_maxFileSize = 0;
    QString m_name;
    QString m_title;
    QString m_folder;
    std::vector<std::unique_ptr<LogFile>> m_files;
    std::vector<unsigned> m_levelMap;
};

// This deliverable's log.
CLogSystem& GetLogSystem();

} // namespace nb

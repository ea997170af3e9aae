#pragma once
#include <QString>

#include <mutex>
#include <optional>

namespace nb {

// The error text file ("main.err"): lines "<code>, <text>", ';' and '#' lines skipped. It is
// looked for beside the program, else one folder higher; the path is settled at the first
// lookup and kept for the life of the process. Each deliverable has its own (module()).
class ErrorFile {
public:
    static constexpr int kMaxNameLength = 259;

    // programFile: the executable's path; empty means this process's executable.
    explicit ErrorFile(QString programFile = QString());

    static ErrorFile& module();

    // Replaces the file name (cut to 259 characters); no effect once the path is settled.
    void setFileName(const QString& name);
    QString fileName() const;
    // The path (settled by this call when it is not yet).
    QString path();
    bool pathSettled() const;

    // The text for the code; empty when the file, the line or the text is missing.
    QString text(int code);

    // The text of one line of such a file for the code, or nullopt when the line is not it.
    static std::optional<QString> textOfLine(const QString& line, int code);

private:
    QString settle();

    mutable std::mutex m_mutex;
    QString m_programFile;
    QString m_name = QStringLiteral("main.err");
    QString m_path;
    bool m_settled = false;
};

} // namespace nb

#pragma once
#include <QString>
#include <QStringList>

namespace nb {

// The program's command line as the class library reads it: flags start with '/' or '-'
// (compared without regard to case; a '/' word with a further '/' is a path), the first other
// argument is the file to open.
// "Embedding", "Automation": started as an automation server; "nologo": no splash;
// "p" and "pt" print a file (not offered here: taken as opening it).
class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FileNothing };

    void Parse(const QStringList& arguments);

    ShellCommand m_shellCommand = FileNew;
    QString m_fileName;
    bool m_showSplash = true;
    bool m_runEmbedded = false;
    bool m_runAutomation = false;
};

} // namespace nb

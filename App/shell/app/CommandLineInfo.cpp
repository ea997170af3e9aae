#include "app/CommandLineInfo.h"

namespace nb {

void CCommandLineInfo::Parse(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        // A path starts with '/' here: a flag is a single word after its '/' or '-'.
        const bool flagLike = argument.size() > 1 && (argument.startsWith(u'-')
                                                      || (argument.startsWith(u'/') && argument.indexOf(u'/', 1) < 0));
        if (flagLike) {
            const QString flag = argument.mid(1);
            if (flag.compare(QLatin1String("Embedding"), Qt::CaseInsensitive) == 0) {
                m_runEmbedded = true;
                m_showSplash = false;
            } else if (flag.compare(QLatin1String("Automation"), Qt::CaseInsensitive) == 0) {
                m_runAutomation = true;
                m_showSplash = false;
            } else if (flag.compare(QLatin1String("nologo"), Qt::CaseInsensitive) == 0) {
                m_showSplash = false;
            }
            // Other flags (printing, DDE) have no meaning here and are passed over.
            continue;
        }
        if (m_fileName.isEmpty()) {
            m_fileName = argument;
            m_shellCommand = FileOpen;
        }
    }
    if (m_runEmbedded || m_runAutomation)
        m_shellCommand = FileNothing;
}

} // namespace nb

/*
 * Turns reader exceptions into load messages: the file and line become further arguments, the
 * readers' string table is chosen, and the text becomes one error entry, with a single notice once
 * the message limit is reached. IsInPlantFolder and ShortQuote decide how much of a line
 * ReportLineError may quote.
 */
#include "readers/LoadError.h"

#include "NBException.h"
#include "readers/LoadLimits.h"
#include "readers/MessageList.h"

#include <QFileInfo>

#include <optional>

namespace nb {

void ReportLoadError(CNBException& e, CMessageList* messages, const QString& file, int line)
{
    e.AddArgument(file);
    if (line >= 0)
        e.AddNumber(line);
    ReportLoadError(e, messages);
}

void ReportLoadError(CNBException& e, CMessageList* messages)
{
    constexpr int errorStringBase = 3000;
    constexpr int errorStringOffset = -100;
    if (!messages)
        return;
    // Past the limit one notice stands for the rest, and the rest costs no formatting.
    const int limit = LoadLimits::Current().messages;
    // The notice was added when the count equalled the limit, so with 10000 the list stops at
    // 10001 entries and later calls add nothing.
    if (messages->GetCount() > limit)
        return;
    if (messages->GetCount() == limit) {
        CNBException notice(loadTooManyMessages, limit);
        notice.SetStringTable(errorStringBase, errorStringOffset);
        messages->AddEntry(CMessageList::typeError, 0, notice.GetMessageText());
        return;
    }
    e.SetStringTable(errorStringBase, errorStringOffset);
    messages->AddEntry(CMessageList::typeError, 0, e.GetMessageText());
}

bool IsInPlantFolder(const QString& file, const QString& plantFile)
{
    const QString real = QFileInfo(file).canonicalFilePath();
    const QString folder = QFileInfo(QFileInfo(plantFile).absolutePath()).canonicalFilePath();
    // A path that does not exist canonicalizes to empty, so such a file counts as outside the
    // folder.
    if (real.isEmpty() || folder.isEmpty())
        return false;
    // The trailing slash keeps a sibling folder such as /plants2 from passing as inside /plants.
    return real.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

QString ShortQuote(const QString& text)
{
    constexpr qsizetype maxLead = 16;
    qsizetype n = 0;
    while (n < text.size() && n < maxLead) {
        const QChar c = text.at(n);
        if (!c.isLetterOrNumber() && c != u'_' && c != u';' && c != u'%' && c != u'#')
            break;
        ++n;
    }
    // Example: "%IFBIT 3,H'FF" stops at the blank and gives "%IFBIT..."; an empty text comes back
    // empty.
    return n == text.size() ? text : text.left(n) + QStringLiteral("...");
}

void ReportLineError(const CNBException& e, CMessageList* messages, const QString& file, int line, bool quoteWhole)
{
    CNBException report = e;
    if (!quoteWhole) {
        std::optional<QString> texts[4];
        for (int place = 1; place <= 4; ++place) {
            if (e.IsArgumentFilled(place))
                texts[place - 1] = ShortQuote(e.GetArgument(place));
        }
        report = CNBException(e.GetCode(), texts[0], texts[1], texts[2], texts[3]);
    }
    ReportLoadError(report, messages, file, line);
}

} // namespace nb

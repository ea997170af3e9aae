#pragma once
#include <QString>

class QWidget;

namespace nb {

class CMessageList;

// The load-message list in the modal "Protokoll" dialog: flags 0x02 "&Ja"/"&Nein" instead of
// "Schließen", 0x04 "&Info...", 0x20 "&Speichern..." (the list written as text to the chosen
// file); a title replaces the caption. Answers IDOK, IDCANCEL, IDYES or IDNO.
int ShowDialog(const CMessageList& messages, int flags, const QString& title, QWidget* parent = nullptr);

} // namespace nb

#pragma once
#include <QString>

class QObject;

namespace nb {

// What the user is told when a help file cannot be shown: string 61703 ("Die Hilfe konnte nicht
// aufgerufen werden."), then the file as it was looked for and why. error is an errno value of
// the file or a HelpService::Failure; an empty file is one the language has none of.
QString HelpFailureText(const QString& helpFile, int error);

// Shows the topic contextId of helpFile through the help service; when it cannot be shown, tells
// the user why (HelpFailureText) and answers false.
bool ShowHelpOrSayWhy(QObject* owner, const QString& helpFile, unsigned contextId);

} // namespace nb

#pragma once
#include "HelpService.h"

namespace nb {

// Help as a document opened with the desktop's handler; the context id becomes the URL's anchor
// ("#<id>" in decimal), so an HTML help file can place its topics.
class QtHelpService : public HelpService {
public:
    bool showContext(QObject* owner, const QString& helpFile, unsigned contextId, int* error = nullptr) override;
    static QUrl helpUrl(const QString& helpFile, unsigned contextId);
};

} // namespace nb

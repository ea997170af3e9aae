#pragma once
#include <QValidator>

namespace nb {

// Accepts only what the user file can store: Windows-1252 characters other than zero. The
// length limit is the line edit's.
class CUserFieldValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

} // namespace nb

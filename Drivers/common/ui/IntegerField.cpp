#include "IntegerField.h"

#include "DataExchange.h"
#include "DriverModule.h"
#include "MessageService.h"
#include "Numbers.h"
#include "ResourceSource.h"
#include "SafeFormat.h"

#include <QLineEdit>

#include <limits>

namespace nb {

QString IntegerField::NotAnIntegerText()
{
    return LoadResString(CDataExchange::IDS_PARSE_INT);
}

QString IntegerField::OutOfRangeText(int minimum, int maximum)
{
    return FormatResString(CDataExchange::IDS_PARSE_INT_RANGE, {QString::number(minimum), QString::number(maximum)});
}

std::optional<int> IntegerField::Take(QLineEdit* edit, int minimum, int maximum)
{
    if (!edit)
        return std::nullopt;
    auto refuse = [edit](const QString& message) -> std::optional<int> {
        MessageService::instance().messageBox(message, CDriverModule::ModuleTitle(), MB_OK | MB_ICONEXCLAMATION);
        edit->setFocus();
        edit->selectAll();
        return std::nullopt;
    };
    const std::optional<int64_t> value = Numbers::parseInt(edit->text());
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return refuse(NotAnIntegerText());
    if (*value < minimum || *value > maximum)
        return refuse(OutOfRangeText(minimum, maximum));
    return static_cast<int>(*value);
}

void IntegerField::Set(QLineEdit* edit, int value)
{
    if (edit)
        edit->setText(QString::number(value));
}

} // namespace nb

#pragma once
#include "HelpService.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "TableResourceProvider.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <memory>
#include <optional>

namespace nb::test {

// Texts of a language library in force for one test.
class LanguageTexts {
public:
    LanguageTexts() : m_provider(std::make_shared<TableResourceProvider>()) {}
    LanguageTexts(const LanguageTexts&) = delete;
    LanguageTexts& operator=(const LanguageTexts&) = delete;

    LanguageTexts& string(unsigned id, const QString& text)
    {
        m_provider->table().setString(id, text);
        return *this;
    }
    LanguageTexts& dialog(unsigned dialogId, unsigned controlId, const QString& text)
    {
        m_provider->table().setDialogText(dialogId, controlId, text);
        return *this;
    }
    void install() { m_inForce.emplace(m_provider); }

private:
    std::shared_ptr<TableResourceProvider> m_provider;
    std::optional<ScopedLanguageProvider> m_inForce;
};

// The three kinds of text control the selection rules meet, each with a value, in parent.
struct TextControls {
    QLineEdit* edit;
    QSpinBox* spin;
    QComboBox* combo;

    explicit TextControls(QWidget* parent)
        : edit(new QLineEdit(QStringLiteral("0120"), parent)),
          spin(new QSpinBox(parent)),
          combo(new QComboBox(parent))
    {
        spin->setRange(0, 1000);
        spin->setValue(500);
        combo->setEditable(true);
        combo->addItem(QStringLiteral("002.5"));
    }
};

} // namespace nb::test

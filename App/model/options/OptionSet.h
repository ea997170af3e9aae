#pragma once
#include "FileWriteResult.h"
#include "Object.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace nb {

class CBasePlant;
class CConfig;
class CMessageList;
class COptionDef;
class CValueList;

// The plant's option words Opt1..Opt32 ([Options] of the plant file) and the option
// definitions of its option file, whose words are read from the devices on request.
class COptionSet : public CObject {
public:
    static constexpr int optionCount = 32;

    explicit COptionSet(CBasePlant* plant);
    ~COptionSet() override;

    // [Options] Opt1..Opt32 of the open plant file (default 0); Opt1 then holds the number of
    // the user-interface language.
    virtual void ReadFromConfig();
    // Writes Opt1..Opt32 in order and stops at the first word that cannot be written, answering
    // its reason; ENOENT when no settings are in force.
    virtual FileWriteResult WriteToConfig() const;
    // Reads the device-defined options: readValues gets the values to read and answers true
    // when the read ended with OK; then every definition sets its word. With false nothing
    // changes. Answers whether the words were set.
    virtual bool Refresh(const std::function<bool(CValueList&)>& readValues);

    // words[n] for n in 1..32, 0 otherwise.
    uint16_t GetOption(int n) const;
    void SetOption(int n, uint16_t value);
    // All bits of mask set in option n. Throws CNBException -104 for n outside 1..32.
    bool TestBits(int n, uint16_t mask) const;
    // Option n equals value. Throws CNBException -104 for n outside 1..32.
    bool TestValue(int n, uint16_t value) const;

    // Reads the option file; every bad line becomes one error (type 4) in messages and is
    // skipped. -1 when the file cannot be opened (a beep and message 200) or is not one the
    // readers take (its load message in messages), else 0. Given the plant file, a message about
    // a file outside its folder quotes only a line's first word.
    int ReadOptionFile(const QString& path, CMessageList* messages, const QString& plantFile = QString());
    // Parses one trimmed line of the option file: false when it is none of the lines an option
    // file holds (error -115 for the caller); throws CNBException when a line of its kind is
    // not usable.
    bool ParseLine(const QString& line);

    int GetDefinitionCount() const { return static_cast<int>(m_definitions.size()); }
    const COptionDef* GetDefinition(int index) const { return m_definitions.at(static_cast<size_t>(index)).get(); }
    CBasePlant* GetPlant() const { return m_plant; }

private:
    static void CheckNumber(int n);

    std::array<uint16_t, optionCount + 1> m_words{};
    std::vector<std::unique_ptr<COptionDef>> m_definitions;
    CBasePlant* m_plant;
};

} // namespace nb

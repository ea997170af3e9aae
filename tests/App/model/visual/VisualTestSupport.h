/*
 * Shared helpers for the visual value tests. VisualTool owns a tool over plant settings and builds
 * values from definition lines on it. The free functions read a value's text and append
 * floating-point fields to hand-made archives.
 */
#pragma once
#include "tree/BaseTool.h"
#include "values/BaseValue.h"
#include "values/DefinitionDefaults.h"
#include "visual/VisualFactory.h"
#include "FormatedString.h"
#include "ModelTestSupport.h"

#include <QString>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>

namespace nb::test {

// A tool on the small word image of PlantSettings: 64 words, status block 40..47.
class VisualTool {
public:
    // Builds the settings from the given plant text; the default constructor leaves them as
    // PlantSettings builds them.
    explicit VisualTool(const QByteArray& plant) : settings(plant) {}
    VisualTool() = default;

    void setWord(int index, uint16_t word)
    {
        // Writes go through the tool lock, so a test can change words while other threads format
        // values.
        SingleLock lock(tool.GetLock());
        tool.SetWord(index, word);
    }
    void setWords(std::initializer_list<std::pair<int, uint16_t>> words)
    {
        for (const auto& [index, word] : words)
            setWord(index, word);
    }
    // The value a visualization line of the type defines for object number n.
    std::unique_ptr<CBaseValue> make(int type, int number, const char* rest, CTextFileReader* reader = nullptr)
    {
        QString text = QString::fromUtf8(rest);
        DefinitionDefaults defaults;
        // A refused line throws CNBException here, as the error tests expect.
        return CreateVisualValue(type, &tool, number, text, reader, &defaults);
    }
    template <typename T>
    std::unique_ptr<T> makeAs(int type, int number, const char* rest)
    {
        auto value = make(type, number, rest);
        auto* typed = dynamic_cast<T*>(value.get());
        // A wrong class records a test failure and yields nullptr; the made value is then freed by
        // its unique_ptr.
        EXPECT_NE(typed, nullptr);
        if (!typed)
            return nullptr;
        // Ownership moves to the typed pointer only after the cast succeeded, so the object is
        // never owned twice.
        value.release();
        return std::unique_ptr<T>(typed);
    }

    // Declared before tool, so the settings are built first and destroyed last.
    PlantSettings settings;
    CBaseTool tool{nullptr};
};

inline QString textOf(const CBaseValue& value, int withUnit = 0)
{
    CFormatedString out;
    value.GetText(out, withUnit);
    return out.GetText();
}

// Little-endian fields of hand-made archives beyond those of Bytes.
inline Bytes& f32(Bytes& bytes, float v)
{
    char raw[4];
    // Copies the value's bytes in the order they are held in memory.
    std::memcpy(raw, &v, 4);
    bytes.data.append(raw, 4);
    return bytes;
}
inline Bytes& f64(Bytes& bytes, double v)
{
    char raw[8];
    std::memcpy(raw, &v, 8);
    bytes.data.append(raw, 8);
    return bytes;
}

} // namespace nb::test

#pragma once
#include "values/BaseValueArray.h"

#include "FormatedString.h"

#include <array>

namespace nb {

class CBaseValueTextList;

// One logic function of a device: seven words that describe three inputs, two gates and a
// pick-up and a drop-out time. Input modes: 0 negated signal, 1 direct signal, 2 constant 1,
// 3 constant 0. Gate types: 0 AND, 1 NAND, 2 OR, 3 NOR, 4 exclusive OR, 5 equivalence.
//
// Block words (the value's words, in the order shown; the device holds them at id + i, or at
// id + count - 1 - i when the word order is reversed):
//   0 first time, 1 second time (raw, shown through the time picture),
//   2 gate 1 type (bits 0-3), input 1 mode (4-7), gate 2 type (8-11), input 2 mode (12-15),
//   3 input 3 mode (bits 4-7; the other bits belong to the device),
//   4, 5, 6 the selected signal of inputs 1, 2, 3: an index into the input's text list.
// The signals of each input are named by a text-list value (letter "#") of the same device.
class CBaseValueLogicMgr : public CBaseValueArray {
    NB_DECLARE_SERIAL(CBaseValueLogicMgr)
public:
    static constexpr int definitionCodeLogicMgr = 19;
    static constexpr uint16_t blockWords = 7;
    static constexpr int inputCount = 3;
    static constexpr int gateCount = 2;
    static constexpr int inputModeCount = 4;
    static constexpr int gateTypeCount = 6;
    // The word-order flag of a block stored in reversed order on the device.
    static constexpr int reversedWordOrder = 2;

    enum InputMode { NegatedSignal = 0, DirectSignal = 1, ConstantOne = 2, ConstantZero = 3 };
    enum Label { FirstTimeLabel = 0, SecondTimeLabel = 1, TimePicture = 2, TimeUnit = 3 };

    // The block covers id .. id + 6 (inside the word image, else -125).
    CBaseValueLogicMgr(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValueLogicMgr();
    ~CBaseValueLogicMgr() override;

    // The block part, the four texts as objects, then the three text-list ids and the word
    // order as DWORDs.
    void Serialize(CArchive& ar) override;
    const CFormatedString& GetTextObject() const override;
    // Name, four quoted texts (first and second time label, time picture, time unit), then the
    // word order (only its bit 2 counts) and the text-list ids of inputs 1, 2 and 3.
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // "(" input 1, gate 1, input 2 ")" gate 2, input 3; the placeholder unless readable and read.
    void GetText(CFormatedString& out, int withUnit) const override;
    int Edit() override;
    // Word by word (test mode reads nothing); the first error ends the read.
    int ReadValue(CDeviceAccess* manager) override;
    // Word by word, only once the block was read or set; the first error ends the write.
    int WriteValue(CDeviceAccess* manager, CBaseTool* target) override;
    // word[index] := value OR (word[index] AND NOT mask), under the tool lock. An index outside
    // the block changes nothing.
    virtual void SetWord(uint16_t value, int index, uint16_t mask);

    // A word of the block; 0 outside it.
    uint16_t GetBlockWord(int index) const;

    // input 0..2, gate 0..1.
    int GetInputMode(int input) const;
    void SetInputMode(int input, int mode);
    int GetGateType(int gate) const;
    void SetGateType(int gate, int type);
    // The word that holds the selected signal of the input, and that signal.
    int SignalWordIndex(int input) const;
    uint16_t GetSignalIndex(int input) const;
    void SetSignalIndex(int input, uint16_t index);
    // The text list of the input's signals in the owner; nullptr when the device has none.
    const CBaseValueTextList* GetInputList(int input) const;
    // The name of the input's selected signal; empty without a text list.
    QString GetSignalName(int input) const;

    // which 0: the first time (word 0), 1: the second (word 1), shown through the time picture.
    CFormatedString GetTimeText(int which) const;
    // The text read against the time picture; up to 0 gives 0, 65535 and more give 65535.
    void SetTimeFromText(int which, const QString& text);
    // A time text as it would be shown once taken (read and formatted again).
    QString NormalizeTimeText(const QString& text) const;
    static uint16_t ClampTime(double number);

    const CFormatedString& GetLabel(Label which) const { return m_texts[size_t(which)]; }
    void SetLabel(Label which, const CFormatedString& text) { m_texts[size_t(which)].Copy(text); }
    int GetWordOrder() const { return m_wordOrder; }
    void SetWordOrder(int order) { m_wordOrder = order; }
    bool IsReversed() const { return (m_wordOrder & reversedWordOrder) != 0; }
    int GetTextListId(int input) const { return m_textListIds.at(size_t(input)); }
    void SetTextListId(int input, int id) { m_textListIds.at(size_t(input)) = id; }

    // The texts of an input of the mode and of a gate of the type (operators from the string
    // table); "???" for a mode or type that has no symbol.
    static QString InputText(int mode, const QString& signalName);
    static QString GateText(int type);

private:
    // The device id of the value's word index.
    int DeviceId(int index) const;

    std::array<CFormatedString, 4> m_texts;
    int32_t m_wordOrder = 0;
    std::array<int32_t, inputCount> m_textListIds{};
};

} // namespace nb

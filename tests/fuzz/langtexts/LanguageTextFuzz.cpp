// Language-text files: any bytes read as a file's lines. Every entry holds exactly 16 bytes,
// no line end, and a number of -1 or 0 and more; no entry comes from nothing, and a file read
// from disk gives the same entries as its bytes.
#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "langtexts/LanguageTextList.h"
#include "tree/ChoiceList.h"

using namespace nb;

namespace {

class CountingList : public CChoiceList {
public:
    void ResetContent() override { count = 0; }
    int AddString(const QString& text, intptr_t) override
    {
        NB_FUZZ_CHECK(text.size() >= 4 + 1 + 2);
        return count++;
    }
    int GetCount() const override { return count; }
    void SetCurSel(int) override {}
    int count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initOnce();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CLanguageTextList list;
    list.LoadBytes(bytes);
    NB_FUZZ_CHECK(list.GetCount() <= bytes.count('\n') + 1);
    for (const CLanguageText& entry : list.Entries()) {
        NB_FUZZ_CHECK(entry.text.size() == CLanguageText::kTextLength);
        NB_FUZZ_CHECK(!entry.text.contains('\n'));
        NB_FUZZ_CHECK(entry.number >= -1);
        NB_FUZZ_CHECK(entry.number <= 9999);
    }
    CountingList lines;
    list.FillListBox(lines);
    NB_FUZZ_CHECK(lines.count == list.GetCount());

    const QString path = fuzz::writeTempFile(QStringLiteral("texts.lng"), bytes);
    if (!path.isEmpty()) {
        CLanguageTextList fromFile;
        NB_FUZZ_CHECK(fromFile.LoadFile(path));
        NB_FUZZ_CHECK(fromFile.GetCount() == list.GetCount());
        for (int i = 0; i < list.GetCount(); ++i) {
            NB_FUZZ_CHECK(fromFile.GetAt(i).number == list.GetAt(i).number);
            NB_FUZZ_CHECK(fromFile.GetAt(i).text == list.GetAt(i).text);
        }
    }
    return 0;
}

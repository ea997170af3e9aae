// Formatted text: the tag parser over any line ("<b>", "<color=ff>", "<font size=12>", ...),
// and the stored form of a formatted text read from an archive. Whatever results is cut,
// trimmed and stored, and must read back the same.
#include "Archive.h"
#include "Exception.h"
#include "FormatedString.h"
#include "FuzzCheck.h"
#include "FuzzSupport.h"
#include "TextFormat.h"

#include <QBuffer>

#include <memory>

using namespace nb;

namespace {

QByteArray stored(const CFormatedString& text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar.WriteObject(&text);
    ar.Close();
    return bytes;
}

// Takes the bytes by value because the QBuffer reads through a non-const pointer to them; the
// caller owns the returned object.
std::unique_ptr<CFormatedString> loaded(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    std::unique_ptr<CFormatedString> text(ar.ReadObjectAs<CFormatedString>());
    ar.Close();
    return text;
}

void use(const CFormatedString& text)
{
    // The cuts follow the run count, so 5 runs give Mid(2) and Left(4), and 0 runs give Left(-1).
    const int runs = text.GetRunCount();
    text.Mid(runs / 2);
    text.Left(runs - 1);
    text.Right(2);
    CFormatedString::FromTemplate(QStringLiteral("x"), text);
    CFormatedString trimmed = text;
    trimmed.Trim();
    // Only texts within maxStoredRuns runs are stored and checked for a round trip.
    if (runs > CFormatedString::maxStoredRuns)
        return;
    const QByteArray once = stored(text);
    std::unique_ptr<CFormatedString> back = loaded(once);
    NB_FUZZ_CHECK(back && back->GetText() == text.GetText() && back->GetRunCount() == runs);
    fuzz::checkSameBytes(stored(*back), once, "formatted text stored once and twice");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initOnce();
    fuzz::FuzzInput in(data, size);
    // The low bit of the first byte picks the input's meaning: set, the rest is a stored archive
    // object; clear, it is a line for the tag parser.
    if (in.byte() & 1) {
        std::unique_ptr<CFormatedString> text;
        try {
            text = loaded(in.rest());
        } catch (const CException&) {
            return 0;
        }
        // A load may give no object without throwing; then nothing is used.
        if (text)
            use(*text);
        return 0;
    }
    CFormatedString text;
    // Parse returns the text without its tags, which must match what the object reports.
    const QString plain = text.Parse(QString::fromUtf8(in.rest()));
    NB_FUZZ_CHECK(plain == text.GetText());
    use(text);
    return 0;
}

#pragma once
#include "FormatRun.h"
#include "Object.h"
#include "TextFormat.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace nb {

class CArchive;

// Rich text: a sequence of runs, each plain text with its own font and colours. Written as one
// line with inline tags, for example "Motor <b><color=ff>2</color></b>":
//   <b> </b> (or <\b>)          weight 900 / back to the default
//   <color=ff> </color>         text colour (hexadecimal Windows colour value)
//   <bgcolor=ff> </bgcolor>     background colour
//   <font size=12> </font size> character height 12
//   <font face=Arial> </font face>   face name (one word)
// Unknown tags vanish; text without tags is one run in the default format.
class CFormatedString : public CObject {
    NB_DECLARE_SERIAL(CFormatedString)
public:
    // The run count is stored as a WORD.
    static constexpr int maxStoredRuns = 0xFFFF;

    CFormatedString();
    // Copies the runs only (not the source text or the parse position).
    CFormatedString(const CFormatedString& other);
    CFormatedString(CFormatedString&& other) noexcept;
    CFormatedString& operator=(const CFormatedString& other);
    CFormatedString& operator=(CFormatedString&& other) noexcept;
    ~CFormatedString() override;

    // Stored form: WORD run count, then per run its text (archive string) and its 68 format
    // bytes. More runs than a WORD counts are refused with an archive exception.
    void Serialize(CArchive& ar) override;
    // Removes white space from the start of the first run and the end of the last run.
    virtual void Trim();
    // The next token of the source text (a tag or the text up to the next tag) into token;
    // empty at the end. Always answers 0.
    virtual int NextToken(QString& token);
    // Whether a tag's body is the tag name, case ignored.
    virtual bool IsTag(QStringView body, QStringView tag) const;
    // Appends a run; subclasses cut the text into parts here while a text is parsed.
    virtual void AddRun(const QString& text, const TextFormat& format);

    // Replaces the content by the runs of a tagged text; answers the plain text.
    QString Parse(const QString& text);
    // The plain text: the run texts joined.
    QString GetText() const;
    // The same; answered by value, so callers may keep it.
    QString GetPlainText() const { return GetText(); }
    // True without runs or when every run is empty.
    bool IsEmpty() const;

    int GetRunCount() const { return int(m_runs.size()); }
    // Run i (0 .. count-1).
    const FormatRun& GetRun(int index) const { return *m_runs.at(size_t(index)); }
    void SetRunText(int index, const QString& text);
    void SetRunFormat(int index, const TextFormat& format);
    void RemoveAll();

    // Replaces the runs by copies of the other's runs.
    void Copy(const CFormatedString& other);
    // Appends copies of the other's runs.
    void Append(const CFormatedString& other);
    static CFormatedString Concat(const CFormatedString& first, const CFormatedString& second);
    // Copies of runs; positions and counts count runs. Mid's count -1 takes up to the last run;
    // runs that do not exist are not taken.
    CFormatedString Mid(int first, int count = -1) const;
    CFormatedString Left(int count) const;
    CFormatedString Right(int count) const;

    // A display text in the format of a template: a copy of the template whose first run
    // holds the text; without template runs, the text parsed.
    static CFormatedString FromTemplate(const QString& text, const CFormatedString& templ);

    // The format every parse starts from, and every closing tag goes back to.
    static void SetDefaultFormat(const TextFormat& format);
    static TextFormat GetDefaultFormat();

protected:
    // The tagged text last parsed, and where its next token starts (-1 at the end).
    QString m_source;
    qsizetype m_cursor = 0;

private:
    void AppendCopies(const CFormatedString& other, qsizetype first, qsizetype end);

    std::vector<std::unique_ptr<FormatRun>> m_runs;
};

} // namespace nb

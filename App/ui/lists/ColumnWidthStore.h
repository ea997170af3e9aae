#pragma once
#include <QString>

#include <vector>

namespace nb {

class CUserProfile;

// One control's column widths in the user's profile (section "Settings") in the counted form:
// the column count, then ";" and one width per column ("3;120;80;40"). The key is a subclass's
// prefix followed by the control's own key; the default stands in while the profile has no
// entry.
//
// Restore reads the count and then the numbers after each ";" until count numbers were read or
// no ";" is left; a ";" not followed by a number abandons the whole restore. Widths are limited
// to sane values; the subclass decides whether a list fits its control. Store writes nothing
// while the control has no columns, so a control closed without its columns keeps the stored
// widths.
class CColumnWidthStore {
public:
    explicit CColumnWidthStore(QString keyPrefix = QString());
    virtual ~CColumnWidthStore();

    virtual void Restore();
    virtual void Store();
    // key = key + suffix; the default is replaced only when one is given.
    virtual void SetKey(const QString& suffix, const QString& defaultWidths = QString());
    virtual void GetWidths(std::vector<int>& widths) const = 0;
    virtual void SetWidths(const std::vector<int>& widths) = 0;

    // The counted entry read into widths; false when it is empty or damaged.
    static bool ParseCounted(const QString& entry, std::vector<int>& widths);
    static QString FormatCounted(const std::vector<int>& widths);

    const QString& GetSection() const { return m_section; }
    const QString& GetKey() const { return m_key; }
    const QString& GetDefault() const { return m_default; }
    // The profile the widths go to; the application's unless set.
    void SetProfile(CUserProfile* profile) { m_profile = profile; }
    CUserProfile& GetProfile() const;

private:
    QString m_section;
    QString m_key;
    QString m_default;
    CUserProfile* m_profile = nullptr;
};

} // namespace nb

#pragma once
#include <QWidget>

namespace nb {

class CBasePropertySheet;
class CDataExchange;

// Base of the pages of the program's property sheets. A page is built on a template id: its
// tab shows the template's caption and its controls take their texts from the resource source
// when the page is first shown. The sheet calls the page's handlers as the class library's
// sheets do: OnSetActive and OnKillActive when the page comes and goes, OnApply (by default
// OnOK) for every page that was shown when OK or Apply is pressed, OnCancel on Cancel.
class CBasePropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit CBasePropertyPage(unsigned templateId, QWidget* parent = nullptr);

    unsigned GetTemplateId() const { return m_templateId; }
    // The template's caption from the resource source; else the widget's title.
    QString GetCaption() const;
    QWidget* GetDlgItem(unsigned id) const;
    CBasePropertySheet* GetSheet() const { return m_sheet; }
    // Whether the page was shown (and so has something to apply).
    bool IsInitialized() const { return m_initialized; }

    // A changed page enables the sheet's Apply button.
    void SetModified(bool changed = true);
    bool IsModified() const { return m_modified; }

    // Moves the members into the controls (false) or takes them back with validation (true);
    // false when a value was refused: its message was shown and its control has the focus.
    bool UpdateData(bool saveAndValidate = true);

    // False keeps the page from becoming active.
    virtual bool OnSetActive();
    // False keeps the page active (its values do not validate). The base takes the page's
    // data (UpdateData(true)).
    virtual bool OnKillActive();
    virtual void OnOK();
    virtual void OnCancel();
    // Applies the page; false keeps the sheet open on this page.
    virtual bool OnApply();
    virtual bool OnQueryCancel();
    // The page's help topic: 0x20000 + the template id.
    virtual void OnHelp();

signals:
    void modifiedChanged(bool modified);

protected:
    // Runs once, when the page is first shown, after its texts were put into the controls.
    // The base puts the members into the controls (UpdateData(false)).
    virtual bool OnInitDialog();
    // The page's exchange and validation calls (DDX_..., DDV_...); the base has none.
    virtual void DoDataExchange(CDataExchange* pDX);

private:
    friend class CBasePropertySheet;
    void Initialize();

    unsigned m_templateId;
    CBasePropertySheet* m_sheet = nullptr;
    bool m_initialized = false;
    bool m_modified = false;
};

} // namespace nb

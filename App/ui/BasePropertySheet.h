#pragma once
#include <QDialog>

#include <vector>

class QPushButton;
class QTabWidget;

namespace nb {

class CBasePropertyPage;

// Base of the program's property sheets: pages on tabs above the buttons OK, Cancel, Apply and
// Help, whose texts come from the string table (strings 226 to 229) so that the language
// library can replace them. The sheet opens with the focus on its page's first control; Tab
// walks the tab bar, the page's controls, then the buttons. Ctrl+Tab and Ctrl+PgDn go to the
// next page, Ctrl+Shift+Tab and Ctrl+PgUp to the one before (round), whichever control has the
// focus: a list or combo that would take those keys does not get them. Help, and F1 on any
// control, show the topic of the page on top.
class CBasePropertySheet : public QDialog {
    Q_OBJECT
public:
    // Control ids of the sheet's buttons.
    enum : unsigned { ID_OK = 1, ID_CANCEL = 2, ID_HELP_BUTTON = 9, ID_APPLY_NOW = 12321 };
    // Strings of the button texts.
    enum : unsigned { IDS_OK = 226, IDS_CANCEL = 227, IDS_APPLY = 228, IDS_HELP = 229 };

    // The caption from the string table, or given as text; selectPage is the page shown first.
    explicit CBasePropertySheet(unsigned captionId, QWidget* parent = nullptr, int selectPage = 0);
    explicit CBasePropertySheet(const QString& caption, QWidget* parent = nullptr, int selectPage = 0);
    ~CBasePropertySheet() override;

    // Pages are shown in the order added; the sheet takes them as its children.
    void AddPage(CBasePropertyPage* page);
    int GetPageCount() const { return int(m_pages.size()); }
    CBasePropertyPage* GetPage(int index) const;
    CBasePropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    // Before the sheet is shown: the page shown first. Afterwards: switches pages as a click on
    // the tab does; false when the current page refused to be left or the new one to come.
    bool SetActivePage(int index);

    // Whether the sheet has an Apply and a Help button (both by default); set before showing.
    void SetApplyButton(bool present);
    void SetHelpButton(bool present);

    // The buttons by their control ids; nullptr for a button the sheet does not have.
    QWidget* GetDlgItem(unsigned id) const;
    // Runs the sheet modally; IDOK or IDCANCEL.
    int DoModal();

    // The help command: the active page's help topic.
    void OnHelp();
    // The same from F1 or Shift+F1 on any control of the sheet (DialogKeys).
    Q_INVOKABLE void OnCommandHelp() { OnHelp(); }

    // OK: the active page must let go, then every page that was shown applies; a page that
    // refuses keeps the sheet open. Cancel: the active page may refuse, else every page that
    // was shown cancels.
    void accept() override;
    void reject() override;

protected:
    // Runs once, when the sheet is first shown: shows the first page, gives its first control
    // the focus, then puts the strings into the buttons the sheet has.
    virtual bool OnInitDialog();
    // The page's first control that Tab reaches (enabled and shown); nullptr when it has none.
    QWidget* FirstControl(const CBasePropertyPage* page) const;
    bool IsInitialized() const { return m_initialized; }

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Construct(int selectPage);
    void ButtonsLastInTabChain();
    bool InitSheet();
    bool ApplyPages();
    bool Activate(int index);
    void OnTabChanged(int index);
    void OnApplyNow();
    void UpdateApplyButton();

    QTabWidget* m_tabs;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_apply;
    QPushButton* m_help;
    std::vector<CBasePropertyPage*> m_pages;
    int m_selectPage = 0;
    int m_active = -1;
    bool m_initialized = false;
};

} // namespace nb

#pragma once
#include "VisualView.h"

namespace nb {

class CSensorListCtrl;

// A page of TYPE 1 shown as a list: the values of the page's value list with their names and
// current texts. A refresh only repaints the list: the texts are taken from the values when the
// rows are drawn. Everything around the list is the visualization view's.
class CSensorView : public CVisualView {
    Q_OBJECT
public:
    static constexpr unsigned IDS_COLUMN_NAME = 130;
    static constexpr unsigned IDS_COLUMN_VALUE = 129;
    static constexpr int listWidth = 710;
    static constexpr int listHeight = 490;

    explicit CSensorView(const VisualViewContext& context, QWidget* parent = nullptr);
    ~CSensorView() override;

    // The visualization view's, then the "Name" and "Wert" columns: two thirds and one third of
    // the list's width less a vertical scroll bar and 4 pixels.
    void OnInitialUpdate() override;
    // The visualization view's handling first; then 3 deletes the rows, 2 repaints the list,
    // 0 and 1 with a page fill it and give it the focus.
    void OnUpdate(int hint, CBaseView* page) override;

    CSensorListCtrl* GetList() const { return m_list; }

private:
    void fill(CBaseView* page);

    CSensorListCtrl* m_list = nullptr;
};

} // namespace nb

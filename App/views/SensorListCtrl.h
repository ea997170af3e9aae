#pragma once
#include <QTreeWidget>

namespace nb {

class CBaseValue;
class CFormatedString;

// The sensor view's list: report style with a "Name" and a "Wert" column, one row of fixed
// height per value (the row's item data). Rows draw their texts from the value when they are
// painted, so a repaint shows the value's current text without rebuilding the rows.
class CSensorListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int IDC_LIST = 1011;
    static constexpr int minRowHeight = 17;
    // Values of this definition code show only their name.
    static constexpr int nameOnlyCode = 5;

    explicit CSensorListCtrl(QWidget* parent = nullptr);

    void AddValue(CBaseValue* value);
    CBaseValue* GetValue(int row) const;
    int GetCount() const { return topLevelItemCount(); }
    // The list font's height plus 1, at least 17 pixels.
    int GetRowHeight() const;
    // The text column 1 shows for the value: its current text, a blank and its unit; empty for a
    // value of type 5.
    static CFormatedString ValueText(const CBaseValue& value);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void changeEvent(QEvent* event) override;

private:
    void drawCell(QPainter& dc, const QRect& cell, const CFormatedString& text, const QColor& back,
                  const QColor& fore) const;
};

} // namespace nb

#pragma once
#include "tree/ChoiceList.h"

#include <QTreeWidget>

namespace nb {

class CBaseValue;
class CFormatedString;
class CUserProfile;

// The report list of device values: one row per value (its item data), the name and the value
// with its unit drawn as formatted text in their own colours and weights, and a column of access
// letters ("L" readable, "S" writable). A value whose definition code is 0 is a caption row: its
// name across the whole row. Texts are cut at their cell's right edge, never wrapped. Rows are
// as high as the font's character height with its leading, plus 1.
//
// The model fills it as a CChoiceList (CBaseTool::FillParameterList); SetupValueListColumns
// makes its three columns.
class CBaseValuesListCtrl : public QTreeWidget, public CChoiceList {
    Q_OBJECT
public:
    static constexpr unsigned IDS_READ_LETTER = 132;
    static constexpr unsigned IDS_WRITE_LETTER = 133;

    explicit CBaseValuesListCtrl(QWidget* parent = nullptr);

    void ResetContent() override;
    // The text is the row's accessible name only; the value draws the row.
    int AddString(const QString& text, intptr_t itemData) override;
    int GetCount() const override;
    void SetCurSel(int index) override;

    int AddValue(CBaseValue* value);
    // The value of a row; nullptr when the row has none.
    CBaseValue* GetValue(int row) const;
    int GetCurSel() const;
    // The access letters of a value: "L", "S", "LS" or empty.
    QString AccessText(const CBaseValue& value) const;
    // Small images: each row's icon (column 0) drawn at its top left, the texts indented by the
    // icon width. An empty size draws none.
    void SetSmallImageSize(const QSize& size);
    int GetItemHeight() const;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void changeEvent(QEvent* event) override;

private:
    void drawFormated(QPainter& dc, const QRect& cell, const CFormatedString& text, bool selected) const;

    QString m_readLetter;
    QString m_writeLetter;
    QSize m_imageSize;
};

// The three columns of the parameter lists: "Name", "Wert" and "Rechte" at 54 %, 30 % and 16 %
// of the list's width less the vertical scroll bar and 4 pixels, unless widths stored under the
// key replace them.
void SetupValueListColumns(QTreeWidget* list, const QString& settingsKey, const CUserProfile& profile);
void SetupValueListColumns(QTreeWidget* list, const QString& settingsKey);

} // namespace nb

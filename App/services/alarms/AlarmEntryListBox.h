#pragma once
#include <QListWidget>

#include <memory>
#include <vector>

namespace nb {

class CAlarmItem;

// The records of an alarm file, one item per record, 14 pixels high per line of the record: the
// first line with the come time at x 300 and, once the alarm went, the gone time at x 350; the
// further lines of a manual entry below it. The list keeps its records until it is filled again.
class CAlarmEntryListBox : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kLineHeight = 14;
    static constexpr int kComeX = 300;
    static constexpr int kGoneX = 350;
    static constexpr int kLineWidth = 290;

    explicit CAlarmEntryListBox(QWidget* parent = nullptr);

    void SetEntries(const std::vector<std::shared_ptr<CAlarmItem>>& entries);
    const CAlarmItem* GetEntry(int row) const;
    // 14 pixels per line; a record without lines keeps one line's height, so it can be seen and
    // selected.
    static int ItemHeight(const CAlarmItem& item);

private:
    std::vector<std::shared_ptr<CAlarmItem>> m_records;
};

} // namespace nb

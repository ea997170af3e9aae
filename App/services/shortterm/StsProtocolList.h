#pragma once
#include "shortterm/StsProtocolRecord.h"

#include <QTreeWidget>

namespace nb {

class CStsProtocol;

// The list of the short-term-storage protocol: number, date, file, start, end and event of
// every saved recording. Its column widths are kept in the user's profile under the key given
// to SetupColumns, and stored when the list is destroyed.
class CStsProtocolList : public QTreeWidget {
    Q_OBJECT
public:
    enum : unsigned {
        IDS_COLUMN_NR = 2044,
        IDS_COLUMN_DATE = 2045,
        IDS_COLUMN_FILE = 2046,
        IDS_COLUMN_START = 2047,
        IDS_COLUMN_END = 2048,
        IDS_COLUMN_EVENT = 2049,
        IDS_DATE_FORMAT = 224, // "%d.%m.%y %H:%M:%S"
        IDS_TIME_FORMAT = 239, // "%H:%M:%S"
    };
    static constexpr int kColumns = 6;

    explicit CStsProtocolList(QWidget* parent = nullptr);
    ~CStsProtocolList() override;

    // Six columns at 10, 10, 30, 10, 10 and 20 % of the width less the scroll bar and 4 pixels,
    // unless widths stored under key replace them.
    void SetupColumns(const QString& key);
    // Every row of the protocol in ascending order of ID, each column then at least as wide as
    // its widest text; 0 without a protocol, when it has no rows or could not be read.
    int Fill(const CStsProtocol* protocol);
    void AddRow(int index, const CStsProtocolRecord& record);

private:
    void FitColumns();

    QString m_key;
};

} // namespace nb

#pragma once
#include <QListWidget>

#include <cstdint>

namespace nb {

// The sorted check list of the flags dialog: one checkable item per flag, its bit as item data.
class CFlagsCheckListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CFlagsCheckListBox(QWidget* parent = nullptr);

    // Adds an unchecked item in its sorted place.
    void AddFlag(const QString& text, uint16_t bit);
    uint16_t GetBit(int row) const;
};

} // namespace nb

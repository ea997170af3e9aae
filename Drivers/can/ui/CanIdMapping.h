#pragma once
#include "CanBusSettings.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace nb {

// The lines of the device-to-identifier mapping as the mapping dialog edits them. Lines may
// repeat a device or an identifier while edited; only ToMap settles them: a later line with the
// same identifier wins.
class CCanIdMapping {
public:
    static constexpr int kMinDevice = 1;
    static constexpr int kMaxDevice = 99;
    static constexpr int kMinCanId = 800;
    static constexpr int kMaxCanId = 830;

    struct Line {
        int device = 0;
        int canId = 0;
        bool operator==(const Line&) const = default;
    };

    CCanIdMapping() = default;
    // One line per entry, in identifier order.
    explicit CCanIdMapping(const CanIdMap& map);

    const std::vector<Line>& Lines() const { return m_lines; }
    int Count() const { return static_cast<int>(m_lines.size()); }

    // The first line of the device other than the row except; -1 for none.
    int FindDevice(int device, int except = -1) const;
    void Add(const Line& line);
    // Replaces the line at row, or adds one when row is -1; false, with nothing changed, when
    // another line already holds the device or row is no line.
    bool Set(int row, const Line& line);
    void Remove(int row);

    CanIdMap ToMap() const;

    // "<device>\t<identifier>", as the list shows a line.
    static QString Text(const Line& line);
    // Identifier x 65536 + device, the list item's data.
    static uint32_t ItemData(const Line& line);

private:
    std::vector<Line> m_lines;
};

} // namespace nb

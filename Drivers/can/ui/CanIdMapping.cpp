#include "CanIdMapping.h"

namespace nb {

CCanIdMapping::CCanIdMapping(const CanIdMap& map)
{
    for (const auto& [canId, device] : map)
        m_lines.push_back({device, canId});
}

int CCanIdMapping::FindDevice(int device, int except) const
{
    for (int row = 0; row < Count(); ++row)
        if (row != except && m_lines[static_cast<size_t>(row)].device == device)
            return row;
    return -1;
}

void CCanIdMapping::Add(const Line& line)
{
    m_lines.push_back(line);
}

bool CCanIdMapping::Set(int row, const Line& line)
{
    if (row < -1 || row >= Count() || FindDevice(line.device, row) >= 0)
        return false;
    if (row == -1)
        m_lines.push_back(line);
    else
        m_lines[static_cast<size_t>(row)] = line;
    return true;
}

void CCanIdMapping::Remove(int row)
{
    if (row >= 0 && row < Count())
        m_lines.erase(m_lines.begin() + row);
}

CanIdMap CCanIdMapping::ToMap() const
{
    CanIdMap map;
    for (const Line& line : m_lines)
        map[static_cast<uint16_t>(line.canId)] = static_cast<uint16_t>(line.device);
    return map;
}

QString CCanIdMapping::Text(const Line& line)
{
    return QString::number(line.device) + u'\t' + QString::number(line.canId);
}

uint32_t CCanIdMapping::ItemData(const Line& line)
{
    return static_cast<uint32_t>(line.canId) * 65536u + static_cast<uint32_t>(line.device);
}

} // namespace nb

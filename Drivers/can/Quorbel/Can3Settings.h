#pragma once
#include "CanBusSettings.h"

namespace nb {

// The VCI3 CAN driver's settings: the shared CAN settings (Protocol 1 standard, 2 extended
// identifiers) and the 64-bit identifier of the board, kept as text under the driver's key.
class CCan3Settings : public CCanBusSettings {
    NB_DECLARE_DYNAMIC(CCan3Settings)
public:
    static constexpr int kDefaultProtocol = 1;
    static constexpr int kProtocolExtended = 2;
    static constexpr qint64 kDefaultBoardId = 0;

    explicit CCan3Settings(CConfig* config);

    void Load() override;
    bool Save() override;

    qint64 GetBoardId() const { return m_nBoardId; }
    void SetBoardId(qint64 id) { m_nBoardId = id; }

private:
    qint64 m_nBoardId = kDefaultBoardId;
};

} // namespace nb

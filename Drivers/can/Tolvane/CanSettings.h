#pragma once
#include "CanBusSettings.h"

namespace nb {

// The VCI2 CAN driver's settings: the shared CAN settings (Protocol 0 standard, 1 extended
// identifiers) and, under the driver's registry key, how the board is found and prepared.
class CCanSettings : public CCanBusSettings {
    NB_DECLARE_DYNAMIC(CCanSettings)
public:
    static constexpr int kDefaultProtocol = 0;
    static constexpr int kDefaultDownloadVci = 1;
    static constexpr int kDefaultTestBoard = 1;
    static constexpr int kDefaultBoardNo = 0;
    static constexpr int kDefaultBoardType = 1;
    static constexpr int kDefaultLpt = 0;
    static constexpr int kDefaultPcmcia = 0;
    static constexpr int kDefaultIrq = 5;
    static constexpr int kDefaultSegment = 0xD000;
    static constexpr int kDefaultUseXatReg = 1;
    static constexpr int kDefaultXatRegBoardType = 100;
    static constexpr int kDefaultXatRegBoardIndex = 0;

    explicit CCanSettings(CConfig* config);

    void Load() override;
    bool Save() override;

    // What the board preparation gets besides type and interrupt: Segment for board types 0, 1,
    // 5 and 100, LPT for 2, PCMCIA for 3, BoardNo for 6 to 11, 13 and 50, else 0.
    int GetBoardParameter() const;

    int GetDownloadVci() const { return m_nDownloadVci; }
    int GetTestBoard() const { return m_nTestBoard; }
    int GetBoardNo() const { return m_nBoardNo; }
    int GetBoardType() const { return m_nBoardType; }
    int GetLpt() const { return m_nLpt; }
    int GetPcmcia() const { return m_nPcmcia; }
    int GetIrq() const { return m_nIrq; }
    int GetSegment() const { return m_nSegment; }
    int GetUseXatReg() const { return m_nUseXatReg; }
    int GetXatRegBoardType() const { return m_nXatRegBoardType; }
    int GetXatRegBoardIndex() const { return m_nXatRegBoardIndex; }

    void SetDownloadVci(int v) { m_nDownloadVci = v; }
    void SetTestBoard(int v) { m_nTestBoard = v; }
    void SetBoardNo(int v) { m_nBoardNo = v; }
    void SetBoardType(int v) { m_nBoardType = v; }
    void SetLpt(int v) { m_nLpt = v; }
    void SetPcmcia(int v) { m_nPcmcia = v; }
    void SetIrq(int v) { m_nIrq = v; }
    void SetSegment(int v) { m_nSegment = v; }
    void SetUseXatReg(int v) { m_nUseXatReg = v; }
    void SetXatRegBoardType(int v) { m_nXatRegBoardType = v; }
    void SetXatRegBoardIndex(int v) { m_nXatRegBoardIndex = v; }

private:
    int m_nDownloadVci = kDefaultDownloadVci;
    int m_nTestBoard = kDefaultTestBoard;
    int m_nBoardNo = kDefaultBoardNo;
    int m_nBoardType = kDefaultBoardType;
    int m_nLpt = kDefaultLpt;
    int m_nPcmcia = kDefaultPcmcia;
    int m_nIrq = kDefaultIrq;
    int m_nSegment = kDefaultSegment;
    int m_nUseXatReg = kDefaultUseXatReg;
    int m_nXatRegBoardType = kDefaultXatRegBoardType;
    int m_nXatRegBoardIndex = kDefaultXatRegBoardIndex;
};

} // namespace nb

#pragma once
// Decides which music list plays: a list of higher or equal priority replaces the current
// one, a lower one waits by priority and comes back when the higher one stops, and nothing
// changes while the streams are held for a video. Runs the level's music detectors.
#include <cstdint>

#include "core/objects/CKService.h"
#include "devices/DevicesClassIds.h"

class CKMusicPlayList;

class CKSrvMusic : public CKService {
    K_DECLARE_CLASS(CKSrvMusic, CKService)
public:
    static constexpr uint16_t kClearStoredMessage = 0x102;

    CKSrvMusic();
    ~CKSrvMusic() override;

    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: play lists, priority levels, detectors. Kind 1: the game flag.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void StopRunning() override;
    void Suspend() override {}
    void Unsuspend() override;
    void Update(CKTimer* a_pFrame) override;

    void PlayPlayList(CKMusicPlayList* a_pList, bool a_bClearLower);
    void StopPlayList(CKMusicPlayList* a_pList);
    void StopPriority(uint8_t a_ui8Level, bool a_bClearLower);
    CKMusicPlayList* GetPlayList(uint32_t a_ui32Index) const;
    void ClearStored();
    bool IsMusicHeld() const;
    void SetDetectorActed() { m_bDetectorActed = 1; }

    // The music service in the directory; null without one.
    static CKSrvMusic* GetCurrent();

    CKMusicPlayList** m_ppPlayLists;
    uint32_t m_ui32PlayListCount;
    CKMusicPlayList* m_pCurrent;
    CKMusicPlayList* m_pPending;
    CKMusicPlayList** m_ppStored;
    CKObject** m_ppDetectors;
    uint32_t m_ui32DetectorCount;
    uint8_t m_ui8PriorityLevels;
    uint8_t m_bDetectorActed;
    uint8_t m_bReady;
    uint8_t m_bGameFlag;

private:
    void FreeArrays();
    void SetStored(uint8_t a_ui8Priority, CKMusicPlayList* a_pList);
    // The highest stored list below the priority becomes current and starts.
    void StartStoredBelow(uint8_t a_ui8Priority);
};

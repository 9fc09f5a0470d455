#pragma once
// A level's music list: tracks (stream objects) played one after the other in the
// "Musics" group, in file order or a shuffled order fixed at load, repeating from a
// loop-back position, with cross-fades or gapless changes between tracks.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "devices/DevicesClassIds.h"

class CKStreamObject;
class CKTimer;

class CKMusicPlayList : public CKObject {
    K_DECLARE_CLASS(CKMusicPlayList, CKObject)
public:
    enum EFlags : uint8_t { REPEAT = 0x01, SHUFFLE = 0x02 };
    static constexpr uint8_t kNone = 255;
    // Seconds before the end of a track without fade-out at which the next one opens.
    static constexpr float kPrefetchTime = 3.0f;

    struct Track {
        CKStreamObject* m_pObject;
        uint32_t m_ui32Value;
    };

    CKMusicPlayList();
    ~CKMusicPlayList() override;

    // Kind 0: count, tracks, value A, stop fade, priority, loop-back, flags, resumable.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Release() override;
    // 0x100 plays the list, 0x101 stops it (both answer 0); others answer 1.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    bool IsOwnedByLevel() const override { return true; }

    void Start();
    void SwitchTo(uint8_t a_ui8Position, bool a_bResume);
    void StartTrack(uint8_t a_ui8Track, bool a_bPause, bool a_bResume);
    void Stop(bool a_bFade);
    void Restamp();
    void Step(CKTimer* a_pFrame);
    float GetTrackTime(uint8_t a_ui8Track) const;
    // Position i of the order holds track i, or the shuffle of them drawn from RandInt.
    void BuildPlayOrder();

    Track* m_pTracks;
    uint8_t* m_pPlayOrder;
    float m_fValueA;
    float m_fStopFade;
    uint8_t m_ui8Count;
    uint8_t m_ui8Position;
    uint8_t m_ui8CurrentTrack;
    uint8_t m_ui8Priority;
    uint8_t m_ui8LoopBack;
    uint8_t m_ui8Flags;
    float m_fStartTime;
    uint8_t m_bResumable;
    CKStreamObject* m_pPrefetched;

private:
    void Free();
};

#pragma once
// The game's spawn point: where each of the three heroes starts (a beacon per hero), the
// object the camera aims at, and whether reaching it is kept in the profile's spawn
// flags.
#include "core/loading/CKBeaconSet.h"
#include "core/math/CVector3.h"
#include "core/structure/CKGameSpawnPoint.h"
#include "game/GameClassIds.h"

class CKY6GameSpawnPoint : public CKGameSpawnPoint {
    K_DECLARE_CLASS(CKY6GameSpawnPoint, CKGameSpawnPoint)
public:
    static constexpr uint32_t kHeroCount = 3;
    // 2 pi / 256: an angle byte in radians.
    static constexpr float kRadiansPerAngleStep = 0.024543693f;

    // Where a hero starts: the beacon's place and heading, then four values of the level
    // file that the game manager copies in part and nothing here reads.
    struct SHeroStart {
        CVector3 m_Position{0.0f, 0.0f, 0.0f};
        CVector3 m_Direction{0.0f, 0.0f, 1.0f};
        uint8_t m_ui8Value0 = 0;
        uint8_t m_ui8Value1 = 0;
        int32_t m_i32Value = 0;
        uint8_t m_ui8Value2 = 0;
    };

    // The engine's answer: 0 when it consumed the message, 2 or 3 as it gave them, else 1.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 7 ends with the flagged byte. Kind 0 ends with the heroes' beacons, a count of
    // start records (at most 3) and those records, last first, the camera target and a
    // byte; a larger count is refused before any record is read.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void ResetLevelPart() override;

    // The camera target, or the game manager's when there is none.
    CKObject* GetCameraTarget() const override;
    // The start record of a hero (0 to 2), filled from its beacon; null when the hero has
    // no beacon or the beacon is not in the loaded level.
    const SHeroStart* GetHeroStart(uint32_t a_ui32Hero);
    bool HasSpawnFlag() const { return m_bFlagged != 0; }

    CKObject* m_pCameraTarget = nullptr;
    CKBeaconHandle m_HeroBeacons[kHeroCount];
    SHeroStart m_HeroStarts[kHeroCount];
    uint8_t m_ui8ExtraByte = 0;
    uint8_t m_bFlagged = 0;
};

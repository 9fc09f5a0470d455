#pragma once
// Keeps a potion bonus at a spot while switched on: spawns one there, notices when a hero
// starts collecting it and, with the respawn flag, puts a new one there after a delay,
// never while the level potion runs.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/objects/CKEventList.h"
#include "gameplay/CKHook.h"

class CKHkBasicBonus;
class CKSoundDictionaryID;

class CKHkY6PotionSpawner : public CKHook {
    K_DECLARE_CLASS(CKHkY6PotionSpawner, CKHook)
public:
    static constexpr int32_t kPotionKind = 6;
    // Flag bits of the entity flag word.
    static constexpr uint32_t kRestartCleared = 0x08;
    static constexpr uint32_t kSpawnOnActivation = 0x10;
    static constexpr uint32_t kOn = 0x20;
    static constexpr uint32_t kRespawn = 0x40;
    // Sounds of the list.
    static constexpr uint32_t kSpawnSound = 0;
    static constexpr uint32_t kPresentSound = 1;
    static constexpr uint16_t kOnMessage = 0x996;
    static constexpr uint16_t kSpawnMessage = 0x997;
    static constexpr float kPlaced = -1.0f;

    // Kind 0: the hook record, the sound list, the position, the respawn delay and the
    // spawn event list. A sound list that is not one is refused.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    void ResetToInitial() override { m_pBonus = nullptr; }
    void PlaceFromState() override;
    void Restart(int a_iKind) override;
    void SetOn(bool a_bOn) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void Update(CKTimer* a_pFrame) override;

    void Spawn();
    void Despawn();

    CKSoundDictionaryID* m_pSounds = nullptr;
    CVector3 m_Position{0, 0, 0};
    float m_fRespawnDelay = 0.0f;
    CKEventList m_SpawnEvents;
    CKHkBasicBonus* m_pBonus = nullptr;  // the potion out, or null
    float m_fCountdown = kPlaced;

private:
    // Places the sound of the list at the spawner and plays it.
    void PlayAtSpawner(uint32_t a_ui32Sound);
};

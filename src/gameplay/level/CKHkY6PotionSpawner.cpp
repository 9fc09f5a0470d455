/*
 * Keeps one potion bonus at a fixed position while the on flag is set. Spawn takes the bonus from
 * the bonus group and Despawn expires it; activation, messages, switching and Update all go
 * through these two. m_pBonus tells whether a potion is out, and m_fCountdown holds the wait
 * before the next one. With the respawn flag, Update calls Spawn whenever no potion is out and the
 * countdown is at or below zero, so an attempt that yields nothing is repeated in the next update.
 */
#include "gameplay/level/CKHkY6PotionSpawner.h"

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "gameplay/bonus/CKGrpBonus.h"
#include "gameplay/level/CKGrpY6LevelPotion.h"
#include "gameplay/bonus/CKHkBasicBonus.h"

K_REGISTER_CLASS(CKHkY6PotionSpawner);

namespace {

bool LevelPotionIsActive() {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    CKObject* pPotion = pGame ? pGame->GetLevelPotion() : nullptr;
    // The class is checked before the cast because the game manager returns a plain CKObject.
    return pPotion && pPotion->IsKindOf(CKGrpY6LevelPotion::kClassId) &&
           static_cast<CKGrpY6LevelPotion*>(pPotion)->IsActive();
}

CKSound* SoundOf(CKSoundDictionaryID* a_pList, uint32_t a_ui32Index) {
    return a_pList && a_pList->m_ppSounds && a_ui32Index < a_pList->m_ui32Count ? a_pList->m_ppSounds[a_ui32Index]
                                                                               : nullptr;
}

}  // namespace

int CKHkY6PotionSpawner::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int iHook = CKHook::Load(a_pStream, a_iKind);
    if (iHook != 1) return iHook;
    CKSoundDictionaryID* pSounds = nullptr;
    StreamReadRef(a_pStream, &pSounds);
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, "potion spawner", "short read, or a sound list that is not one");
    CVector3 position;
    position.x = a_pStream->ReadF32();
    position.y = a_pStream->ReadF32();
    position.z = a_pStream->ReadF32();
    const float fDelay = a_pStream->ReadF32();
    // Read into a local list, so that a short record leaves the spawner's own events as they were.
    CKEventList events;
    events.Load(a_pStream, 0);
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "potion spawner", "short read");
    m_pSounds = pSounds;
    m_Position = position;
    m_fRespawnDelay = fDelay;
    m_SpawnEvents = events;
    return 1;
}

void CKHkY6PotionSpawner::PlayAtSpawner(uint32_t a_ui32Sound) {
    if (CKSound* pSound = SoundOf(m_pSounds, a_ui32Sound)) {
        pSound->SetPosition(m_Position);
        pSound->Play(0.0f);
    }
}

void CKHkY6PotionSpawner::Spawn() {
    if (LevelPotionIsActive() || !(m_ui32Flags & kOn)) return;
    // With a potion already out, a further call takes no second one and fires no events; it only
    // plays the present sound again and clears the countdown.
    if (!m_pBonus) {
        CKGrpBonus* pGroup = GetBonusGroup();
        CKHkBonusBase* pBonus = pGroup ? pGroup->TakeBonus(kPotionKind, &m_Position, true) : nullptr;
        if (pBonus && pBonus->IsKindOf(CKHkBasicBonus::kClassId)) {
            m_pBonus = static_cast<CKHkBasicBonus*>(pBonus);
            m_SpawnEvents.Signal(this);
            PlayAtSpawner(kSpawnSound);
        }
    }
    PlayAtSpawner(kPresentSound);
    m_fCountdown = 0.0f;
}

void CKHkY6PotionSpawner::Despawn() {
    if (m_pBonus) {
        m_pBonus->Expire();
        m_pBonus = nullptr;
    }
    if (CKSound* pSound = SoundOf(m_pSounds, kPresentSound)) pSound->Stop(false);
}

void CKHkY6PotionSpawner::SetOn(bool a_bOn) {
    m_ui32Flags = a_bOn ? (m_ui32Flags | kOn) : (m_ui32Flags & ~kOn);
    if (!a_bOn) Despawn();
}

void CKHkY6PotionSpawner::Restart(int) {
    SetOn(true);
    m_ui32Flags &= ~kRestartCleared;
}

void CKHkY6PotionSpawner::PlaceFromState() {
    Despawn();
    // The negative value counts as run out, so a respawning spawner tries in its next update
    // without waiting.
    m_fCountdown = kPlaced;
}

void CKHkY6PotionSpawner::OnActivate() {
    CKHook::OnActivate();
    if (m_ui32Flags & kSpawnOnActivation) Spawn();
}

void CKHkY6PotionSpawner::OnDeactivate() {
    CKHook::OnDeactivate();
    Despawn();
}

int CKHkY6PotionSpawner::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    if (a_ui16Message == kOnMessage) {
        // A null parameter switches off, like a zero byte.
        SetOn(a_pParam && *static_cast<const uint8_t*>(a_pParam) != 0);
        return 0;
    }
    if (a_ui16Message == kSpawnMessage) {
        Spawn();
        return 0;
    }
    return 1;
}

void CKHkY6PotionSpawner::Update(CKTimer* a_pFrame) {
    if (!(m_ui32Flags & kOn)) return;
    if (m_pBonus && m_pBonus->IsBeingCollected()) {
        // The potion now belongs to the collection under way: it is let go without Expire, which
        // Despawn would call.
        m_pBonus = nullptr;
        if (m_ui32Flags & kRespawn) m_fCountdown = m_fRespawnDelay;
    }
    if (m_pBonus || !(m_ui32Flags & kRespawn)) return;
    // The update that notices the collection already counts: a delay of 5 with deltas of 2 goes 3,
    // 1, -1 and spawns in the third update.
    if (m_fCountdown > 0.0f) m_fCountdown -= a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
    if (m_fCountdown <= 0.0f) Spawn();
}

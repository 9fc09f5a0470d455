/*
 * Shares a few players among the stream objects of one group and keeps the group's volume, which
 * can be ducked. Start lists an object and hands it a free player if there is one; an object left
 * without stays in m_Objects, and Update tries again. Once an object has a player, requests go to
 * that player as pushes and pops. Stop, Forget and the destructor clear an object's pointers to
 * group and player when they drop it from the list, as the group does not own the objects.
 */
#include "devices/sound/streams/CKStreamGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/sound/CKSoundInstanceManager.h"
#include "devices/sound/CKSoundManager.h"
#include "devices/sound/streams/CKStreamManager.h"
#include "devices/sound/streams/CKStreamObject.h"
#include "devices/sound/streams/CKStreamPlayer.h"
#include "devices/sound/streams/SoundRecords.h"
#include "formats/audio/AudioStreamPlayer.h"

namespace {

constexpr int kDebugPage = 6;

bool ClockRunning() {
    CKClock* pClock = CKYellowPages::GetClock();
    CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
    return pTimer && pTimer->GetState() == CKTimer::RUNNING;
}

}  // namespace

CKStreamGroup::CKStreamGroup(CKStreamManager* a_pManager)
    : m_szName{},
      m_fBaseVolume(1.0f),
      m_Volume{1.0f, 0.0f, 1.0f},
      m_fUnduckTime(0.8f),
      m_fDuckTime(0.8f),
      m_fDuckLevel(0.8f),
      m_pManager(a_pManager) {
    m_Players.reserve(kPlayerGrowth);
}

CKStreamGroup::~CKStreamGroup() {
    // The players go first, while the objects they may hold still have their links to the group.
    DestroyPlayers();
    for (CKStreamObject* pObject : m_Objects) {
        pObject->m_pGroup = nullptr;
        pObject->m_pPlayer = nullptr;
    }
    m_Objects.clear();
}

int CKStreamGroup::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 1) return 1;
    char szName[kNameSize];
    a_pStream->ReadString(szName, kNameSize);
    float afValues[4];
    a_pStream->ReadF32s(afValues, 4);
    if (a_pStream->HasReadError()) {
        return RefuseSoundRecord(a_pStream, "stream group", "cut short");
    }
    std::memcpy(m_szName, szName, sizeof szName);
    m_fBaseVolume = afValues[0];
    m_fDuckLevel = afValues[1];
    m_fUnduckTime = afValues[2];
    m_fDuckTime = afValues[3];
    // Value and target start equal to the base, so the group does not count as ducked after a
    // load; a target that differs from the base is what SetVolume takes for ducked.
    m_Volume.m_fTarget = m_Volume.m_fValue = m_fBaseVolume;
    m_Volume.m_fSpeed = 0.0f;
    return 1;
}

int CKStreamGroup::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 1) return 1;
    WriteSoundName(a_pStream, m_szName);
    a_pStream->WriteF32(m_fBaseVolume);
    a_pStream->WriteF32(m_fDuckLevel);
    a_pStream->WriteF32(m_fUnduckTime);
    a_pStream->WriteF32(m_fDuckTime);
    return 1;
}

void CKStreamGroup::SetName(const char* a_szName) {
    std::snprintf(m_szName, sizeof m_szName, "%s", a_szName ? a_szName : "");
}

void CKStreamGroup::DestroyPlayers() {
    for (CKStreamPlayer* pPlayer : m_Players) delete pPlayer;
    m_Players.clear();
}

void CKStreamGroup::CreatePlayers(uint32_t a_ui32Count) {
    DestroyPlayers();
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        if (m_Players.size() == m_Players.capacity()) m_Players.reserve(m_Players.size() + kPlayerGrowth);
        m_Players.push_back(new CKStreamPlayer(this));
    }
}

void CKStreamGroup::SetPlayerCount(uint32_t a_ui32Count) {
    // Players are replaced, not added, so a new number deletes the present ones first. It is
    // ignored while the clock runs, and an equal count keeps the players as they are.
    if (ClockRunning() || a_ui32Count == m_Players.size()) return;
    CreatePlayers(a_ui32Count);
    if (m_pManager->m_pInstances) m_pManager->m_pInstances->RebuildVoices();
}

void CKStreamGroup::SetVolume(float a_fVolume) {
    // With a base of 1.0 ducked to 0.8, setting 0.5 changes only the base, and Unduck later heads
    // for 0.5.
    if (m_Volume.m_fTarget != m_fBaseVolume) {
        // Ducked: the setting waits for the unduck.
        m_fBaseVolume = a_fVolume;
        return;
    }
    m_Volume.m_fTarget = m_Volume.m_fValue = a_fVolume;
    m_fBaseVolume = a_fVolume;
}

void CKStreamGroup::Duck(bool a_bRestart) {
    if (a_bRestart) m_Volume.m_fValue = m_fBaseVolume;
    // Taking the smaller value keeps a duck from raising a group whose base is already below the
    // duck level. Going from 1.0 to 0.8 in 0.8 seconds gives a speed of 0.25 per second. A time of
    // 0 jumps to the target, which also avoids a division by zero.
    m_Volume.m_fTarget = std::min(m_fDuckLevel, m_fBaseVolume);
    if (m_fDuckTime == 0.0f) m_Volume.m_fValue = m_Volume.m_fTarget;
    else m_Volume.m_fSpeed = std::fabs(m_Volume.m_fValue - m_Volume.m_fTarget) / m_fDuckTime;
}

void CKStreamGroup::Unduck() {
    m_Volume.m_fTarget = m_fBaseVolume;
    // The speed is worked out from the present value, so an unduck that interrupts a duck still
    // takes the full m_fUnduckTime.
    if (m_fUnduckTime == 0.0f) m_Volume.m_fValue = m_Volume.m_fTarget;
    else m_Volume.m_fSpeed = std::fabs(m_Volume.m_fValue - m_Volume.m_fTarget) / m_fUnduckTime;
}

CKStreamPlayer* CKStreamGroup::FindPlayer(const CKStreamObject* a_pObject) const {
    for (CKStreamPlayer* pPlayer : m_Players)
        if (pPlayer->m_pObject == a_pObject) return pPlayer;
    return nullptr;
}

bool CKStreamGroup::IsListed(const CKStreamObject* a_pObject) const {
    return std::find(m_Objects.begin(), m_Objects.end(), a_pObject) != m_Objects.end();
}

void CKStreamGroup::RemoveObject(CKStreamObject* a_pObject) {
    auto it = std::find(m_Objects.begin(), m_Objects.end(), a_pObject);
    if (it != m_Objects.end()) m_Objects.erase(it);
}

void CKStreamGroup::Forget(CKStreamObject* a_pObject) {
    // Unlike Stop, which sends a request to the player, this detaches the object at once.
    if (CKStreamPlayer* pPlayer = FindPlayer(a_pObject)) pPlayer->Detach();
    RemoveObject(a_pObject);
    a_pObject->m_pGroup = nullptr;
    a_pObject->m_pPlayer = nullptr;
}

void CKStreamGroup::GiveFreePlayer(CKStreamObject* a_pObject) {
    const CKSoundManager* pSound = m_pManager->GetSoundManager();
    if (pSound && pSound->m_bSuspendedByMessage) return;
    // When all players are taken nothing happens here; a listed object gets another chance in
    // Update.
    for (CKStreamPlayer* pPlayer : m_Players) {
        if (pPlayer->m_pObject) continue;
        pPlayer->Take(a_pObject);
        return;
    }
}

void CKStreamGroup::Start(CKStreamObject* a_pObject) {
    if (CKStreamPlayer* pPlayer = FindPlayer(a_pObject)) {
        pPlayer->PushRequest(CKStreamPlayer::REQUEST_PLAY);
        return;
    }
    GiveFreePlayer(a_pObject);
    // Removing before inserting keeps an object listed once, and the front place gives the latest
    // start the first chance at a free player in Update.
    RemoveObject(a_pObject);
    m_Objects.insert(m_Objects.begin(), a_pObject);
}

void CKStreamGroup::Stop(CKStreamObject* a_pObject) {
    if (CKStreamPlayer* pPlayer = FindPlayer(a_pObject)) {
        pPlayer->PopRequest();
        return;
    }
    // An object still waiting for a player has no request to take back, so it leaves the list at
    // once.
    RemoveObject(a_pObject);
    a_pObject->m_pGroup = nullptr;
    a_pObject->m_pPlayer = nullptr;
}

// For an object without a player the request is not remembered: it will not be paused when it gets
// one later.
void CKStreamGroup::Pause(CKStreamObject* a_pObject) {
    if (CKStreamPlayer* pPlayer = FindPlayer(a_pObject)) pPlayer->PushRequest(CKStreamPlayer::REQUEST_PAUSE);
}

void CKStreamGroup::Resume(CKStreamObject* a_pObject) {
    if (CKStreamPlayer* pPlayer = FindPlayer(a_pObject)) pPlayer->PopRequest();
}

void CKStreamGroup::Update(CKTimer* a_pFrame) {
    const CKSoundManager* pSound = m_pManager->GetSoundManager();
    const bool bLive = pSound && pSound->IsLive();
    // Fades move only while the game runs and no wait is under way.
    const float fDt = bLive && a_pFrame ? a_pFrame->GetDelta(1) : 0.0f;
    m_Volume.Update(fDt);
    char szLine[320];
    std::snprintf(szLine, sizeof szLine, "--Groupe %s-- VolCoef %f", m_szName, static_cast<double>(m_Volume.m_fValue));
    DebugHook(kDebugPage, szLine);
    // Players run after the list is walked: they may detach objects from it.
    for (size_t i = 0; i < m_Objects.size(); ++i) {
        CKStreamObject* pObject = m_Objects[i];
        // The ramp stands still until the object has a player, so a fade is not used up while it
        // waits.
        if (pObject->m_pPlayer) pObject->m_Ramp.Update(fDt);
        if (!FindPlayer(pObject) && bLive) GiveFreePlayer(pObject);
    }
    for (CKStreamPlayer* pPlayer : m_Players) {
        pPlayer->Update();
        const CKStreamObject* pObject = pPlayer->m_pObject;
        std::snprintf(szLine, sizeof szLine,
                      "-Rwa: %s Intern: %s Obj: %s VolRen: %0.2f SObj: %s VolSObj: %0.2f",
                      CKStreamPlayer::KitStateName(pPlayer->GetKitState()), CKStreamPlayer::StateName(pPlayer->m_ui8State),
                      CKStreamPlayer::CommandName(pPlayer->m_ui8Command),
                      static_cast<double>(pPlayer->m_fLastVolume < 0.0f ? 0.0f : pPlayer->m_fLastVolume),
                      pObject ? "Used" : "Aucun", static_cast<double>(pObject ? pObject->m_Ramp.m_fValue : 0.0f));
        DebugHook(kDebugPage, szLine);
    }
}

// Kind 0 asks that no player holds an object, kind 1 that each one is settled, and other kinds
// that no kit stream has media. The first player to fail decides, and a group without players
// passes.
bool CKStreamGroup::Test(int a_iKind) const {
    for (const CKStreamPlayer* pPlayer : m_Players) {
        const uint32_t ui32Kit = pPlayer->GetKitState();
        switch (a_iKind) {
            case 0:
                if (pPlayer->m_pObject) return false;
                break;
            case 1: {
                // The player's own state and the kit's have to agree: a PAUSED player whose kit
                // stream still plays is not settled, while one whose stream is already pausing is.
                // A kit stream that is stopping counts whatever the player's state.
                const bool bSettled =
                    !pPlayer->m_pObject ||
                    (pPlayer->m_ui8State == CKStreamPlayer::PAUSED &&
                     (ui32Kit == AUDIO_STREAM_PAUSED || ui32Kit == AUDIO_STREAM_PAUSING)) ||
                    (pPlayer->m_ui8State == CKStreamPlayer::MEDIA_STOPPED && ui32Kit == AUDIO_STREAM_STOPPED) ||
                    ui32Kit == AUDIO_STREAM_STOPPING;
                if (!bSettled) return false;
                break;
            }
            default:
                if (ui32Kit != AUDIO_STREAM_NO_MEDIA && ui32Kit != AUDIO_STREAM_NONE) return false;
                break;
        }
    }
    return true;
}

/*
 * Keeps a table of stream groups and a table of stream waves, fills both from a game-file record
 * and passes volume, pause and update calls on to the groups. Init links the manager to the sound
 * instances; until then there is no sound manager to reach and no voices to rebuild. Load reads
 * into temporary lists and replaces the tables only once the whole record has been read, while
 * GetOrCreateGroup adds single groups by name. Both then have the voices rebuilt, because new
 * players need sources. The groups are owned and deleted here; the waves are only pointed to.
 */
#include "devices/sound/streams/CKStreamManager.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKObject.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/sound/CKSoundInstanceManager.h"
#include "devices/sound/CKSoundManager.h"
#include "devices/sound/streams/CKStreamGroup.h"
#include "devices/sound/streams/CKStreamObject.h"
#include "devices/sound/streams/CKStreamWave.h"
#include "devices/sound/streams/SoundRecords.h"
#include "formats/KitError.h"

namespace {

// The smallest group record: an empty name and four floats.
constexpr uint32_t kMinGroupRecord = 2 + 16;

}  // namespace

CKStreamManager::CKStreamManager()
    : m_ppGroups(nullptr),
      m_ui32GroupCapacity(0),
      m_ui32GroupCount(0),
      m_ppStreamWaves(nullptr),
      m_ui32WaveCapacity(0),
      m_ui32WaveCount(0),
      m_bHold(0),
      m_pInstances(nullptr) {}

CKStreamManager::~CKStreamManager() {
    PreUnload();
    delete[] m_ppGroups;
    delete[] m_ppStreamWaves;
}

// The counts are zeroed without deleting anything, so existing groups must have gone through
// PreUnload first. An array kept from earlier holds at least kGroupGrowth entries, so setting its
// capacity back to that number never overstates it. A failed allocation leaves capacity 0, and
// AppendGroup or Load allocates later.
void CKStreamManager::Init(CKSoundInstanceManager* a_pInstances) {
    m_pInstances = a_pInstances;
    if (!m_ppGroups) m_ppGroups = new (std::nothrow) CKStreamGroup*[kGroupGrowth]();
    m_ui32GroupCapacity = m_ppGroups ? kGroupGrowth : 0;
    if (!m_ppStreamWaves) m_ppStreamWaves = new (std::nothrow) CKObject*[kGroupGrowth]();
    m_ui32WaveCapacity = m_ppStreamWaves ? kGroupGrowth : 0;
    m_ui32GroupCount = m_ui32WaveCount = 0;
    m_bHold = 0;
}

// The arrays and their capacities stay for the next Load. Waves are dropped from the table but not
// deleted, as they belong elsewhere. With the counts at zero a second call does nothing.
void CKStreamManager::PreUnload() {
    for (uint32_t i = 0; i < m_ui32GroupCount; ++i) delete m_ppGroups[i];
    m_ui32GroupCount = 0;
    m_ui32WaveCount = 0;
}

CKSoundManager* CKStreamManager::GetSoundManager() const { return m_pInstances ? m_pInstances->m_pOwner : nullptr; }

CKStreamManager* CKStreamManager::GetCurrent() {
    CKSoundManager* pSound = CKSoundManager::Get();
    return pSound ? pSound->m_pStreams : nullptr;
}

int CKStreamManager::Notify(int a_iCode) {
    // Load accepts null references and stores them, so an entry can be empty.
    for (uint32_t i = 0; i < m_ui32WaveCount; ++i)
        if (m_ppStreamWaves[i]) m_ppStreamWaves[i]->Notify(a_iCode);
    return 1;
}

// On false the table is unchanged and the group still belongs to the caller, who must delete it.
// With capacity 2 and two groups stored, the third makes an array of 4, copies two pointers and
// goes in at index 2.
bool CKStreamManager::AppendGroup(CKStreamGroup* a_pGroup) {
    if (m_ui32GroupCount == m_ui32GroupCapacity) {
        CKStreamGroup** ppGroups = new (std::nothrow) CKStreamGroup*[m_ui32GroupCapacity + kGroupGrowth]();
        if (!ppGroups) return false;
        for (uint32_t i = 0; i < m_ui32GroupCount; ++i) ppGroups[i] = m_ppGroups[i];
        delete[] m_ppGroups;
        m_ppGroups = ppGroups;
        m_ui32GroupCapacity += kGroupGrowth;
    }
    m_ppGroups[m_ui32GroupCount++] = a_pGroup;
    return true;
}

int CKStreamManager::Load(CKStream* a_pStream) {
    const uint32_t ui32Count = a_pStream->ReadU32();
    // Checked before the vector is sized, at 4 bytes a reference, so that a damaged count does not
    // ask for a huge allocation.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, 4))
        return RefuseSoundRecord(a_pStream, "stream manager", "stream wave count exceeds the stream");
    std::vector<CKObject*> waves(ui32Count, nullptr);
    for (uint32_t i = 0; i < ui32Count; ++i) {
        StreamReadObjectRef(a_pStream, &waves[i]);
        // A wrong class only marks the stream; the loop runs on and the test after it refuses the
        // record. A null reference passes.
        if (waves[i] && !StreamObjectIsKindOf(waves[i], CKStreamWave::kClassId))
            a_pStream->SetReadError();
    }
    if (a_pStream->HasReadError()) return RefuseSoundRecord(a_pStream, "stream manager", "bad stream wave reference or record cut short");
    const uint32_t ui32Groups = a_pStream->ReadU32();
    // A group takes at least 18 bytes, 2 for the length of an empty name and 16 for the floats, so
    // 36 remaining bytes can hold two groups at most.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Groups, kMinGroupRecord))
        return RefuseSoundRecord(a_pStream, "stream manager", "stream group count exceeds the stream");
    // Groups are read aside first; their players come once the whole record has held.
    std::vector<CKStreamGroup*> groups;
    for (uint32_t i = 0; i < ui32Groups; ++i) {
        CKStreamGroup* pGroup = new (std::nothrow) CKStreamGroup(this);
        if (!pGroup || !pGroup->Load(a_pStream, 1)) {
            // The group that failed is not in the list yet, so it is deleted apart from those
            // already read. The manager's own tables have not been touched.
            delete pGroup;
            for (CKStreamGroup* pRead : groups) delete pRead;
            return RefuseSoundRecord(a_pStream, "stream manager", "stream group record cut short");
        }
        groups.push_back(pGroup);
    }
    // The last step that can refuse the record, so it comes before the old groups go. With
    // capacity 2, a record of 5 waves gets a new array of 6.
    if (ui32Count > m_ui32WaveCapacity) {
        CKObject** ppWaves = new (std::nothrow) CKObject*[ui32Count + 1]();
        if (!ppWaves) {
            for (CKStreamGroup* pRead : groups) delete pRead;
            return RefuseSoundRecord(a_pStream, "stream manager", "no memory for the stream waves");
        }
        delete[] m_ppStreamWaves;
        m_ppStreamWaves = ppWaves;
        m_ui32WaveCapacity = ui32Count + 1;
    }
    for (uint32_t i = 0; i < ui32Count; ++i) m_ppStreamWaves[i] = waves[i];
    m_ui32WaveCount = ui32Count;
    // The record replaces the old groups, it does not add to them.
    for (uint32_t i = 0; i < m_ui32GroupCount; ++i) delete m_ppGroups[i];
    m_ui32GroupCount = 0;
    for (CKStreamGroup* pGroup : groups) {
        pGroup->CreatePlayers(1);
        // A group the table has no room for is dropped, and the load still succeeds with the
        // others.
        if (!AppendGroup(pGroup)) delete pGroup;
    }
    // The voices give up the sources the players need.
    if (m_pInstances && ui32Groups) m_pInstances->RebuildVoices();
    return 1;
}

CKStreamGroup* CKStreamManager::FindGroup(const char* a_szName) const {
    if (!a_szName) return nullptr;
    for (uint32_t i = 0; i < m_ui32GroupCount; ++i)
        if (std::strcmp(m_ppGroups[i]->m_szName, a_szName) == 0) return m_ppGroups[i];
    return nullptr;
}

// A group that already exists is returned as it stands; a_ui32Players counts only for a new one.
CKStreamGroup* CKStreamManager::GetOrCreateGroup(const char* a_szName, uint32_t a_ui32Players) {
    if (CKStreamGroup* pGroup = FindGroup(a_szName)) return pGroup;
    CKStreamGroup* pGroup = new (std::nothrow) CKStreamGroup(this);
    if (!pGroup) return nullptr;
    pGroup->SetName(a_szName);
    pGroup->CreatePlayers(a_ui32Players);
    if (!AppendGroup(pGroup)) {
        delete pGroup;
        return nullptr;
    }
    if (m_pInstances && a_ui32Players) m_pInstances->RebuildVoices();
    return pGroup;
}

// This is the group's moving value, which can differ from its setting while a change is under way;
// GetBaseVolume gives the setting. Without the group, 1.0 leaves a product unchanged.
float CKStreamManager::GetMusicCoefficient() const {
    const CKStreamGroup* pGroup = FindGroup(kMusicGroup);
    return pGroup ? pGroup->GetCoefficient() : 1.0f;
}

float CKStreamManager::GetSpeechCoefficient() const {
    const CKStreamGroup* pGroup = FindGroup(kSpeechGroup);
    return pGroup ? pGroup->GetCoefficient() : 1.0f;
}

float CKStreamManager::GetBaseVolume(const char* a_szName) const {
    const CKStreamGroup* pGroup = FindGroup(a_szName);
    return pGroup ? pGroup->m_fBaseVolume : 1.0f;
}

void CKStreamManager::SetMusicVolume(float a_fVolume) {
    if (CKStreamGroup* pGroup = FindGroup(kMusicGroup)) pGroup->SetVolume(a_fVolume);
}

void CKStreamManager::SetSpeechVolume(float a_fVolume) {
    if (CKStreamGroup* pGroup = FindGroup(kSpeechGroup)) pGroup->SetVolume(a_fVolume);
}

// Value and target are set together, so no approach is left to run and the change takes effect at
// once.
void CKStreamManager::ResetGroupVolumes() {
    for (uint32_t i = 0; i < m_ui32GroupCount; ++i) {
        CKStreamGroup* pGroup = m_ppGroups[i];
        pGroup->m_Volume.m_fTarget = pGroup->m_Volume.m_fValue = pGroup->m_fBaseVolume;
    }
}

uint32_t CKStreamManager::CountPlayers() const {
    uint32_t ui32Count = 0;
    for (uint32_t i = 0; i < m_ui32GroupCount; ++i) ui32Count += m_ppGroups[i]->GetPlayerCount();
    return ui32Count;
}

void CKStreamManager::PauseAll() {
    for (uint32_t i = 0; i < m_ui32GroupCount; ++i) {
        // Pausing does not change the list.
        for (CKStreamObject* pObject : m_ppGroups[i]->m_Objects) pObject->Pause();
    }
}

void CKStreamManager::ResumeAll() {
    for (uint32_t i = 0; i < m_ui32GroupCount; ++i)
        for (CKStreamObject* pObject : m_ppGroups[i]->m_Objects) pObject->Resume();
}

// ComputeCommand looks at this flag before anything else and answers OBJ_SUSPENDED, so players
// leave their current state through their own Update and not in this call.
void CKStreamManager::Hold() {
    m_bHold = 1;
    if (m_pInstances) m_pInstances->StopMusicSounds();
}

void CKStreamManager::Update(CKTimer* a_pFrame) {
    DebugHook(6, "--Streams--");
    for (uint32_t i = 0; i < m_ui32GroupCount; ++i) m_ppGroups[i]->Update(a_pFrame);
}

// Each group is updated before it is tested, so calling this repeatedly moves the streams forward
// by itself. It ends at the first group that fails, and the groups after that one are not updated
// by this call. With no groups the answer is true.
bool CKStreamManager::TestAll(int a_iKind) {
    CKClock* pClock = CKYellowPages::GetClock();
    CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
    for (uint32_t i = 0; i < m_ui32GroupCount; ++i) {
        m_ppGroups[i]->Update(pTimer);
        if (!m_ppGroups[i]->Test(a_iKind)) return false;
    }
    return true;
}

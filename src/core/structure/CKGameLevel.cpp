/*
 * Holds the progress entries of one level, which arrive in two loads: kind 7 brings the definition
 * with its lasting entries, kind 0 adds those of the level file to the same lists. Separate
 * counters per list remember what each load brought, so that the level's share can be dropped
 * while the game's share stays. Progress lives in the done bits of the entries: the marking
 * methods set them, ApplyProgress lets the entries act on them, and the counting methods read
 * them. The level's own done bit records that its intro was started.
 */
#include "core/structure/CKGameLevel.h"

#include "core/interfaces/CKSrvCinematicInterface.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/CKLevel.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/structure/CKGameModule.h"
#include "core/structure/CKGameSekens.h"
#include "core/structure/CKGameSpawnPoint.h"
#include "core/structure/CKGameStructure.h"
#include "core/structure/CKGameVideo.h"
#include "core/structure/GameStructureLists.h"

K_REGISTER_CLASS(CKGameLevel);

CKGameLevel::CKGameLevel()
    : m_pGameStructure(nullptr),
      m_i32LevelNumber(-1),
      m_ui32GameModuleCount(0),
      m_ui32LevelModuleCount(0),
      m_ui32GameSpawnPointCount(0),
      m_ui32LevelSpawnPointCount(0),
      m_ui32GameVideoCount(0),
      m_ui32LevelVideoCount(0),
      m_ui32GameSequenceCount(0),
      m_ui32LevelSequenceCount(0),
      m_pIntroCinematic(nullptr),
      m_pLinkedObject(nullptr) {
    // IsCurrent answers false for a null identifier, so a level matches nothing until its
    // definition is loaded.
    m_LevelId.Clear();
}

CKGameLevel::~CKGameLevel() = default;

// The entries' answers are dropped; the linked object and the intro cinematic are not notified.
int CKGameLevel::Notify(int a_iCode) {
    for (CKGameModule* p : m_Modules) p->Notify(a_iCode);
    for (CKGameSpawnPoint* p : m_SpawnPoints) p->Notify(a_iCode);
    for (CKGameVideo* p : m_Videos) p->Notify(a_iCode);
    for (CKGameSekens* p : m_Sequences) p->Notify(a_iCode);
    return 1;
}

// Answers 1 even when reading fails, so a caller has to look at the stream's read error.
int CKGameLevel::Load(CKStream* a_pStream, int a_iKind) {
    CKIdentifiedObject::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    if (a_iKind == 7) {
        StreamReadRef(a_pStream, &m_pGameStructure);
        m_i32LevelNumber = a_pStream->ReadI32();
        m_LevelId.Read(a_pStream);
        m_ui32GameModuleCount = gamelists::ReadRefList(a_pStream, m_Modules);
        // After a read error the remaining lists are skipped, and their counters keep the values
        // they had before.
        if (!a_pStream->HasReadError()) m_ui32GameSpawnPointCount = gamelists::ReadRefList(a_pStream, m_SpawnPoints);
        if (!a_pStream->HasReadError()) m_ui32GameVideoCount = gamelists::ReadRefList(a_pStream, m_Videos);
        if (!a_pStream->HasReadError()) m_ui32GameSequenceCount = gamelists::ReadRefList(a_pStream, m_Sequences);
        if (!a_pStream->HasReadError()) StreamReadRef(a_pStream, &m_pLinkedObject);
    } else if (a_iKind == 0) {
        // The lists come in the same order as in kind 7, but the counts go to the level counters,
        // which DropLevelEntries depends on.
        m_ui32LevelModuleCount = gamelists::ReadRefList(a_pStream, m_Modules);
        if (!a_pStream->HasReadError()) m_ui32LevelSpawnPointCount = gamelists::ReadRefList(a_pStream, m_SpawnPoints);
        if (!a_pStream->HasReadError()) m_ui32LevelVideoCount = gamelists::ReadRefList(a_pStream, m_Videos);
        if (!a_pStream->HasReadError()) m_ui32LevelSequenceCount = gamelists::ReadRefList(a_pStream, m_Sequences);
        if (!a_pStream->HasReadError()) StreamReadRef(a_pStream, &m_pIntroCinematic);
    }
    return 1;
}

// Leaves the level counters and the intro cinematic to ResetLevelPart.
void CKGameLevel::ResetGlobalPart() {
    CKIdentifiedObject::ResetGlobalPart();
    m_pGameStructure = nullptr;
    m_i32LevelNumber = -1;
    m_LevelId.Clear();
    gamelists::Empty(m_Modules);
    gamelists::Empty(m_SpawnPoints);
    gamelists::Empty(m_Videos);
    gamelists::Empty(m_Sequences);
    m_pLinkedObject = nullptr;
    m_ui32GameModuleCount = m_ui32GameSpawnPointCount = m_ui32GameVideoCount = m_ui32GameSequenceCount = 0;
}

// Touches only the counters and the cinematic; the lists keep their entries. Run before
// DropLevelEntries, it would make that method pass counts of zero.
void CKGameLevel::ResetLevelPart() {
    m_ui32LevelModuleCount = m_ui32LevelSpawnPointCount = m_ui32LevelVideoCount = m_ui32LevelSequenceCount = 0;
    m_pIntroCinematic = nullptr;
}

void CKGameLevel::DropLevelEntries() {
    // The cinematic is an object of the level that goes.
    m_pIntroCinematic = nullptr;
    // Each list goes with its own level counter: with five modules from the game file and two from
    // the level file, the count passed is 2.
    gamelists::DropLevelEntries(m_Modules, m_ui32LevelModuleCount, false);
    gamelists::DropLevelEntries(m_SpawnPoints, m_ui32LevelSpawnPointCount, true);
    gamelists::DropLevelEntries(m_Videos, m_ui32LevelVideoCount, true);
    gamelists::DropLevelEntries(m_Sequences, m_ui32LevelSequenceCount, true);
}

void CKGameLevel::Clear() {
    FreePtrArray(m_Modules);
    FreePtrArray(m_SpawnPoints);
    FreePtrArray(m_Videos);
    FreePtrArray(m_Sequences);
    m_pLinkedObject = nullptr;
    CKIdentifiedObject::Clear();
}

// Spawn points take no part in progress, here or in CompleteAll.
void CKGameLevel::ApplyProgress() {
    for (uint32_t i = m_Modules.Count(); i-- > 0;) m_Modules[i]->ApplyProgress();
    for (uint32_t i = m_Videos.Count(); i-- > 0;) m_Videos[i]->ApplyProgress();
    for (uint32_t i = m_Sequences.Count(); i-- > 0;) m_Sequences[i]->ApplyProgress();
}

// Only sets the bits; ApplyProgress is a separate call.
void CKGameLevel::CompleteAll() {
    for (CKGameModule* p : m_Modules) p->SetDoneBit(true);
    for (CKGameVideo* p : m_Videos) p->SetDoneBit(true);
    for (CKGameSekens* p : m_Sequences) p->SetDoneBit(true);
}

bool CKGameLevel::IsCurrent() const {
    // Without this test, an undefined level would match a loaded level whose identifier is null
    // too.
    if (m_LevelId.IsNull()) return false;
    CKLevel* pLevel = CKYellowPages::GetLevel();
    return pLevel && pLevel->GetLevelId().IsEqual(m_LevelId);
}

void CKGameLevel::StartIntroCinematic() {
    if (!m_pIntroCinematic || IsDoneBitSet()) return;
    if (CKSrvCinematicInterface* pCinematics = GetSrvCinematicInterface())
        pCinematics->PlayScene(m_pIntroCinematic);
    // Set even when no cinematic interface was there to play the scene, so the intro is not tried
    // again while the bit stays set. A level without an intro returns earlier and keeps its bit
    // clear.
    SetDoneBit(true);
}

uint32_t CKGameLevel::CountModules(const uint8_t* a_pFilter) const {
    return gamelists::CountFiltered(m_Modules, a_pFilter);
}

// Searches from the end and marks one entry: if entries 1 and 4 name the same video, only 4 is
// marked. False means that the level does not list it.
bool CKGameLevel::MarkVideoSeen(CKObject* a_pVideo) {
    for (uint32_t i = m_Videos.Count(); i-- > 0;)
        if (m_Videos[i]->m_pVideo == a_pVideo) {
            m_Videos[i]->SetDoneBit(true);
            return true;
        }
    return false;
}

// Must search in the same direction as MarkVideoSeen, or a video listed twice could be read from
// the unmarked entry. False covers both unseen and unlisted; ListsVideo tells them apart.
bool CKGameLevel::IsVideoSeen(CKObject* a_pVideo) const {
    for (uint32_t i = m_Videos.Count(); i-- > 0;)
        if (m_Videos[i]->m_pVideo == a_pVideo) return m_Videos[i]->IsDoneBitSet();
    return false;
}

bool CKGameLevel::ListsVideo(CKObject* a_pVideo) const {
    for (const CKGameVideo* p : m_Videos)
        if (p->m_pVideo == a_pVideo) return true;
    return false;
}

// As with videos, only the last matching entry is marked.
bool CKGameLevel::MarkSequencePlayed(CKObject* a_pSequence) {
    for (uint32_t i = m_Sequences.Count(); i-- > 0;)
        if (m_Sequences[i]->m_pSequence == a_pSequence) {
            m_Sequences[i]->SetDoneBit(true);
            return true;
        }
    return false;
}

// Entries that the level file adds are left out, so the total does not depend on whether that file
// is loaded.
uint32_t CKGameLevel::CountScoredModules() const {
    uint32_t ui32Count = 0;
    for (const CKGameModule* p : m_Modules)
        if (p->IsDefinedByGame() && p->m_bScored) ++ui32Count;
    return ui32Count;
}

// Uses the filter of CountScoredModules plus the done test, so the result cannot exceed that
// total, as in 3 of 8. Change both filters together.
uint32_t CKGameLevel::CountCompletedModules() const {
    uint32_t ui32Count = 0;
    for (const CKGameModule* p : m_Modules)
        if (p->IsDefinedByGame() && p->m_bScored && p->IsDone()) ++ui32Count;
    return ui32Count;
}

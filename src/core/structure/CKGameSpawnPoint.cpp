/*
 * Describes a restart place by game level, sector number and beacon handle, and makes it the
 * current one on request. The pointer to the current spawn point is kept in the game structure and
 * reached through the game level, so without a level MakeCurrent does nothing and IsCurrent is
 * false. Load reads the fields in two parts: kind 7 brings what ResetGlobalPart clears, kind 0
 * what ResetLevelPart clears.
 */
#include "core/structure/CKGameSpawnPoint.h"

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/interfaces/CKSrvBeaconInterface.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/CKBeaconSet.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/structure/CKGameLevel.h"
#include "core/structure/CKGameStructure.h"

K_REGISTER_CLASS(CKGameSpawnPoint);

CKGameSpawnPoint::CKGameSpawnPoint()
    : m_pGameLevel(nullptr),
      m_i32Sector(kNoSector),
      m_aui16Beacon{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
      m_pEffect(nullptr),
      m_pLinkedObject(nullptr) {}

CKGameStructure* CKGameSpawnPoint::GetGameStructure() const {
    return m_pGameLevel ? m_pGameLevel->m_pGameStructure : nullptr;
}

bool CKGameSpawnPoint::IsCurrent() const {
    CKGameStructure* pStructure = GetGameStructure();
    return pStructure && pStructure->GetCurrentSpawnPoint() == this;
}

void CKGameSpawnPoint::MakeCurrent() {
    if (CKGameStructure* pStructure = GetGameStructure()) pStructure->SetCurrentSpawnPoint(this);
}

int CKGameSpawnPoint::HandleMessage(uint16_t a_ui16Message, void*) {
    switch (a_ui16Message) {
        case kMakeCurrentMessage:
            MakeCurrent();
            return 0;
        case kMakeStartMessage:
            MakeCurrent();
            // A spawn point without a game level still reports its sector, with -1 as the level
            // number.
            if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager())
                pGame->SetStartPoint(m_pGameLevel ? m_pGameLevel->m_i32LevelNumber : -1, m_i32Sector);
            return 0;
        case kSaveHereMessage:
            MakeCurrent();
            if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) pGame->RequestSave(1, 0);
            return 0;
        default:
            return 1;
    }
}

int CKGameSpawnPoint::Load(CKStream* a_pStream, int a_iKind) {
    CKIdentifiedObject::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    if (a_iKind == 7) {
        StreamReadRef(a_pStream, &m_pGameLevel);
        m_i32Sector = a_pStream->ReadI32();
        StreamReadRef(a_pStream, &m_pLinkedObject);
    } else if (a_iKind == 0) {
        for (uint16_t& ui16Word : m_aui16Beacon) ui16Word = a_pStream->ReadU16();
        StreamReadRef(a_pStream, &m_pEffect);
        if (!a_pStream->HasReadError()) m_Events.Load(a_pStream, 0);
    }
    return 1;
}

namespace {
// The cast relies on BindQuery storing a spawn point as the binding's object.
bool IsCurrentSpawnPoint(CKObject* a_pSpawnPoint, uint32_t) { return static_cast<CKGameSpawnPoint*>(a_pSpawnPoint)->IsCurrent(); }
}  // namespace

int CKGameSpawnPoint::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || a_pBinding->m_ui32QueryId != kIsCurrentQuery) return 1;
    CKQueryBinding::Bind(a_pBinding, &IsCurrentSpawnPoint);
    a_pBinding->m_pObject = this;
    return 0;
}

void CKGameSpawnPoint::ResetGlobalPart() {
    CKIdentifiedObject::ResetGlobalPart();
    m_i32Sector = kNoSector;
    m_pGameLevel = nullptr;
    m_pLinkedObject = nullptr;
}

void CKGameSpawnPoint::ResetLevelPart() {
    for (uint16_t& ui16Word : m_aui16Beacon) ui16Word = 0xFFFF;
    m_pEffect = nullptr;
    m_Events = CKEventList{};
}

// The beacon words stay, unlike in ResetLevelPart: they are plain numbers, while the effect and
// the events belong to the level.
void CKGameSpawnPoint::DropLevelEntries() {
    m_pEffect = nullptr;
    m_Events = CKEventList{};
}

bool CKGameSpawnPoint::HasBeacon() const {
    // One word other than 0xFFFF is enough, so {0xFFFF, 0xFFFF, 0, 0xFFFF} counts as a beacon.
    for (uint16_t ui16Word : m_aui16Beacon)
        if (ui16Word != 0xFFFF) return true;
    return false;
}

bool CKGameSpawnPoint::GetPosition(CVector3* a_pOut) const {
    CKSrvBeaconInterface* pBeacons = CKYellowPages::GetSrvBeacon();
    if (!pBeacons || !HasBeacon()) return false;
    const CKBeaconHandle handle = CKBeaconHandle::FromWords(m_aui16Beacon);
    CKBeaconSectorRecord* pSector = nullptr;
    CKBeaconSet* pSet = nullptr;
    if (!pBeacons->GetBeacon(&handle, &pSector, &pSet)) return false;
    const uint8_t* pBeacon = CKBeaconSet::GetBeacon(pSet, handle.m_ui16Beacon);
    if (!pBeacon) return false;
    CKBeaconSet::GetBeaconPosition(pBeacon, &a_pOut->x, &a_pOut->y, &a_pOut->z);
    return true;
}

// The events fire before the sector is looked at, so false does not mean that nothing happened: it
// says that there is no level, or that the sector is out of range, missing or inactive.
bool CKGameSpawnPoint::Activate() {
    // Starting the spawn point's effect belongs to the effect service, which is not built yet.
    m_Events.Signal(this);
    CKLevel* pLevel = CKYellowPages::GetLevel();
    // Negative numbers are turned away before the cast, which would make 4294967294 of kNoSector
    // (-2). With 5 sectors, 0 to 4 pass.
    if (!pLevel || m_i32Sector < 0 || static_cast<uint32_t>(m_i32Sector) >= pLevel->GetSectorCount()) return false;
    CKSector* pSector = pLevel->GetSector(m_i32Sector);
    return pSector && pSector->IsActive();
}

/*
 * Reads where the three heroes start and works out a start's place and heading on request. Load
 * stores only the beacon handles and the extra values of the start records; GetHeroStart looks the
 * beacon up in the loaded level and writes position and direction into the same record. A start is
 * therefore complete only after GetHeroStart has answered non-null for that hero.
 */
#include "game/structure/CKY6GameSpawnPoint.h"

#include <cmath>

#include "core/interfaces/CKSrvBeaconInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "game/manager/CKGameManagerBase.h"
#include "graphics/scene/CNode.h"

K_REGISTER_CLASS(CKY6GameSpawnPoint);

int CKY6GameSpawnPoint::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const int iResult = CKGameSpawnPoint::HandleMessage(a_ui16Message, a_pParam);
    return iResult == 0 || iResult == 2 || iResult == 3 ? iResult : 1;
}

int CKY6GameSpawnPoint::Load(CKStream* a_pStream, int a_iKind) {
    CKGameSpawnPoint::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    if (a_iKind == 7) {
        m_bFlagged = a_pStream->ReadU8();
    } else if (a_iKind == 0) {
        CKBeaconHandle aBeacons[kHeroCount];
        for (CKBeaconHandle& beacon : aBeacons) {
            uint16_t aui16Words[4];
            a_pStream->ReadU16s(aui16Words, 4);
            beacon = CKBeaconHandle::FromWords(aui16Words);
        }
        const uint8_t ui8Starts = a_pStream->ReadU8();
        if (a_pStream->HasReadError()) return 1;
        if (ui8Starts > kHeroCount)
            return RefuseRecord(a_pStream, "spawn point", "%u hero start records, more than the %u heroes", ui8Starts,
                                kHeroCount), 1;
        // Copied only now, after the beacons and the count have been read and checked, so a
        // refused count leaves the old handles in place.
        for (uint32_t i = 0; i < kHeroCount; ++i) m_HeroBeacons[i] = aBeacons[i];
        // The records come last hero first: with a count of 2 the first one read goes to index 1,
        // the second to index 0, and index 2 keeps its values.
        for (uint32_t i = ui8Starts; i-- > 0;) {
            SHeroStart& start = m_HeroStarts[i];
            start.m_ui8Value0 = a_pStream->ReadU8();
            start.m_ui8Value1 = a_pStream->ReadU8();
            start.m_i32Value = a_pStream->ReadI32();
            start.m_ui8Value2 = a_pStream->ReadU8();
        }
        StreamReadRef(a_pStream, &m_pCameraTarget);
        m_ui8ExtraByte = a_pStream->ReadU8();
    }
    return 1;
}

int CKY6GameSpawnPoint::AfterLoad(int a_iKind) {
    CKGameSpawnPoint::AfterLoad(a_iKind);
    return 1;
}

void CKY6GameSpawnPoint::ResetLevelPart() {
    CKGameSpawnPoint::ResetLevelPart();
    m_pCameraTarget = nullptr;
}

CKObject* CKY6GameSpawnPoint::GetCameraTarget() const {
    if (m_pCameraTarget) return m_pCameraTarget;
    CKGameManagerBase* pGame = CKGameManagerBase::Get();
    return pGame ? pGame->GetCameraTarget() : nullptr;
}

const CKY6GameSpawnPoint::SHeroStart* CKY6GameSpawnPoint::GetHeroStart(uint32_t a_ui32Hero) {
    if (a_ui32Hero >= kHeroCount || m_HeroBeacons[a_ui32Hero].IsNone()) return nullptr;
    CKSrvBeaconInterface* pBeacons = CKYellowPages::GetSrvBeacon();
    CKBeaconSectorRecord* pSector = nullptr;
    CKBeaconSet* pSet = nullptr;
    if (!pBeacons || !pBeacons->GetBeacon(&m_HeroBeacons[a_ui32Hero], &pSector, &pSet)) return nullptr;
    // The angle byte follows the three coordinates.
    if (!pSet || pSet->m_ui8RecordSize < 7) return nullptr;
    const uint8_t* pBeacon = CKBeaconSet::GetBeacon(pSet, m_HeroBeacons[a_ui32Hero].m_ui16Beacon);
    if (!pBeacon) return nullptr;
    SHeroStart& start = m_HeroStarts[a_ui32Hero];
    CKBeaconSet::GetBeaconPosition(pBeacon, &start.m_Position.x, &start.m_Position.y, &start.m_Position.z);
    // A byte of 64 gives 64 * 0.024543693 = 1.5708, a quarter turn, so the direction is about (1,
    // 0, 0); a byte of 0 gives (0, 0, 1).
    const float fAngle = static_cast<float>(pBeacon[6]) * kRadiansPerAngleStep;
    start.m_Direction = CVector3{std::sin(fAngle), 0.0f, std::cos(fAngle)};
    // Points into this object: the next successful call for the same hero rewrites it.
    return &start;
}

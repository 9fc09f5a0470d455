// The spawner's pool of balls and the effects it shows.
#include "puzzles/balls/CKHeroBallSpawnerCpnt.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "effects/icons/CKInputIconFxData.h"
#include "effects/icons/CKInputIconNodeFx.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "graphics/scene/CNode.h"
#include "graphics/shadows/CKSrvShadow.h"
#include "puzzles/CameraValueSet.h"
#include "puzzles/balls/CKHkHeroBall.h"

K_REGISTER_CLASS(CKHeroBallSpawnerCpnt);

CKHeroBallSpawnerCpnt::~CKHeroBallSpawnerCpnt() { FreePool(); }

// Frees the array of pointers, not the balls they point to. Pointer and count are reset together,
// so the loops over the pool then find nothing.
void CKHeroBallSpawnerCpnt::FreePool() {
    MemFree(m_ppBalls);
    m_ppBalls = nullptr;
    m_ui8BallCount = 0;
}

int CKHeroBallSpawnerCpnt::Load(CKStream* a_pStream, int a_iKind) {
    // Other kinds are answered with success and nothing is read from the stream.
    if (a_iKind != 0) return 1;
    auto refuse = [&](const char* a_szWhat) { return RefuseRecord(a_pStream, "ball spawner component", "%s", a_szWhat); };
    const uint8_t ui8Count = a_pStream->ReadU8();
    // The count is checked before memory is taken for it.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui8Count, 4)) return refuse("cut short in its pool");
    CKHkHeroBall** ppBalls = nullptr;
    if (ui8Count) {
        ppBalls = static_cast<CKHkHeroBall**>(MemCalloc(ui8Count, sizeof(CKHkHeroBall*)));
        if (!ppBalls) return refuse("no memory for its pool");
    }
    // An empty entry is noted, not refused on the spot, since it matters just when the stream has
    // a resolver.
    bool bEmptyEntry = false;
    for (uint32_t i = 0; i < ui8Count; ++i) {
        StreamReadRef(a_pStream, &ppBalls[i]);
        bEmptyEntry = bEmptyEntry || !ppBalls[i];
    }
    CParticlesNodeFx *pMarker = nullptr, *pEmit = nullptr;
    CKInputIconFxData* pIconData = nullptr;
    CKObject* pCameraTargets = nullptr;
    StreamReadRef(a_pStream, &pMarker);
    StreamReadRef(a_pStream, &pEmit);
    StreamReadRef(a_pStream, &pIconData);
    StreamReadRef(a_pStream, &pCameraTargets);
    const char* szFault = nullptr;
    if (a_pStream->HasReadError())
        szFault = "cut short, or a reference to something of another kind";
    else if (a_pStream->GetReferenceResolver() && bEmptyEntry)
        // Every pool entry is a ball the spawner respawns and breaks.
        szFault = "a pool entry that names no ball";
    if (szFault) {
        // The new array is not yet the component's, so it has to be freed here; the old pool stays
        // as it was.
        MemFree(ppBalls);
        return refuse(szFault);
    }
    FreePool();
    m_ppBalls = ppBalls;
    // Other methods call through the pool's pointers without a null test. With a resolver the
    // check above has ruled out empty entries; without one the count becomes 0 and the array is
    // dropped.
    m_ui8BallCount = a_pStream->GetReferenceResolver() ? ui8Count : 0;
    if (!m_ui8BallCount) {
        MemFree(m_ppBalls);
        m_ppBalls = nullptr;
    }
    m_pMarkerFx = pMarker;
    m_pEmitFx = pEmit;
    m_pIconFxData = pIconData;
    m_pCameraTargets = pCameraTargets;
    m_bReleasedThisFrame = 0;
    return 1;
}

void CKHeroBallSpawnerCpnt::ReleaseAll() {
    // A second call does nothing until the flag is cleared, which Load and OnLoaded do.
    if (m_bReleasedThisFrame) return;
    m_bReleasedThisFrame = 1;
    // The unsigned index is tested before it is lowered: three balls give 2, 1, 0, and an empty
    // pool gives no pass.
    for (uint32_t i = m_ui8BallCount; i-- > 0;) {
        m_ppBalls[i]->SetOutOfPlay(true);
        m_ppBalls[i]->SetCarried(false);
    }
}

CKHkHeroBall* CKHeroBallSpawnerCpnt::SpawnBall(const CVector3& a_Position, float a_fFuse, float a_fSpawnRadius,
                                               float a_fFuseEndRadius, float a_fFullRadius, bool a_bFuseByHero) {
    for (uint32_t i = m_ui8BallCount; i-- > 0;) {
        CKHkHeroBall* pBall = m_ppBalls[i];
        if (pBall->IsInPlay()) continue;
        // The fuse, radii and fuse flag have to be set before Respawn, which sizes the ball and
        // starts its timer from them.
        pBall->SetFuseTime(a_fFuse);
        pBall->m_fSpawnRadius = a_fSpawnRadius;
        pBall->m_fFuseEndRadius = a_fFuseEndRadius;
        pBall->m_fFullRadius = a_fFullRadius;
        pBall->SetFlag(CKHkHeroBall::FLAG_FUSE_BY_HERO, a_bFuseByHero);
        pBall->Respawn(&a_Position);
        // These two must follow Respawn, which clears the carried flag and sets the playable one.
        pBall->SetCarried(true);
        pBall->SetFlag(CKHkHeroBall::FLAG_PLAYABLE, false);
        return pBall;
    }
    return nullptr;
}

bool CKHeroBallSpawnerCpnt::HasFreeBall() const {
    for (uint32_t i = 0; i < m_ui8BallCount; ++i)
        if (!m_ppBalls[i]->IsInPlay()) return true;
    return false;
}

bool CKHeroBallSpawnerCpnt::BreakFarthest(const CVector3& a_Point) {
    CKHkHeroBall* pFarthest = nullptr;
    float fFarthest = 0.0f;
    for (uint32_t i = 0; i < m_ui8BallCount; ++i) {
        CKHkHeroBall* pBall = m_ppBalls[i];
        if (!pBall->IsInPlay()) continue;
        CVector3 position, d;
        pBall->GetPosition(&position);
        Vector3Subtract(&d, &position, &a_Point);
        // Squared distance against kBreakWeight 100: a plain ball must lie more than 10 units
        // away. A touched or drawn one counts a quarter, so more than 20 units; one that is both
        // counts a sixteenth, so more than 40.
        float fWeight = Vector3LengthSquared(&d);
        if (pBall->IsTouched()) fWeight *= kTouchedWeight;
        if (pBall->IsCarried()) fWeight = 0.0f;
        if (pBall->GetNode() && CKSrvShadow::WasDrawn(pBall->GetNode())) fWeight *= kSeenWeight;
        // The first ball in play is taken even with weight 0; on a tie the earlier one stays.
        if (!pFarthest || fWeight > fFarthest) {
            pFarthest = pBall;
            fFarthest = fWeight;
        }
    }
    // A carried ball may be the one chosen when nothing weighs more, but its weight of 0 fails
    // here. The negated comparison also turns away a weight that is not a number.
    if (!pFarthest || !(fFarthest > kBreakWeight)) return false;
    // Broken silently, so the ball's event lists are not signalled.
    pFarthest->Break(pFarthest->m_vDirection, true);
    return true;
}

void CKHeroBallSpawnerCpnt::ShowMarkerAt(const CVector3& a_Point) {
    if (!m_pMarkerFx) return;
    // The marker is moved before its burst is started, so that the burst belongs to the new place.
    MatrixSetPos(m_pMarkerFx->GetModellingMatrix(), &a_Point);
    m_pMarkerFx->MarkChanged();
    m_pMarkerFx->SetFlags(CParticlesNodeFx::kBurst);
    m_pMarkerFx->SetEmitting(true);
}

void CKHeroBallSpawnerCpnt::AddEmissionPoint(const CVector3& a_Point) {
    // A point beyond the emitter's capacity is dropped without notice.
    if (!m_pEmitFx || m_pEmitFx->GetEmissionPointCount() >= CKParticlesNodeInterface::kMaxEmissionPoints) return;
    CVector3 local;
    // Points are handed to the emitter in its own space, not in world space.
    m_pEmitFx->WorldToLocal(&a_Point, &local);
    if (m_pEmitFx->AddEmissionPoint(&local, nullptr)) m_pEmitFx->SetFlags(CParticlesNodeFx::kPointsChanged);
}

CKInputIconNodeFx* CKHeroBallSpawnerCpnt::TakeIcon(void* a_pOwner) {
    if (!m_pIconFxData) return nullptr;
    // A borrowed node of another type comes out as null.
    return dynamic_cast<CKInputIconNodeFx*>(BorrowFxNode(m_pIconFxData, a_pOwner, true));
}

uint32_t CKHeroBallSpawnerCpnt::GetCameraTarget() const {
    // The cast gives null both for a missing object and for one that is no value set, so both
    // answer 0.
    auto* pSet = dynamic_cast<CKCameraValueSetInterface*>(m_pCameraTargets);
    if (!pSet) return 0;
    const uint32_t* pValues = nullptr;
    uint32_t ui32Count = 0;
    if (!pSet->GetCameraValues(&pValues, &ui32Count) || !pValues || ui32Count == 0) return pSet->GetDefaultCameraValue();
    return pValues[0];
}

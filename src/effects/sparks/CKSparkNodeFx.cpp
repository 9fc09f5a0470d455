/*
 * Plays spark data by moving sparks between a free and a live list that share the link m_pNext,
 * with m_i32LiveCount following the live one. Loading checks the particle tank and the chain.
 * Start copies the placement, sets the texture and sends the first burst; Update then moves the
 * sparks, writes their matrices and colours to the tank, emits further bursts and calls End when
 * nothing is left to play. End puts the live sparks back and may run while idle, as it does when
 * Start finds nothing to play.
 */
#include "effects/sparks/CKSparkNodeFx.h"

#include <cmath>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKVisualRandom.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "effects/scene/NeverCulledSphere.h"
#include "effects/sparks/CKSpark.h"
#include "effects/sparks/CKSparkFxData.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CParticleGeometry.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/SceneLoadErrors.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"

K_REGISTER_CLASS(CKSparkNodeFx);

namespace {

constexpr const char* kSparkNodeRecord = "spark node";
// Never culled: the sparks fly wherever their data sends them.
constexpr float kSparkUnboundRadius = 100000.0f;
// The tank flag the spark tank carries beside its updated flag.
constexpr uint32_t kSparkTankFlag = 0x80000;


CParticleGeometry* SparkTankGeometry(CKObject* a_pNode) {
    if (!a_pNode || !a_pNode->IsKindOf(CNode::kClassId)) return nullptr;
    CGeometry* pFirst = static_cast<CNode*>(a_pNode)->m_pFirstRenderable;
    return pFirst && pFirst->IsKindOf(CParticleGeometry::kClassId) ? static_cast<CParticleGeometry*>(pFirst) : nullptr;
}

// A colour channel's integer part, kept to a byte.
uint8_t SparkChannel(float a_fValue) {
    // Written as a negated test so that a NaN gives 0 too. The conversion cuts the fraction: 254.9
    // gives 254, and 300 is held at 255. The limits come first because converting an out-of-range
    // float to a byte is undefined.
    if (!(a_fValue > 0.0f)) return 0;
    return a_fValue >= 255.0f ? 255 : static_cast<uint8_t>(a_fValue);
}

// Each channel A + u01 x (B - A), channels 3, 2 and 1 drawn first, then 0.
CColor SparkRandomColour(const CColor& a_A, const CColor& a_B) {
    uint8_t aui8A[4], aui8B[4], aui8Out[4];
    std::memcpy(aui8A, &a_A, 4);
    std::memcpy(aui8B, &a_B, 4);
    for (int c : {3, 2, 1, 0})
        aui8Out[c] =
            SparkChannel(float(aui8A[c]) + CKVisualRandom::NextFraction() * (float(aui8B[c]) - float(aui8A[c])));
    CColor out;
    std::memcpy(&out, aui8Out, 4);
    return out;
}

// The camera's world rows the sparks are turned to face: without a camera node, the
// world's own.
void SparkCameraRows(CVector3* a_pAt, CVector3* a_pRight) {
    *a_pAt = CVector3{0.0f, 0.0f, 1.0f};
    *a_pRight = CVector3{1.0f, 0.0f, 0.0f};
    if (!g_pCameraNode) return;
    const CMatrix* pWorld = g_pCameraNode->GetWorldMatrix();
    *a_pAt = pWorld->m_At;
    *a_pRight = pWorld->m_Right;
}

// Moves the spark for a_fDt and gives its matrix entry: stretched along its travel by its
// along size, across it (facing the camera) by its across size.
void SparkMove(CKSpark* a_pSpark, float a_fDt, const CVector3& a_At, const CVector3& a_Right, CMatrix* a_pEntry) {
    CKSpark& spark = *a_pSpark;
    // Drag grows with the square of the speed: at speed 10, drag 0.1 and a step of 0.1 the loss is
    // 0.1 x 0.1 x 10 x 10 = 1, leaving 9.
    const float fSpeed = spark.m_fSpeed - a_fDt * spark.m_fDrag * spark.m_fSpeed * std::fabs(spark.m_fSpeed);
    // A spark whose speed came to 0 stays where it is.
    if (fSpeed != 0.0f) {
        const CVector3 velocity{spark.m_vDirection.x * fSpeed, spark.m_vDirection.y * fSpeed,
                                spark.m_vDirection.z * fSpeed};
        spark.m_vPosition.x += a_fDt * velocity.x;
        spark.m_vPosition.y += a_fDt * velocity.y;
        spark.m_vPosition.z += a_fDt * velocity.z;
        // Acceleration only bends the path, because the sum is normalised and the speed kept is
        // the one after drag. A velocity of (10, 0, 0) with an acceleration of (0, -10, 0) over
        // 0.1 gives (10, -1, 0), a slightly tilted direction, and the speed stays 10.
        CVector3 direction{velocity.x + a_fDt * spark.m_vAcceleration.x, velocity.y + a_fDt * spark.m_vAcceleration.y,
                           velocity.z + a_fDt * spark.m_vAcceleration.z};
        Vector3Normalize(&direction);
        spark.m_vDirection = direction;
        spark.m_fSpeed = fSpeed < 0.0f ? 0.0f : fSpeed;
    }
    spark.m_fSizeAlong += a_fDt * spark.m_fSizeAlongSpeed;
    spark.m_fSizeAcross += a_fDt * spark.m_fSizeAcrossSpeed;

    a_pEntry->SetIdentity();
    CVector3 right = spark.m_vDirection;
    Vector3Normalize(&right);
    // A spark flying along the camera's at row fixes no plane with it, so when the first build
    // fails the right row is used; no direction is parallel to both.
    if (!a_pEntry->BuildRightFixed(&right, &a_At)) a_pEntry->BuildRightFixed(&right, &a_Right);
    a_pEntry->ScaleAxes(spark.m_fSizeAlong, spark.m_fSizeAcross, 1.0f);
    MatrixSetPos(a_pEntry, &spark.m_vPosition);

    // Compares the shown bytes, so the fade stops once they match the end colour. The matrix entry
    // has to be complete by now, since the colour part can return early.
    if (std::memcmp(&spark.m_cColour, &spark.m_cEndColour, 4) == 0) return;
    uint8_t aui8End[4];
    std::memcpy(aui8End, &spark.m_cEndColour, 4);
    float fDistanceSq = 0.0f;
    for (int c = 0; c < 4; ++c) {
        const float fGap = float(aui8End[c]) - spark.m_afColour[c];
        fDistanceSq += fGap * fGap;
    }
    const float fDistance = std::sqrt(fDistanceSq);
    // The rate is in units of 255. One channel going from 255 to 0 over a life of 2 has the rate
    // 0.5, so a step of 0.1 moves it by 12.75, to 242.25, shown as 242.
    const float fStep = a_fDt * spark.m_fColourRate * 255.0f;
    // Lands on the end colour instead of passing it; the test for 0 keeps the division below from
    // dividing by zero.
    if (fDistance < fStep || fDistance == 0.0f) {
        spark.m_cColour = spark.m_cEndColour;
        for (int c = 0; c < 4; ++c) spark.m_afColour[c] = float(aui8End[c]);
        return;
    }
    uint8_t aui8Colour[4];
    for (int c = 0; c < 4; ++c) {
        // The float channels carry the fractions from frame to frame. With bytes alone, a channel
        // at 100 rising by 0.4 a frame would be cut back to 100 each time and never move.
        spark.m_afColour[c] += (float(aui8End[c]) - spark.m_afColour[c]) * fStep / fDistance;
        aui8Colour[c] = SparkChannel(spark.m_afColour[c]);
    }
    std::memcpy(&spark.m_cColour, aui8Colour, 4);
}

}  // namespace

CKSparkNodeFx::~CKSparkNodeFx() { FreeMatrix(); }

void CKSparkNodeFx::FreeMatrix() {
    if (m_pMatrix) CMatrix::Destroy(m_pMatrix);
    m_pMatrix = nullptr;
}

int CKSparkNodeFx::LoadFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    if (a_pStream->Remaining() < 8)
        return RefuseRecord(a_pStream, kSparkNodeRecord, "the record ends inside its first spark and spark count");
    CKSpark* pFirst = StreamReadRecordRef<CKSpark>(a_pStream, kSparkNodeRecord, "first spark");
    const int32_t i32Count = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) return kSceneLoadFailed;  // refused by the reference reader
    if (i32Count < 0 || i32Count > kMaxSparks)
        return RefuseRecord(a_pStream, kSparkNodeRecord, "a spark count of %d, not 0 to %d", int(i32Count),
                            int(kMaxSparks));
    // Checked here so that StepSparks has a matrix and a colour entry for each spark counted.
    // Without a scene node the checks are skipped; Start then finds no tank and ends at once.
    if (m_pNode) {
        CParticleGeometry* pGeometry = SparkTankGeometry(m_pNode);
        KitParticleTank* pTank = pGeometry ? pGeometry->GetParticleTank() : nullptr;
        if (!pTank || (pTank->m_ui32DataFlags & kTankArrays) != kTankArrays)
            return RefuseRecord(a_pStream, kSparkNodeRecord,
                                "its scene node's first renderable is no particle tank with matrices and colours");
        if (uint32_t(i32Count) > pTank->m_ui32MaxCount)
            return RefuseRecord(a_pStream, kSparkNodeRecord, "%d sparks, its particle tank holds %u", int(i32Count),
                                pTank->m_ui32MaxCount);
    }
    // Spawn reads this matrix without a test, so a node that cannot get one is refused here, and
    // Start does not play without it.
    if (!m_pMatrix) m_pMatrix = CMatrix::Create();
    if (!m_pMatrix) return RefuseRecord(a_pStream, kSparkNodeRecord, "no memory for its placement");
    m_pFree = pFirst;
    m_i32SparkCount = i32Count;
    return 1;
}

void CKSparkNodeFx::SaveFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return;
    // Idle, the free list is the whole chain.
    StreamWriteObjectRef(a_pStream, m_pFree);
    a_pStream->WriteI32(m_i32SparkCount);
}

int CKSparkNodeFx::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return CKNodeFx3d::Notify(a_iCode);
}

int CKSparkNodeFx::AfterLoad(int a_iKind) {
    CKNodeFx3d::AfterLoad(a_iKind);
    if (a_iKind != 0) return 1;
    m_pGeometry = SparkTankGeometry(m_pNode);
    SetNeverCulledSphere(m_pGeometry, kSparkUnboundRadius);
    if (KitParticleTank* pTank = GetTank()) {
        pTank->m_afSize[0] = pTank->m_afSize[1] = 0.0f;
        pTank->m_ui32Flags |= kSparkTankFlag;
    }
    // The chain is whole only once every spark is loaded: a loop, or a link into a chain
    // another node took, would let two lists share sparks.
    if (CutListLoop(m_pFree, &CKSpark::m_pNext))
        ReportRecordFault(kSparkNodeRecord, "its chain of sparks loops; it is cut where it closes");
    // Walks the links rather than the sparks, so the cut can clear the link leading in, even
    // m_pFree itself: in a chain A, B, C where B is another node's, A stays and its link becomes
    // null. A loop has to be cut before this, or the walk would not end. The spark count stays as
    // loaded, since Emit also stops when the free list is empty.
    for (CKSpark** ppLink = &m_pFree; *ppLink; ppLink = &(*ppLink)->m_pNext) {
        CKSpark* pSpark = *ppLink;
        if (pSpark->m_pChainOwner && pSpark->m_pChainOwner != this) {
            ReportRecordFault(kSparkNodeRecord, "its chain runs into another spark node's; it is cut there");
            *ppLink = nullptr;
            break;
        }
        pSpark->m_pChainOwner = this;
    }
    m_pLive = nullptr;
    m_i32LiveCount = 0;
    return 1;
}

void CKSparkNodeFx::Release() {
    // The sparks and the geometry go with the level.
    m_pLive = m_pFree = nullptr;
    m_i32LiveCount = 0;
    m_pGeometry = nullptr;
    FreeMatrix();
    CKNodeFx3d::Release();
}

const CKSparkFxData* CKSparkNodeFx::GetSparkData() const { return dynamic_cast<const CKSparkFxData*>(m_pFxData); }

KitParticleTank* CKSparkNodeFx::GetTank() const { return m_pGeometry ? m_pGeometry->GetParticleTank() : nullptr; }

void CKSparkNodeFx::Start() {
    CKNodeFx3d::Start();
    Unfreeze();
    const CKSparkFxData* pData = GetSparkData();
    KitParticleTank* pTank = GetTank();
    // Nothing to play, or nowhere to show it.
    if (!pData || !pTank || !m_pMatrix) {
        End();
        return;
    }
    // Copied, so changing the data's placement later does not shift a node that is already
    // playing.
    if (pData->m_pPlacement)
        m_pMatrix->Copy(pData->m_pPlacement);
    else
        m_pMatrix->SetIdentity();
    if (KitMaterial* pMaterial = KitParticleTankGetMaterial(pTank)) {
        if (pMaterial->m_pTexture != pData->m_pTexture) {
            if (pData->m_pTexture) KitTextureAddRef(pData->m_pTexture);  // the material keeps its own
            KitMaterialSetTexture(pMaterial, pData->m_pTexture);
        }
    }
    m_pGeometry->SetTransparencyMode(pData->m_ui8Transparency);
    // Bounds the burst by the sparks not yet live: with 50 sparks, 45 of them live, and a burst of
    // 10, 5 are sent. This keeps m_i32LiveCount from passing m_i32SparkCount.
    const int32_t i32Room = m_i32SparkCount - m_i32LiveCount;
    Emit(i32Room < int32_t(pData->m_ui8BurstCount) ? i32Room : int32_t(pData->m_ui8BurstCount));
    m_fNextEmission = pData->m_fInterval + CKVisualRandom::NextSigned() * pData->m_fIntervalVariation;
    // Set after the burst above, which therefore comes even with a duration of 0.
    m_fEmitTimeLeft = pData->m_fEmitDuration;
}

void CKSparkNodeFx::End() {
    CKNodeFx3d::End();
    Freeze();
    // Each spark goes to the head of the free list, which turns the order round: live 1, 2, 3 and
    // free 4 become free 3, 2, 1, 4. The live head moves on before the link is rewritten, or the
    // rest of the list would be lost.
    while (CKSpark* pSpark = m_pLive) {
        m_pLive = pSpark->m_pNext;
        pSpark->m_pNext = m_pFree;
        m_pFree = pSpark;
    }
    m_i32LiveCount = 0;
    if (KitParticleTank* pTank = GetTank()) {
        pTank->m_ui32Count = 0;
        if (KitMaterial* pMaterial = KitParticleTankGetMaterial(pTank)) KitMaterialSetTexture(pMaterial, nullptr);
    }
}

void CKSparkNodeFx::Emit(int32_t a_i32Count) {
    const CKSparkFxData* pData = GetSparkData();
    if (!pData) return;
    // Stops early when the chain holds fewer sparks than the count says, and sends none for a
    // count of 0 or less.
    for (int32_t i = 0; i < a_i32Count && m_pFree; ++i) {
        CKSpark* pSpark = m_pFree;
        m_pFree = pSpark->m_pNext;
        pSpark->m_pNext = m_pLive;
        m_pLive = pSpark;
        ++m_i32LiveCount;
        Spawn(pSpark, *pData);
    }
}

void CKSparkNodeFx::Spawn(CKSpark* a_pSpark, const CKSparkFxData& a_Data) {
    CKSpark& spark = *a_pSpark;
    const CMatrix& place = *m_pMatrix;
    // Somewhere in the box about the placement's position.
    const float fRight = CKVisualRandom::NextSigned() * 0.5f * a_Data.m_vEmitterSize.x;
    const float fUp = CKVisualRandom::NextSigned() * 0.5f * a_Data.m_vEmitterSize.y;
    const float fAt = CKVisualRandom::NextSigned() * 0.5f * a_Data.m_vEmitterSize.z;
    spark.m_vPosition = CVector3{place.m_Pos.x + fRight * place.m_Right.x + fUp * place.m_Up.x + fAt * place.m_At.x,
                                 place.m_Pos.y + fRight * place.m_Right.y + fUp * place.m_Up.y + fAt * place.m_At.y,
                                 place.m_Pos.z + fRight * place.m_Right.z + fUp * place.m_Up.z + fAt * place.m_At.z};
    // Direction and acceleration draw z first.
    CVector3 local;
    local.z = a_Data.m_vDirection.z + CKVisualRandom::NextSigned() * a_Data.m_vDirectionVariation.z;
    local.y = a_Data.m_vDirection.y + CKVisualRandom::NextSigned() * a_Data.m_vDirectionVariation.y;
    local.x = a_Data.m_vDirection.x + CKVisualRandom::NextSigned() * a_Data.m_vDirectionVariation.x;
    // Of the two vectors drawn here only the direction is turned by the placement. The
    // acceleration stays in world axes, so a pull of (0, -10, 0) points the same way however the
    // beacon is turned.
    place.TransformVectors(&spark.m_vDirection, &local, 1);
    Vector3Normalize(&spark.m_vDirection);
    spark.m_vAcceleration.z = a_Data.m_vAcceleration.z + CKVisualRandom::NextSigned() * a_Data.m_vAccelVariation.z;
    spark.m_vAcceleration.y = a_Data.m_vAcceleration.y + CKVisualRandom::NextSigned() * a_Data.m_vAccelVariation.y;
    spark.m_vAcceleration.x = a_Data.m_vAcceleration.x + CKVisualRandom::NextSigned() * a_Data.m_vAccelVariation.x;
    spark.m_fSizeAcross =
        a_Data.m_vStartSize.m_fAcross + CKVisualRandom::NextSigned() * a_Data.m_vStartSizeVariation.m_fAcross;
    spark.m_fSizeAlong =
        a_Data.m_vStartSize.m_fAlong + CKVisualRandom::NextSigned() * a_Data.m_vStartSizeVariation.m_fAlong;
    const float fEndAcross =
        a_Data.m_vEndSize.m_fAcross + CKVisualRandom::NextSigned() * a_Data.m_vEndSizeVariation.m_fAcross;
    const float fEndAlong =
        a_Data.m_vEndSize.m_fAlong + CKVisualRandom::NextSigned() * a_Data.m_vEndSizeVariation.m_fAlong;
    spark.m_fAge = 0.0f;
    // A life of 0 or less ends before the spark is first moved: its speeds are never used.
    spark.m_fLife = a_Data.m_fLife + CKVisualRandom::NextSigned() * a_Data.m_fLifeVariation;
    // Divided by the spark's own life, so the sizes reach their end values as it dies: from 1 to 3
    // over a life of 2 is 1 per second.
    spark.m_fSizeAcrossSpeed = (fEndAcross - spark.m_fSizeAcross) / spark.m_fLife;
    spark.m_fSizeAlongSpeed = (fEndAlong - spark.m_fSizeAlong) / spark.m_fLife;
    spark.m_fSpeed = a_Data.m_fSpeed + CKVisualRandom::NextSigned() * a_Data.m_fSpeedVariation;
    const float fDrag = a_Data.m_fDrag + CKVisualRandom::NextSigned() * a_Data.m_fDragVariation;
    // A negative drag would make SparkMove speed the spark up.
    spark.m_fDrag = fDrag > 0.0f ? fDrag : 0.0f;
    CColor start;
    if (a_Data.m_ui16SparkFlags & CKSparkFxData::kRandomColours) {
        start = SparkRandomColour(a_Data.m_cStartColourA, a_Data.m_cStartColourB);
        spark.m_cEndColour = SparkRandomColour(a_Data.m_cEndColourA, a_Data.m_cEndColourB);
    } else {
        start = a_Data.m_cStartColourA;
        spark.m_cEndColour = a_Data.m_cEndColourA;
    }
    spark.m_cColour = start;
    uint8_t aui8Start[4], aui8End[4];
    std::memcpy(aui8Start, &start, 4);
    std::memcpy(aui8End, &spark.m_cEndColour, 4);
    float fDistanceSq = 0.0f;
    for (int c = 0; c < 4; ++c) {
        spark.m_afColour[c] = float(aui8Start[c]);
        const float fGap = float(aui8End[c]) - float(aui8Start[c]);
        fDistanceSq += fGap * fGap;
    }
    spark.m_fColourRate = std::sqrt(fDistanceSq) / spark.m_fLife / 255.0f;
}

void CKSparkNodeFx::StepSparks(float a_fDt) {
    KitParticleTank* pTank = GetTank();
    uint8_t* pMatrices = pTank ? KitParticleTankLock(pTank, KIT_PRT_MATRIX) : nullptr;
    uint8_t* pColours = pTank ? KitParticleTankLock(pTank, KIT_PRT_COLOUR) : nullptr;
    // Without a tank, or when either lock gives null, the room is 0: the sparks still move and
    // age, but nothing is written.
    const uint32_t ui32Room = pTank && pMatrices && pColours ? pTank->m_ui32MaxCount : 0;
    CVector3 cameraAt, cameraRight;
    SparkCameraRows(&cameraAt, &cameraRight);
    uint32_t ui32Written = 0;
    CMatrix entry;
    // ppLink is the link that leads to the current spark, so a dead one is taken out without
    // knowing its predecessor. That link then holds the next spark and must not be advanced.
    for (CKSpark** ppLink = &m_pLive; *ppLink;) {
        CKSpark* pSpark = *ppLink;
        // Age is tested before the move: with a life of 0.25 and steps of 0.1 a spark is moved at
        // ages 0, 0.1 and 0.2 and freed on the fourth step.
        if (pSpark->m_fAge < pSpark->m_fLife) {
            SparkMove(pSpark, a_fDt, cameraAt, cameraRight, &entry);
            pSpark->m_fAge += a_fDt;
            if (ui32Written < ui32Room) {
                // Live sparks are packed from entry 0 without gaps, so ui32Written can serve as
                // the tank's count.
                std::memcpy(pMatrices + size_t(ui32Written) * sizeof(CMatrix), &entry, sizeof(CMatrix));
                std::memcpy(pColours + size_t(ui32Written) * 4, &pSpark->m_cColour, 4);
                ++ui32Written;
            }
            ppLink = &pSpark->m_pNext;
        } else {
            *ppLink = pSpark->m_pNext;
            pSpark->m_pNext = m_pFree;
            m_pFree = pSpark;
            --m_i32LiveCount;
        }
    }
    if (pTank) {
        m_pGeometry->UnlockParticles();
        pTank->m_ui32Flags |= KIT_PRT_TANK_STREAMED;
        pTank->m_ui32Count = ui32Written;
    }

    const CKSparkFxData* pData = GetSparkData();
    if (!pData || (pData->m_ui16SparkFlags & CKSparkFxData::kSingleBurst)) return;
    m_fNextEmission -= a_fDt;
    // The timer restarts from a new interval and drops the overrun, so a step sends at most one
    // burst: an interval of 0.1 and a step of 0.5 give one. Its sparks join after the walk above
    // and are first moved and shown in the next step.
    if (m_fNextEmission < 0.0f && (m_fEmitTimeLeft > 0.0f || (pData->m_ui16SparkFlags & CKSparkFxData::kEndless))) {
        // Counted in 32 bits, and never more than the sparks not yet live.
        const int32_t i32Room = m_i32SparkCount - m_i32LiveCount;
        Emit(i32Room < int32_t(pData->m_ui8BurstCount) ? i32Room : int32_t(pData->m_ui8BurstCount));
        m_fNextEmission = pData->m_fInterval + CKVisualRandom::NextSigned() * pData->m_fIntervalVariation;
    }
}

void CKSparkNodeFx::Update(CKTimer* a_pFrame) {
    const CKSparkFxData* pData = GetSparkData();
    if (!pData) {
        End();
        return;
    }
    if (!a_pFrame) return;
    const float fDt = a_pFrame->GetDelta(0);
    // Stepped before the time left is lowered, so a burst due in the frame where the duration runs
    // out is still sent.
    StepSparks(fDt);
    m_fEmitTimeLeft -= fDt;
    // An endless node is only stopped; a single burst is over with its last spark.
    const uint16_t ui16Flags = pData->m_ui16SparkFlags;
    // The single burst flag wins over the endless one, here as in StepSparks. The end of emission
    // is not enough to stop: with a duration of 1 and a life of 2 the node can play on until about
    // 3.
    const bool bNoMore = (ui16Flags & CKSparkFxData::kSingleBurst) ||
                         (m_fEmitTimeLeft < 0.0f && !(ui16Flags & CKSparkFxData::kEndless));
    if (!m_pLive && bNoMore) End();
}

/*
 * Plays a one-shot splash on two scene nodes and two particle components. Splash resets the clock
 * through Start, shows and places both nodes, fires the bursts and sets kActive; from then on
 * Update adds up time and applies the data's curves until the duration is reached, when End
 * freezes everything again. kActive is what makes Update work, so Start alone animates nothing.
 */
#include "effects/ground/CKWaterSplashNodeFx.h"

#include <cmath>
#include <initializer_list>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "effects/ground/CKWaterSplashFxData.h"
#include "effects/particles/CKParticlesCpnt.h"
#include "graphics/render/CGeometry.h"
#include "graphics/scene/CNode.h"

K_REGISTER_CLASS(CKWaterSplashNodeFx);

namespace {

constexpr const char* kWaterSplashNodeRecord = "water splash node";
// The second node, the flag byte and the two components.
constexpr int64_t kWaterSplashFieldBytes = 4 + 1 + 4 + 4;

void SplashPlaceNode(CSGMovable* a_pNode, const CVector3* a_pPosition) {
    if (!a_pNode) return;
    MatrixSetPos(a_pNode->GetModellingMatrix(), a_pPosition);
    // The matrix is written directly, so the node has to be told that it changed.
    a_pNode->MarkChanged();
}

void SplashLookOf(CNode* a_pNode, float a_fWidth, float a_fHeight, uint8_t a_ui8Alpha) {
    if (!a_pNode) return;
    // The width scales both horizontal axes, x and z, and the height scales y alone.
    a_pNode->SetScale(a_fWidth, a_fHeight, a_fWidth);
    // The count bounds the walk, so a list that is linked into a loop still ends after
    // kMaxRenderables geometries.
    uint32_t ui32Seen = 0;
    for (CGeometry* pGeometry = a_pNode->m_pFirstRenderable; pGeometry && ui32Seen < CNode::kMaxRenderables;
         pGeometry = pGeometry->m_pNextGeometry, ++ui32Seen) {
        pGeometry->m_Colour.a = a_ui8Alpha;
        // Full alpha of 255 turns translucency off again; anything lower turns it on.
        pGeometry->SetTranslucent(a_ui8Alpha < 255);
    }
}

// The curve's alpha, truncated into a byte.
uint8_t SplashAlpha(float a_fValue) {
    // Written as a negated test so that NaN also gives 0. Both ends are caught before the cast,
    // because converting a float outside the byte's range is undefined: 300 gives 255, while 127.9
    // is cut to 127.
    if (!(a_fValue > 0.0f)) return 0;
    return a_fValue >= 255.0f ? 255 : static_cast<uint8_t>(a_fValue);
}

}  // namespace

int CKWaterSplashNodeFx::LoadFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    if (a_pStream->Remaining() < kWaterSplashFieldBytes)
        return RefuseRecord(a_pStream, kWaterSplashNodeRecord, "the record ends inside its %d bytes of fields",
                            int(kWaterSplashFieldBytes));
    // Everything is read into locals and stored only after the error check, so a refused record
    // changes no member.
    CNode* pNodeB = StreamReadRecordRef<CNode>(a_pStream, kWaterSplashNodeRecord, "second splash node");
    const uint8_t ui8Flags = a_pStream->ReadU8();
    CKParticlesCpnt* pEmitterA =
        StreamReadRecordRef<CKParticlesCpnt>(a_pStream, kWaterSplashNodeRecord, "first emitter");
    CKParticlesCpnt* pEmitterB =
        StreamReadRecordRef<CKParticlesCpnt>(a_pStream, kWaterSplashNodeRecord, "second emitter");
    if (a_pStream->HasReadError()) return kSceneLoadFailed;  // refused by the reference reader
    m_pSplashNodeB = pNodeB;
    m_ui8Flags = ui8Flags;
    m_pEmitterA = pEmitterA;
    m_pEmitterB = pEmitterB;
    return 1;
}

void CKWaterSplashNodeFx::SaveFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return;
    StreamWriteObjectRef(a_pStream, m_pSplashNodeB);
    a_pStream->WriteU8(m_ui8Flags);
    StreamWriteObjectRef(a_pStream, m_pEmitterA);
    StreamWriteObjectRef(a_pStream, m_pEmitterB);
}

int CKWaterSplashNodeFx::Notify(int a_iCode) {
    // There may be no saving manager, in which case the node is simply not registered.
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    if (a_iCode == 0) {
        if (m_pEmitterB) m_pEmitterB->Notify(0);
        if (m_pEmitterA) m_pEmitterA->Notify(0);
    }
    return CKNodeFx3d::Notify(a_iCode);
}

int CKWaterSplashNodeFx::AfterLoad(int a_iKind) {
    // Nothing is shown after loading; Splash undoes both freezes.
    Freeze();
    if (m_pSplashNodeB) m_pSplashNodeB->SetFrozen(true);
    return CKNodeFx3d::AfterLoad(a_iKind);
}

void CKWaterSplashNodeFx::Release() {
    m_pSplashNodeB = nullptr;
    m_pEmitterA = m_pEmitterB = nullptr;
    CKNodeFx3d::Release();
}

const CKWaterSplashFxData* CKWaterSplashNodeFx::GetSplashData() const {
    return dynamic_cast<const CKWaterSplashFxData*>(m_pFxData);
}

CNode* CKWaterSplashNodeFx::GetSplashNodeA() const {
    // The base's node may be of another kind, so the class is checked before the static cast;
    // SplashLookOf accepts the null.
    return m_pNode && m_pNode->IsKindOf(CNode::kClassId) ? static_cast<CNode*>(m_pNode) : nullptr;
}

void CKWaterSplashNodeFx::Splash(const CVector3* a_pPosition, void* a_pOwner) {
    if (!IsOwnedBy(a_pOwner) || !a_pPosition) return;
    // Start comes first because it clears kActive and the elapsed time; the flag is set at the
    // very end, once nodes and bursts are in place. Calling Splash during a running splash
    // therefore restarts it at the new point.
    Start();
    Unfreeze();
    if (m_pSplashNodeB) m_pSplashNodeB->SetFrozen(false);
    SplashPlaceNode(GetSceneNode(), a_pPosition);
    SplashPlaceNode(m_pSplashNodeB, a_pPosition);
    // A component without a particle node has nothing to fire and is skipped.
    for (CKParticlesCpnt* pEmitter : {m_pEmitterA, m_pEmitterB})
        if (pEmitter && pEmitter->m_pNode) pEmitter->Emit(a_pPosition, nullptr, nullptr);
    m_ui8Flags |= kActive;
}

void CKWaterSplashNodeFx::Start() {
    m_ui8Flags &= ~(kIdle | kActive);
    m_f32Elapsed = 0.0f;
}

void CKWaterSplashNodeFx::End() {
    m_ui8Flags |= kIdle;
    // Both scene nodes are frozen as well as the effect itself, which hides the splash until the
    // next call.
    if (CSGLeaf* pNode = GetSceneNode()) pNode->SetFrozen(true);
    if (m_pSplashNodeB) m_pSplashNodeB->SetFrozen(true);
    Freeze();
    m_f32Elapsed = 0.0f;
    m_ui8Flags &= ~kActive;
}

void CKWaterSplashNodeFx::Update(CKTimer* a_pFrame) {
    if (!(m_ui8Flags & kActive) || !a_pFrame) return;
    // Time is added before the test, so a duration of 2 with 1.5 elapsed and a delta of 0.5 ends
    // in this frame, without another look being applied.
    m_f32Elapsed += a_pFrame->GetDelta(0);
    const CKWaterSplashFxData* pData = GetSplashData();
    // Without its data a splash has no length: it is over.
    if (!pData || m_f32Elapsed >= pData->m_f32Duration) {
        End();
        return;
    }
    const float fT = m_f32Elapsed;
    // The curves are read at the elapsed time itself, not at a fraction of the duration, so their
    // keys must use the same time unit.
    ApplyLook(pData->m_lWidthKeys.Evaluate(fT), pData->m_lHeightKeysA.Evaluate(fT), pData->m_lHeightKeysB.Evaluate(fT),
              SplashAlpha(pData->m_lAlphaKeys.Evaluate(fT)));
}

void CKWaterSplashNodeFx::ApplyLook(float a_fWidth, float a_fHeightA, float a_fHeightB, uint8_t a_ui8Alpha) {
    // Width and alpha are common to both nodes; only the heights differ.
    SplashLookOf(GetSplashNodeA(), a_fWidth, a_fHeightA, a_ui8Alpha);
    SplashLookOf(m_pSplashNodeB, a_fWidth, a_fHeightB, a_ui8Alpha);
}

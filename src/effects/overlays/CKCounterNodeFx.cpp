/*
 * Loads, plays and draws a radial gauge. Start hangs the parts under the gauge and the gauge under
 * the common sector scene, then begins the fade-in. Update reads the data afresh for place,
 * fraction and scale, turns the gauge to the camera, steps the fade state and then applies the
 * look. That order matters, because UpdateState computes the alpha that ApplyLook draws with. Only
 * FadeAndRelease begins the fade-out, and it stores the owner key that Stop needs when the fade is
 * over.
 */
#include "effects/overlays/CKCounterNodeFx.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "effects/overlays/CKCounterFxData.h"
#include "effects/overlays/OverlayParams.h"
#include "gameplay/NodeLooks.h"
#include "graphics/CDisplay.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/render/CGeometry.h"
#include "graphics/scene/CNode.h"
#include "graphics/textures/TextureNames.h"
#include "platform/kit/KitMatrix.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"

K_REGISTER_CLASS(CKCounterNodeFx);

namespace {

constexpr const char* kCounterNodeRecord = "radial gauge node";
constexpr float kCounterDegreesToRadians = 0.01745329f;
// Deeper than any scene; a parent chain longer than this is taken for a loop.
constexpr uint32_t kCounterMaxDepth = 1024;

// The vertices a renderable's mesh can be written at (positions and texture coordinates);
// 0 when it has none of them.
int32_t CounterWritableVertices(CGeometry* a_pGeometry) {
    KitGeometry* pMesh = a_pGeometry ? a_pGeometry->GetRwGeometry() : nullptr;
    // Only the first morph target and the first texture coordinate set are looked at. A null
    // geometry also ends here, so callers may pass a missing one and get 0.
    if (!pMesh || !pMesh->m_pMorphTargets || !pMesh->m_pMorphTargets[0].m_pPositions || !pMesh->m_apTexCoords[0])
        return 0;
    return pMesh->m_i32Vertices;
}

// Whether a_pNode is a_pOf or one of its ancestors.
bool CounterIsAncestorOrSelf(const CSGLeaf* a_pNode, const CSGLeaf* a_pOf) {
    uint32_t ui32Depth = 0;
    for (const CSGLeaf* p = a_pOf; p && ui32Depth < kCounterMaxDepth; p = p->m_pParent, ++ui32Depth)
        if (p == a_pNode) return true;
    // A chain that reaches the limit answers true, so CounterAttach refuses to hang anything there
    // instead of walking a loop for ever.
    return ui32Depth >= kCounterMaxDepth;
}

void CounterDetach(CSGLeaf* a_pNode) {
    if (a_pNode && a_pNode->m_pParent) a_pNode->m_pParent->RemoveChild(a_pNode);
}

// Hangs a_pChild under a_pParent, unless that would close a loop.
void CounterAttach(CSGBranch* a_pParent, CSGLeaf* a_pChild) {
    // The walk starts at the future parent: finding the child above it means the child would
    // become its own ancestor. The test comes before the detach, so a refused child stays where it
    // was.
    if (!a_pParent || !a_pChild || CounterIsAncestorOrSelf(a_pChild, a_pParent)) return;
    CounterDetach(a_pChild);
    a_pParent->AddChild(a_pChild);
}

void CounterShow(CSGLeaf* a_pNode, bool a_bShown) {
    if (a_pNode) a_pNode->SetFrozen(!a_bShown);
}

CSGLeaf* CounterLeaf(CKObject* a_pObject) {
    return a_pObject && a_pObject->IsKindOf(CSGLeaf::kClassId) ? static_cast<CSGLeaf*>(a_pObject) : nullptr;
}

uint8_t CounterAlphaByte(float a_fAlpha) {
    // The bounds are tested before the cast, since converting a float that the integer cannot hold
    // is undefined. The fraction is cut off: 127.5 gives 127.
    return static_cast<uint8_t>(a_fAlpha <= 0.0f ? 0 : a_fAlpha >= 255.0f ? 255 : static_cast<int32_t>(a_fAlpha));
}

}  // namespace

CKCounterNodeFx::CKCounterNodeFx() { m_Facing.SetIdentity(); }

CKCounterNodeFx::~CKCounterNodeFx() { FreeLoaded(); }

void CKCounterNodeFx::FreeLoaded() {
    if (m_pTextureA) KitTextureDestroy(m_pTextureA);
    if (m_pTextureB) KitTextureDestroy(m_pTextureB);
    // Cleared so that a second call, such as the destructor's after Release, gives nothing back
    // twice.
    m_pTextureA = m_pTextureB = nullptr;
    FreeArrayStorage(m_lPulseKeys);
    m_lPulseKeys.m_ui32Count = m_lPulseKeys.m_ui32Capacity = 0;
}

void CKCounterNodeFx::Release() {
    FreeLoaded();
    CKNodeFx3d::Release();
}

// ---------------------------------------------------------------- record

int CKCounterNodeFx::LoadFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKObject* apObjects[3] = {nullptr, nullptr, nullptr};
    for (CKObject*& pObject : apObjects) StreamReadObjectRef(a_pStream, &pObject);
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, kCounterNodeRecord, "the record ends inside its node references");
    CKObject* pGauge = apObjects[0];
    if (pGauge && !pGauge->IsKindOf(CNode::kClassId))
        return RefuseRecord(a_pStream, kCounterNodeRecord, "the gauge names an object of category %u, class %u",
                            pGauge->GetCategory(), pGauge->GetClassIndex());
    if (pGauge) {
        CGeometry* pPie = static_cast<CNode*>(pGauge)->m_pFirstRenderable;
        // A gauge without a renderable counts 0 vertices and is refused here, so pPie is not null
        // below.
        const int32_t i32Pie = CounterWritableVertices(pPie);
        // The fan's angle step divides by its rim vertices less one.
        if (i32Pie < kMinPieVertices)
            return RefuseRecord(a_pStream, kCounterNodeRecord,
                                "the gauge's pie has %d writable vertices; a fan needs at least %d", i32Pie,
                                kMinPieVertices);
        CGeometry* pQuad = pPie->m_pNextGeometry;
        const int32_t i32Quad = CounterWritableVertices(pQuad);
        // The quad is optional: a missing one also counts 0 vertices, so the pointer is tested to
        // refuse only a quad that exists and is too small.
        if (pQuad && i32Quad < kQuadVertices)
            return RefuseRecord(a_pStream, kCounterNodeRecord,
                                "the gauge's quad has %d writable vertices; it needs %d", i32Quad, kQuadVertices);
    }
    for (int i = 1; i <= 2; ++i) {
        if (!apObjects[i]) continue;
        // Start hangs both parts under the gauge, so the gauge cannot be its own part. A null part
        // is accepted above.
        if (!CounterLeaf(apObjects[i]) || apObjects[i] == pGauge)
            return RefuseRecord(a_pStream, kCounterNodeRecord, "part %c is %s", 'A' + (i - 1),
                                apObjects[i] == pGauge ? "the gauge itself" : "no scene node");
    }
    KitTexture* pTextureA = ReadTextureReference(a_pStream);
    KitTexture* pTextureB = ReadTextureReference(a_pStream);
    // From here on the locals hold texture references that no member owns yet, so each later
    // refusal must call this before it returns.
    auto giveBack = [&] {
        if (pTextureA) KitTextureDestroy(pTextureA);
        if (pTextureB) KitTextureDestroy(pTextureB);
    };
    const int32_t i32Keys = a_pStream->ReadI32();
    // The count is checked before anything is allocated, so a damaged record cannot decide how
    // much memory is asked for. The sign is tested first because the later tests cast to unsigned.
    if (a_pStream->HasReadError() || i32Keys < 0 || static_cast<uint32_t>(i32Keys) > CFloatKeyCurve::kMaxKeys ||
        !a_pStream->CheckCount(static_cast<uint64_t>(i32Keys), sizeof(SCurveKey))) {
        giveBack();
        return RefuseRecord(a_pStream, kCounterNodeRecord, "%d pulse keys cannot be in the record", i32Keys);
    }
    CKArray<SCurveKey> keys;
    if (i32Keys > 0 && !keys.Allocate(static_cast<uint32_t>(i32Keys))) {
        giveBack();
        return RefuseRecord(a_pStream, kCounterNodeRecord, "no memory for %d pulse keys", i32Keys);
    }
    for (int32_t i = 0; i < i32Keys; ++i) {
        SCurveKey key;
        key.m_fTime = a_pStream->ReadF32();
        key.m_fValue = a_pStream->ReadF32();
        keys.Append(key);
    }
    const float fDuration = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) {
        giveBack();
        return RefuseRecord(a_pStream, kCounterNodeRecord, "the record ends inside its pulse curve");
    }
    // Must run before the new textures are stored, or it would give back the ones just read.
    FreeLoaded();
    m_pGaugeNode = static_cast<CNode*>(pGauge);
    m_pPartA = CounterLeaf(apObjects[1]);
    m_pPartB = CounterLeaf(apObjects[2]);
    m_pTextureA = pTextureA;
    m_pTextureB = pTextureB;
    MoveArrayStorage(m_lPulseKeys, keys);
    m_f32PulseDuration = fDuration;
    return 1;
}

// Writes the fields in the order LoadFields reads them, with the key count ahead of the keys
// because the reader sizes its array from it.
void CKCounterNodeFx::SaveFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return;
    StreamWriteObjectRef(a_pStream, m_pGaugeNode);
    StreamWriteObjectRef(a_pStream, m_pPartA);
    StreamWriteObjectRef(a_pStream, m_pPartB);
    WriteTextureReference(a_pStream, m_pTextureA);
    WriteTextureReference(a_pStream, m_pTextureB);
    a_pStream->WriteI32(static_cast<int32_t>(m_lPulseKeys.Count()));
    for (const SCurveKey& key : m_lPulseKeys) {
        a_pStream->WriteF32(key.m_fTime);
        a_pStream->WriteF32(key.m_fValue);
    }
    a_pStream->WriteF32(m_f32PulseDuration);
}

// ---------------------------------------------------------------- steering

const CKCounterFxData* CKCounterNodeFx::GetCounterData() const {
    // Null both without data and with data of another class, so callers test the result before
    // using it.
    return dynamic_cast<const CKCounterFxData*>(m_pFxData);
}

void CKCounterNodeFx::FadeAndRelease(void* a_pOwner) {
    if (!IsOwnedBy(a_pOwner)) return;
    // Kept because Stop is called only when the fade ends, in a later update, and needs the
    // owner's key then.
    m_pReleaseKey = a_pOwner;
    ChangeState(STATE_FADE_OUT);
}

void CKCounterNodeFx::Pulse(void* a_pOwner) {
    if (!IsOwnedBy(a_pOwner)) return;
    // A pulse asked for during another starts the curve again from its beginning. Part B stays
    // shown when the pulse is over, until End hides it.
    m_f32PulseTime = 0.0f;
    m_ui8GaugeFlags |= kPulsing;
    CounterShow(m_pPartB, true);
}

float CKCounterNodeFx::EvaluatePulse(float a_fTime) const {
    const uint32_t n = m_lPulseKeys.Count();
    if (n == 0 || a_fTime > 1.0f) return 0.0f;
    const SCurveKey* k = m_lPulseKeys.Data();
    if (n == 1) return k[0].m_fValue;
    // The interval is half open, so two keys at the same time match nothing and the division below
    // never gets a zero span. With keys (0, 0), (0.5, 0.4) and (1, 0), time 0.25 gives u = 0.5 and
    // the value 0.2. Time 1 matches no pair and takes the last key's value.
    for (uint32_t i = 0; i + 1 < n; ++i)
        if (k[i].m_fTime <= a_fTime && a_fTime < k[i + 1].m_fTime) {
            const float u = (a_fTime - k[i].m_fTime) / (k[i + 1].m_fTime - k[i].m_fTime);
            return k[i].m_fValue + u * (k[i + 1].m_fValue - k[i].m_fValue);
        }
    return k[n - 1].m_fValue;
}

// ---------------------------------------------------------------- states

void CKCounterNodeFx::ChangeState(uint8_t a_ui8State) {
    // The states have nothing to do when they are left.
    m_ui8State = a_ui8State;
    EnterState(a_ui8State);
}

// Both fades count on the same timer, so each has to start it from zero. Part A disappears as soon
// as the fade-out begins, while the gauge itself is still fading.
void CKCounterNodeFx::EnterState(uint8_t a_ui8State) {
    if (a_ui8State == STATE_FADE_IN) {
        m_f32FadeTimer = 0.0f;
    } else if (a_ui8State == STATE_FADE_OUT) {
        m_f32FadeTimer = 0.0f;
        CounterShow(m_pPartA, false);
    }
}

uint8_t CKCounterNodeFx::UpdateState(uint8_t a_ui8State, float a_fStep) {
    const CKCounterFxData* pData = GetCounterData();
    const float fFadeIn = pData ? pData->m_f32FadeInTime : 0.0f;
    const float fFadeAway = pData ? pData->m_f32FadeAwayTime : 0.0f;
    switch (a_ui8State) {
        case STATE_FADE_IN:
            // A fade time of 0 passes this test at once, which keeps the division below from
            // dividing by zero. With a fade of 0.5 and the timer at 0.125, the alpha is 63.75,
            // stored as 63. The timer advances after the alpha is taken, so the first step shows
            // 0.
            if (m_f32FadeTimer >= fFadeIn) {
                m_ui8Alpha = 255;
                return STATE_SHOWN;
            }
            m_ui8Alpha = CounterAlphaByte(m_f32FadeTimer / fFadeIn * 255.0f);
            m_f32FadeTimer += a_fStep;
            return STATE_FADE_IN;
        case STATE_FADE_OUT:
            if (m_f32FadeTimer >= fFadeAway) {
                m_ui8Alpha = 0;
                // Ends the node: the owner's reservation is given back with it.
                Stop(m_pReleaseKey);
                return STATE_NONE;
            }
            // Runs from opaque to clear: with a fade of 2 and the timer at 0.5, the alpha is
            // 191.25, stored as 191.
            m_ui8Alpha = CounterAlphaByte(255.0f - m_f32FadeTimer / fFadeAway * 255.0f);
            m_f32FadeTimer += a_fStep;
            return STATE_FADE_OUT;
        default:
            return a_ui8State;
    }
}

// ---------------------------------------------------------------- life

bool CKCounterNodeFx::DataPlace(const CKCounterFxData& a_Data, CVector3* a_pOut) const {
    CVector3 place;
    if (a_Data.m_ui8GaugeFlags & CKCounterFxData::kFollowNode) {
        // Fails without touching a_pOut, so Update can keep the last known place when the followed
        // node is gone.
        if (!a_Data.m_pFollowNode || !a_Data.m_pFollowNode->GetFrame()) return false;
        const KitMatrix* pWorld = KitFrameGetLTM(a_Data.m_pFollowNode->GetFrame());
        place = CVector3{pWorld->m_afPos[0], pWorld->m_afPos[1], pWorld->m_afPos[2]};
    } else {
        place = a_Data.m_vPosition;
    }
    // Added along world y in both cases, whatever the followed node's rotation: a node at height 2
    // with an offset of 1.5 puts the gauge at 3.5.
    place.y += a_Data.m_f32HeightOffset;
    *a_pOut = place;
    return true;
}

void CKCounterNodeFx::Start() {
    CKNodeFx3d::Start();
    // Clears what an earlier play left behind, so that an old pulse or release key cannot carry
    // over into this one.
    m_ui8State = STATE_NONE;
    m_ui8GaugeFlags &= static_cast<uint8_t>(~kPulsing);
    m_pReleaseKey = nullptr;
    m_ui8Alpha = 0;
    CounterAttach(m_pGaugeNode, m_pPartA);
    CounterAttach(m_pGaugeNode, m_pPartB);
    const CKCounterFxData* pData = GetCounterData();
    if (!pData || !m_pGaugeNode) {
        End();
        return;
    }
    if (CSGBranch* pScene = CSGBranch::GetCommonSectorScene()) CounterAttach(pScene, m_pGaugeNode);
    // A gauge with nothing to follow yet starts at the world origin plus the height offset, and
    // moves once DataPlace succeeds in an update.
    if (!DataPlace(*pData, &m_vPlace)) m_vPlace = CVector3{0.0f, pData->m_f32HeightOffset, 0.0f};
    MatrixSetPos(m_pGaugeNode->GetModellingMatrix(), &m_vPlace);
    m_pGaugeNode->MarkChanged();
    CounterShow(m_pPartA, true);
    SetNodeTextures(m_pGaugeNode, m_pTextureB, m_pTextureA);
    ChangeState(STATE_FADE_IN);
    // The alpha is still 0 here, so the gauge enters the scene with its fill and colour set but
    // its fade not yet begun.
    ApplyLook(*pData, pData->GetFraction());
}

void CKCounterNodeFx::ApplyLook(const CKCounterFxData& a_Data, float a_fFraction) {
    SetRadialFill(m_pGaugeNode, a_fFraction, 1, 1, 0);
    SetSecondQuadFrame(m_pGaugeNode, 1, 1, 0);
    // Gives the fade's alpha to the whole gauge first; the pie's own colour and alpha are written
    // after it and would otherwise be lost.
    SetClumpVisibility(m_pGaugeNode, m_ui8Alpha, false);
    CGeometry* pPie = m_pGaugeNode->m_pFirstRenderable;
    if (!pPie) return;
    CColor colour;
    a_Data.m_lColourKeys.Evaluate(&colour, a_fFraction);
    const uint32_t ui32Kind = pPie->GetMaterialKind();
    // The curve's alpha and the fade's multiply: 128 and 127 give 16256 / 255, stored as 63.
    uint8_t ui8Alpha = static_cast<uint8_t>(uint32_t(colour.a) * m_ui8Alpha / 255u);
    // Materials of the effect kinds decide their own transparency.
    if (colour.a != 255 && ui32Kind >= 1 && ui32Kind <= 6) ui8Alpha = 255;
    pPie->m_Colour = CColor{colour.r, colour.g, colour.b, ui8Alpha};
    pPie->SetTranslucent(ui8Alpha < 255);
}

void CKCounterNodeFx::Update(CKTimer* a_pFrame) {
    const CKCounterFxData* pData = GetCounterData();
    if (!pData || !m_pGaugeNode || !a_pFrame) return;
    const float fStep = a_pFrame->GetDelta(0);
    m_pGaugeNode->SetFrozen(false);

    // Facing the camera: its at axis the view reversed, world up as the hint.
    if (const CVector3* pView = srv_camera::GetCameraDirection()) {
        const CVector3 at{-pView->x, -pView->y, -pView->z};
        CMatrix facing;
        facing.SetIdentity();
        // Built in a local, so when no facing can be made from this view the gauge keeps its last
        // one.
        if (facing.BuildAtFixedRightFromCross(&at, &CVector3::YAxis)) m_Facing = facing;
    }
    CVector3 place;
    if (DataPlace(*pData, &place)) m_vPlace = place;

    const float fFraction = pData->GetFraction();
    float fScale = pData->m_f32BaseScale;
    if (m_ui8GaugeFlags & kPulsing) {
        // A duration of 0 fails this test, so the division below is never by zero. The curve's
        // value is added to the base scale, not multiplied: a base of 1 and a value of 0.2 give
        // 1.2. The clamp applies only while pulsing.
        if (m_f32PulseTime < m_f32PulseDuration) {
            fScale += EvaluatePulse(m_f32PulseTime / m_f32PulseDuration);
            fScale = fScale < 0.0f ? 0.0f : fScale > kMaxScale ? kMaxScale : fScale;
            m_f32PulseTime += fStep;
        } else {
            m_ui8GaugeFlags &= static_cast<uint8_t>(~kPulsing);
        }
    }
    if (pData->m_ui8GaugeFlags & CKCounterFxData::kConstantScreenSize) {
        const CVector3* pCamera = srv_camera::GetCameraPosition();
        const CVector3* pView = srv_camera::GetCameraDirection();
        // The depth is the distance along the view direction, not the straight distance. Without a
        // camera it stays 0 and is then raised to the data's minimum.
        float fDepth = 0.0f;
        if (pCamera && pView)
            fDepth = (m_vPlace.x - pCamera->x) * pView->x + (m_vPlace.y - pCamera->y) * pView->y +
                     (m_vPlace.z - pCamera->z) * pView->z;
        fDepth = fDepth < pData->m_f32DepthMin ? pData->m_f32DepthMin : fDepth;
        fDepth = fDepth > pData->m_f32DepthMax ? pData->m_f32DepthMax : fDepth;
        const auto* pDisplay = CDisplay::Get();
        const float fFieldOfView = pDisplay ? pDisplay->GetViewSettings(0).m_fFieldOfView : 70.0f;
        const float fFrameAspect = pDisplay ? pDisplay->GetAspect().m_fFrameAspect : 0.0f;
        const float fAspect = fFrameAspect > 0.0f ? fFrameAspect : CDisplay::kReferenceAspect;
        // The visible area widens with the depth and the tangent of half the field of view, so
        // scaling by both keeps the size on screen steady within the depth limits. With 90
        // degrees, scale 1 and aspect 1.5, depth 10 gives 7.5 and depth 20 gives 15.
        fScale = std::tan(fFieldOfView * kCounterDegreesToRadians / 2.0f) * fScale * fDepth * fAspect * 0.5f;
    }
    m_f32Scale = fScale;
    // Scaled in a copy, since m_Facing must keep unit rows: scaling it directly would pile up over
    // updates whenever the facing is not rebuilt.
    CMatrix matrix = m_Facing;
    matrix.ScaleAxes(fScale, fScale, fScale);
    matrix.m_Pos = m_vPlace;
    m_pGaugeNode->SetMatrix(&matrix);

    const uint8_t ui8Next = m_ui8State == STATE_NONE ? uint8_t(STATE_NONE) : UpdateState(m_ui8State, fStep);
    // Entered only on a real change, because entering a fade again would set its timer back to
    // zero.
    if (ui8Next != m_ui8State) ChangeState(ui8Next);
    // A fade-out that ended took the gauge out of the scene.
    if (!IsIdle()) ApplyLook(*pData, fFraction);
}

// Also reached from Start when data or gauge is missing, hence the null tests. The parts stay
// attached to the gauge; only the gauge leaves its parent.
void CKCounterNodeFx::End() {
    CKNodeFx3d::End();
    CounterShow(m_pPartA, false);
    CounterShow(m_pPartB, false);
    if (m_pGaugeNode) {
        m_pGaugeNode->SetFrozen(true);
        CounterDetach(m_pGaugeNode);
    }
}

/*
 * Loads, sorts and draws one kit atomic with its material, tint and an optional attached
 * renderable. The record gives either an atomic of its own or a clone of another geometry's, and
 * AfterLoad then fits it to the material. In a frame, PrepareDraw refreshes the world sphere that
 * the distance cull and the sort key measure from, Update puts the geometry in the render list
 * held in its flag word, and Draw sets the kit's states and renders. That flag word also carries
 * the table row, the transparency mode and the priority, and ChooseRenderList derives the mode and
 * list from it and the material's flags, so changes to translucency have to end there.
 */
#include "graphics/render/CGeometry.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CMaterial.h"
#include "graphics/render/CRenderer.h"
#include "graphics/render/KitChunkStream.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CGeometry);

// clang-format off
const uint8_t CGeometry::s_aaui8RenderListTable[kRowCount][COLUMN_COUNT] = {
    { 5,  6,  7,  8,  9, 12, 13, 14},  // main pass
    {19, 20, 20, 20, 21, 21, 21, 21},  // overlay pass
    { 1,  2,  3,  3,  4,  4,  4,  4},  // background pass
};
// clang-format on

namespace {

// Set by UpdateMorph when the local sphere may have changed, and cleared by PrepareDraw once the
// world sphere is up to date.
constexpr uint8_t kAtomicWorldBoundsDirty = 0x1;
// Asks for a morph update: PrepareDraw tests it and UpdateMorph clears it.
constexpr uint32_t kInterpolatorSphere = 0x2;
// The device's depth comparison (kept under its Direct3D number).
constexpr uint32_t kDeviceZFunc = 23;

// For these two material kinds Update queues in the screen effect list, whatever list the flags
// name.
bool IsScreenEffectKind(uint32_t a_ui32Kind) { return a_ui32Kind == 7 || a_ui32Kind == 8; }

}  // namespace

// The colour starts as opaque white, which Draw treats as no tint.
CGeometry::CGeometry()
    : m_pNextGeometry(nullptr), m_pAtomic(nullptr), m_Colour{255, 255, 255, 255}, m_pMaterial(nullptr),
      m_pAttached(nullptr) {}

CGeometry::~CGeometry() { DestroyAtomic(); }

// Shared by the destructor, Release and each new load; the pointer is nulled so that a second call
// finds nothing to destroy.
void CGeometry::DestroyAtomic() {
    if (m_pAtomic) KitAtomicDestroy(m_pAtomic);
    m_pAtomic = nullptr;
}

int CGeometry::Notify(int a_iCode) {
    if (m_pAttached) m_pAttached->Notify(a_iCode);
    return 1;
}

int CGeometry::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    LoadGeometryRecord(a_pStream);
    return 1;
}

// Reads the fields in the order of the data. The old atomic goes first, so a record that fails at
// any point leaves the geometry without one, and the drawing methods then return early.
bool CGeometry::LoadGeometryRecord(CKStream* a_pStream) {
    DestroyAtomic();
    CRendable::Load(a_pStream, 0);
    m_pNextGeometry = StreamReadRecordRef<CGeometry>(a_pStream, "geometry", "next geometry");
    m_pMaterial = StreamReadRecordRef<CMaterial>(a_pStream, "geometry", "material");
    m_pAttached = StreamReadRecordRef<CRendable>(a_pStream, "geometry", "attached renderable");
    a_pStream->ReadExact(&m_Colour, 4);
    if (a_pStream->HasReadError()) return false;
    // The table has rows 0 to 2, but the row field in the flags can also hold 3.
    if ((m_ui32Flags & kRowMask) == kRowMask) {
        RefuseRecord(a_pStream, "geometry", "render-list row 3 of %u", kRowCount);
        return false;
    }
    if (m_pNextGeometry == this) {
        RefuseRecord(a_pStream, "geometry", "the geometry names itself as its next geometry");
        return false;
    }
    // The record that closes a loop of attached geometries is the one refused: every
    // other link of the loop was read before it.
    if (AttachedDepth() > kMaxAttachedDepth) {
        RefuseRecord(a_pStream, "geometry", "its attached renderables lead back to it or run deeper than %u",
                     kMaxAttachedDepth);
        // The link is dropped because Notify, AfterLoad and Update call themselves along it; in a
        // loop they would not come back.
        m_pAttached = nullptr;
        return false;
    }
    if (!(m_ui32Flags & kNoAtomic)) {
        uint8_t ui8Source = a_pStream->ReadU8();
        if (a_pStream->HasReadError()) return false;
        // One byte tells the two forms apart: the atomic's chunk follows, or a reference to the
        // geometry whose atomic is cloned.
        if (ui8Source == kAtomicInStream) {
            char szWhy[160];
            m_pAtomic = ReadKitAtomicChunk(a_pStream, szWhy, sizeof(szWhy));
            if (!m_pAtomic) {
                RefuseRecord(a_pStream, "geometry", "its atomic chunk cannot be read: %s", szWhy);
                return false;
            }
        } else {
            CGeometry* pSource = StreamReadRecordRef<CGeometry>(a_pStream, "geometry", "atomic source");
            if (a_pStream->HasReadError()) return false;
            if (pSource == this) {
                RefuseRecord(a_pStream, "geometry", "the geometry names itself as its atomic source");
                return false;
            }
            // A source without an atomic (or not read yet) gives a clone of nothing.
            if (pSource && pSource->m_pAtomic) m_pAtomic = KitAtomicClone(pSource->m_pAtomic);
        }
    }
    uint8_t ui8Fog = a_pStream->ReadU8();
    // The fog byte is stored apart from the flag word and replaces its fog bit: a byte of 1
    // becomes 1 << 21.
    m_ui32Flags = (m_ui32Flags & ~kFogAllowed) | (static_cast<uint32_t>(ui8Fog) << 21);
    if (a_pStream->HasReadError()) {
        DestroyAtomic();
        return false;
    }
    return true;
}

// Counts the links from this geometry on. A chain that comes back here, or one that runs past the
// limit because it loops further along, answers kMaxAttachedDepth + 1, so callers need just one
// comparison.
uint32_t CGeometry::AttachedDepth() const {
    uint32_t ui32Depth = 0;
    for (const CRendable* p = m_pAttached; p; p = static_cast<const CGeometry*>(p)->m_pAttached) {
        if (p == this || ++ui32Depth > kMaxAttachedDepth) return kMaxAttachedDepth + 1;
        // Only geometries have an attached link, so the walk ends at another kind of renderable
        // before the loop's cast would treat it as a geometry.
        if (!p->IsKindOf(CGeometry::kClassId)) break;
    }
    return ui32Depth;
}

int CGeometry::AfterLoad(int a_iKind) {
    CRendable::AfterLoad(a_iKind);
    // Records read later may have lengthened the chain past what the calls pass along.
    if (AttachedDepth() > kMaxAttachedDepth) {
        ReportRecordFault("geometry", "its chain of attached geometries runs deeper than %u; it is cut",
                            kMaxAttachedDepth);
        m_pAttached = nullptr;
    }
    // Waits until after the load because the material may have been read later than this geometry.
    if (m_pMaterial && m_pAtomic) m_pMaterial->ApplyKindToAtomic(m_pAtomic, m_pMaterial->GetKind());
    // The shader kinds need the kit to make tangents.
    if (a_iKind == 0 && m_pAtomic && m_pAtomic->m_pGeometry && MaterialKindNeedsShader(GetMaterialKind()))
        m_pAtomic->m_pGeometry->m_ui32Usage |= KIT_GEOMETRY_USAGE_TANGENTS;
    if (m_pAttached) m_pAttached->AfterLoad(a_iKind);
    return 1;
}

// Only the atomic is destroyed; the light set and the material are just let go.
void CGeometry::Release() {
    m_pLightSet = nullptr;
    DestroyAtomic();
    m_pMaterial = nullptr;
}

uint32_t CGeometry::GetMaterialKind() const { return m_pMaterial ? m_pMaterial->GetKind() : 0; }

// Points into the atomic, so it is no longer valid once the atomic is destroyed or replaced.
const float* CGeometry::GetWorldSphere() const { return m_pAtomic ? m_pAtomic->m_afWorldBoundingSphere : nullptr; }

// ---------------------------------------------------------------- per frame

const float* CGeometry::PrepareDraw(CNode* a_pNode) {
    KitAtomic* pAtomic = m_pAtomic;
    if (!pAtomic) return nullptr;
    // Comes first because UpdateMorph marks the world bounds dirty, which makes the test below
    // recompute the sphere in the same call.
    if (pAtomic->m_ui32InterpolatorFlags & kInterpolatorSphere) UpdateMorph();
    if (m_ui32Flags & kLocalSphere) {
        // With this flag the sphere is used as stored, without the node's transform.
        std::memcpy(pAtomic->m_afWorldBoundingSphere, pAtomic->m_afBoundingSphere, sizeof(float) * 4);
    } else if (a_pNode) {
        KitFrame* pFrame = a_pNode->m_pFrame;
        // A frame without a root pointer stands as its own root.
        KitFrame* pRoot = pFrame->m_pRoot ? pFrame->m_pRoot : pFrame;
        if ((pAtomic->m_ui8Private & kAtomicWorldBoundsDirty) || (pRoot->m_ui8Private & CSGMovable::kHierarchyObjectsDirty) ||
            (pFrame->m_ui8Private & CSGMovable::kSubtreeObjectsDirty)) {
            CVector3 centre{pAtomic->m_afBoundingSphere[0], pAtomic->m_afBoundingSphere[1], pAtomic->m_afBoundingSphere[2]};
            CVector3 worldCentre;
            float fRadius = 0.0f;
            a_pNode->GetWorldBoundingSphere(&worldCentre, &fRadius, &centre, pAtomic->m_afBoundingSphere[3]);
            pAtomic->m_afWorldBoundingSphere[0] = worldCentre.x;
            pAtomic->m_afWorldBoundingSphere[1] = worldCentre.y;
            pAtomic->m_afWorldBoundingSphere[2] = worldCentre.z;
            pAtomic->m_afWorldBoundingSphere[3] = fRadius;
        }
    }
    pAtomic->m_ui8Private &= ~kAtomicWorldBoundsDirty;
    return pAtomic->m_afWorldBoundingSphere;
}

void CGeometry::UpdateMorph() {
    if (!m_pAtomic) return;
    KitAtomicUpdateMorph(m_pAtomic);
    m_pAtomic->m_ui32InterpolatorFlags &= ~kInterpolatorSphere;
    m_pAtomic->m_ui8Private |= kAtomicWorldBoundsDirty;
}

KitGeometry* CGeometry::GetRwGeometry() { return m_pAtomic ? m_pAtomic->m_pGeometry : nullptr; }

bool CGeometry::HasContent() { return true; }

// Measured to the centre of the world sphere without its radius, and left squared to save the
// root: an offset of (3, 4, 0) gives 25. On false *a_pfOut is not written.
bool CGeometry::DistanceSqToMainCamera(float* a_pfOut) const {
    if (!m_pAtomic || !g_pMainCamera) return false;
    KitFrame* pFrame = KitCameraGetFrame(g_pMainCamera);
    if (!pFrame) return false;
    const KitMatrix* pLtm = KitFrameGetLTM(pFrame);
    const float* pfCentre = m_pAtomic->m_afWorldBoundingSphere;
    float fX = pfCentre[0] - pLtm->m_afPos[0];
    float fY = pfCentre[1] - pLtm->m_afPos[1];
    float fZ = pfCentre[2] - pLtm->m_afPos[2];
    *a_pfOut = fX * fX + fY * fY + fZ * fZ;
    return true;
}

void CGeometry::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                       float a_fMaxDistanceSq) {
    // The material's step runs once per rendered frame, however many geometries share it.
    if (CMaterial* pMaterial = m_pMaterial; pMaterial && pMaterial->HasFrameStep()) {
        CRenderer* pRenderer = CRenderer::GetInstance();
        uint16_t ui16Frame = pRenderer ? pRenderer->GetFrameNumber() : 1;
        // The first geometry updated in a frame stamps the shared material, and the others find
        // the stamp and skip the step. Without a renderer the frame counts as 1.
        if (pMaterial->m_ui16FrameStamp != ui16Frame) {
            pMaterial->m_ui16FrameStamp = ui16Frame;
            pMaterial->RunFrameStep(a_pFrame);
        }
    }
    if (a_iDistanceCull == 1) {
        float fDistanceSq = 0.0f;
        // Both sides are squared: with a limit of 50 units, passed as 2500, a geometry 60 units
        // away has 3600 and is left out together with its attached renderable. If the distance
        // cannot be measured, nothing is culled.
        if (DistanceSqToMainCamera(&fDistanceSq) && fDistanceSq > a_fMaxDistanceSq) return;
    }
    if (!HasContent()) return;
    // The attached renderable gets distance cull 0: once its owner has passed the test, it is not
    // tested on its own.
    if (m_pAttached) m_pAttached->Update(a_ppRenderLists, a_pFrame, a_pCamera, 0, 0.0f);
    if (IsScreenEffectKind(GetMaterialKind())) {
        // The effect object is shared through CMaterial, so it is updated along with each geometry
        // that uses one of these kinds.
        CKObject* pEffect = CMaterial::ScreenEffectReference().m_pObject;
        if (pEffect && pEffect->IsKindOf(CRendable::kClassId))
            static_cast<CRendable*>(pEffect)->Update(a_ppRenderLists, a_pFrame, a_pCamera, a_iDistanceCull,
                                                     a_fMaxDistanceSq);
        QueueIn(a_ppRenderLists, kScreenEffectList);
        return;
    }
    QueueIn(a_ppRenderLists, m_ui32Flags & kListMask);
}

// ---------------------------------------------------------------- lists and blending

bool CGeometry::SetListFromTable(uint32_t a_ui32Column) {
    uint32_t ui32Row = (m_ui32Flags & kRowMask) >> kRowShift;
    if (ui32Row >= kRowCount || a_ui32Column >= COLUMN_COUNT) return false;
    m_ui32Flags = (m_ui32Flags & ~kListMask) | s_aaui8RenderListTable[ui32Row][a_ui32Column];
    return true;
}

// The mode is settled first: 0 when neither the geometry nor the material is translucent, at least
// 1 otherwise. The column then follows from the mode, with priority ahead of blending and alpha
// testing as what remains.
void CGeometry::ChooseRenderList() {
    const uint32_t ui32MaterialFlags = m_pMaterial ? m_pMaterial->m_ui32Flags : 0;
    uint32_t ui32Mode = GetTransparencyMode();
    if (!(m_ui32Flags & (kTranslucent | kTranslucentByData)) && !(ui32MaterialFlags & CMaterial::kTranslucent))
        ui32Mode = 0;
    else if (ui32Mode == 0)
        ui32Mode = 1;
    m_ui32Flags = (m_ui32Flags & ~kModeMask) | (ui32Mode << kModeShift);
    // A fixed list keeps its number, but the mode above has already been brought up to date.
    if (m_ui32Flags & kListFixed) return;
    uint32_t ui32Column;
    if (ui32Mode == 0)
        ui32Column = COLUMN_OPAQUE;
    else if (m_ui32Flags & kPriority)
        ui32Column = (m_ui32Flags & kSecondList) ? COLUMN_PRIORITY_SECOND : COLUMN_PRIORITY;
    else if ((m_ui32Flags & (kModeBlendBit | kTranslucent | kTranslucentByData)) || (ui32MaterialFlags & CMaterial::kBlended))
        ui32Column = (m_ui32Flags & kSecondList) ? COLUMN_BLENDED_SECOND : COLUMN_BLENDED;
    else
        ui32Column = COLUMN_ALPHA_TESTED;
    SetListFromTable(ui32Column);
}

// Alpha tested means that the material is translucent but not blended, so a geometry without a
// material is never reported as such.
void CGeometry::GetBlendInfo(bool* a_pbTranslucent, uint8_t* a_pui8Alpha, bool* a_pbAlphaTested, int* a_piMode) {
    const uint32_t ui32MaterialFlags = m_pMaterial ? m_pMaterial->m_ui32Flags : 0;
    *a_pbTranslucent = (m_ui32Flags & (kModeBlendBit | kTranslucent | kTranslucentByData)) != 0 ||
                       (ui32MaterialFlags & CMaterial::kBlended) != 0;
    *a_pui8Alpha = m_Colour.a;
    *a_pbAlphaTested = m_pMaterial && (ui32MaterialFlags & (CMaterial::kTranslucent | CMaterial::kBlended)) == CMaterial::kTranslucent;
    *a_piMode = static_cast<int>(GetTransparencyMode());
}

// A priority is used as the key directly. Otherwise the squared distance is scaled by the
// renderer's factor: 2500 with a factor of 1/40000 gives 0.0625. The key is 0 when there is no
// renderer or no distance.
void CGeometry::UpdateSortKey(int) {
    if (m_ui32Flags & kPriority) {
        m_fSortKey = static_cast<float>((m_ui32Flags & kPriorityMask) >> kPriorityShift);
        return;
    }
    float fDistanceSq = 0.0f;
    CRenderer* pRenderer = CRenderer::GetInstance();
    m_fSortKey = (pRenderer && DistanceSqToMainCamera(&fDistanceSq)) ? fDistanceSq * pRenderer->GetInvFarClipSq() : 0.0f;
}

// Only the low two bits count. ChooseRenderList has the last word: mode 2 on a geometry with
// nothing translucent about it, in flags or material, goes back to 0.
void CGeometry::SetTransparencyMode(int a_iMode) {
    uint32_t ui32Mode = static_cast<uint32_t>(a_iMode) & 3;
    if (ui32Mode == GetTransparencyMode()) return;
    m_ui32Flags = (m_ui32Flags & ~kModeMask) | (ui32Mode << kModeShift);
    ChooseRenderList();
}

// Switching off can lose the mode: if nothing else is translucent, ChooseRenderList sets it to 0,
// and switching on again gives mode 1, not the earlier one.
void CGeometry::SetTranslucent(bool a_bOn) {
    if (((m_ui32Flags & kTranslucent) != 0) == a_bOn) return;
    m_ui32Flags = a_bOn ? (m_ui32Flags | kTranslucent) : (m_ui32Flags & ~kTranslucent);
    ChooseRenderList();
}

bool CGeometry::UnlockGeometry() {
    KitGeometry* pGeometry = GetRwGeometry();
    return pGeometry && KitGeometryUnlock(pGeometry);
}

// ---------------------------------------------------------------- drawing

void CGeometry::Draw(CKTimer*) {
    KitAtomic* pAtomic = m_pAtomic;
    if (!pAtomic) return;
    if (CMaterialShaderSupport* pShaders = CMaterial::GetShaderSupport()) pShaders->PrepareDraw(pAtomic);
    const uint32_t ui32Kind = GetMaterialKind();
    if (KitGeometry* pGeometry = pAtomic->m_pGeometry) {
        // A tint on kinds 1 to 6 needs the light flag when the geometry is prelit or modulates its
        // colour; kinds 0 and above 6 lose the flag when no light set is present.
        const bool bWhite = m_Colour.r == 255 && m_Colour.g == 255 && m_Colour.b == 255 && m_Colour.a == 255;
        if (ui32Kind >= 1 && ui32Kind <= 6 && !bWhite &&
            (pGeometry->m_ui32Format & (KIT_GEOMETRY_PRELIT | KIT_GEOMETRY_MODULATE_COLOUR)))
            pGeometry->m_ui32Format |= KIT_GEOMETRY_LIGHT;
        else if ((ui32Kind == 0 || ui32Kind > 6) && !m_pLightSet)
            pGeometry->m_ui32Format &= ~KIT_GEOMETRY_LIGHT;
    }
    KitDeviceSetTextureTransform(0, nullptr);
    // Fog is only ever narrowed here: it stays on if it was on and this geometry allows it. The
    // old value is put back at the end for the next draw.
    const uintptr_t uFog = KitRenderStateGet(KIT_RS_FOGENABLE);
    KitRenderStateSet(KIT_RS_FOGENABLE, (uFog && (m_ui32Flags & kFogAllowed)) ? 1 : 0);
    KitMaterial* pKitMaterial = m_pMaterial ? m_pMaterial->GetKitMaterial() : nullptr;
    // Without a material of its own the geometry's first kit material carries the tint.
    if (!pKitMaterial && pAtomic->m_pGeometry && pAtomic->m_pGeometry->m_Materials.m_i32Count > 0)
        pKitMaterial = pAtomic->m_pGeometry->m_Materials.m_ppMaterials[0];
    // Written before every render, so a kit material shared by several geometries has the right
    // colour for each draw.
    if (pKitMaterial) std::memcpy(pKitMaterial->m_aui8Colour, &m_Colour, 4);
    CRenderer* pRenderer = CRenderer::GetInstance();
    // Kind 9 implies a material, since GetMaterialKind answers 0 without one; that is why
    // m_pMaterial is used below without a test.
    if (ui32Kind == 9 && pRenderer) {
        pRenderer->PushRenderStates();
        KitRenderStateSet(KIT_RS_CULLMODE, KIT_CULL_NONE);
        KitRenderStateSet(KIT_RS_ZTESTENABLE, 1);
        KitRenderStateSet(KIT_RS_ZWRITEENABLE, 1);
        KitRenderStateSet(KIT_RS_ALPHATESTFUNCTION, KIT_CMP_GREATER);
        KitDeviceRenderStateSet(kDeviceZFunc, KIT_CMP_LESS);
        const uint8_t ui8Count = m_pMaterial->m_Params.m_Alpha.m_ui8Count;
        // One render per alpha reference. With references 200 and then 100, a pixel of alpha 220
        // is drawn in the first pass and its equal depth fails the LESS test in the second, while
        // one of alpha 150 is dropped first and drawn second. The count comes from the data, so
        // the array size limits it too.
        for (uint8_t i = 0; i < ui8Count && i < CMaterial::kMaxAlphaReferences; ++i) {
            KitRenderStateSet(KIT_RS_ALPHATESTFUNCTIONREF, m_pMaterial->m_Params.m_Alpha.m_aui8References[i]);
            KitAtomicRender(pAtomic);
        }
        pRenderer->PopRenderStates();
    } else {
        KitAtomicRender(pAtomic);
    }
    KitRenderStateSet(KIT_RS_FOGENABLE, uFog);
}

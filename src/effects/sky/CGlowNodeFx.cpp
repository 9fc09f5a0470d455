/*
 * Draws a sprite at each point of a list through the particle tank of the node's first renderable,
 * which it borrows and does not free. Load fills one block with points and directions, AfterLoad
 * finds the tank and has SetUpTank write the sprites at rest, and Update changes them in running
 * frames where the node is on screen. Depending on the flags they move with the node, change with
 * the angle to the camera or flicker. Those changes start from m_fSize and m_Colour each time, so
 * they do not build up.
 */
#include "effects/sky/CGlowNodeFx.h"

#include <initializer_list>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKVisualRandom.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CParticleGeometry.h"
#include "graphics/textures/TextureNames.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"

K_REGISTER_CLASS(CGlowNodeFx);

namespace {

constexpr const char* kGlowRecord = "glow node";
constexpr float kGlowPi = 3.14159265f;


// The negated test turns NaN into 0 as well, which the cast could not convert.
uint8_t GlowByte(float a_f) {
    if (!(a_f > 0.0f)) return 0;
    return a_f >= 255.0f ? 255 : static_cast<uint8_t>(a_f);
}

void GlowReadColour(CKStream* a_pStream, CColor* a_pOut) {
    a_pOut->r = a_pStream->ReadU8();
    a_pOut->g = a_pStream->ReadU8();
    a_pOut->b = a_pStream->ReadU8();
    a_pOut->a = a_pStream->ReadU8();
}

void GlowWriteVectors(CKStream* a_pStream, const CVector3* a_pVectors, uint32_t a_ui32Count) {
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        a_pStream->WriteF32(a_pVectors[i].x);
        a_pStream->WriteF32(a_pVectors[i].y);
        a_pStream->WriteF32(a_pVectors[i].z);
    }
}

void GlowReadVectors(CKStream* a_pStream, CVector3* a_pVectors, uint32_t a_ui32Count) {
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        a_pVectors[i].x = a_pStream->ReadF32();
        a_pVectors[i].y = a_pStream->ReadF32();
        a_pVectors[i].z = a_pStream->ReadF32();
    }
}

void GlowSetColour(KitParticleTank* a_pTank, const CColor& a_Colour) {
    const uint8_t aui8Colour[4] = {a_Colour.r, a_Colour.g, a_Colour.b, a_Colour.a};
    KitParticleTankSetConstant(a_pTank, KIT_PRT_CONST_COLOUR, aui8Colour);
    if (KitMaterial* pMaterial = KitParticleTankGetMaterial(a_pTank)) std::memcpy(pMaterial->m_aui8Colour, aui8Colour, 4);
}

void GlowSetSize(KitParticleTank* a_pTank, float a_fWidth, float a_fHeight) {
    const float afSize[2] = {a_fWidth, a_fHeight};
    KitParticleTankSetConstant(a_pTank, KIT_PRT_CONST_SIZE, afSize);
}

}  // namespace

CGlowNodeFx::CGlowNodeFx()
    : m_pTexture(nullptr), m_pPoints(nullptr), m_pDirections(nullptr), m_pWorldDirections(nullptr), m_fSize(0.0f),
      m_ui32PointCount(0), m_Colour{255, 255, 255, 255}, m_fSizeKeep(0.0f), m_fSizeJitter(0.0f), m_fAlphaKeep(0.0f),
      m_ui8AlphaCentre(0), m_ui8AlphaJitter(0), m_pTank(nullptr) {}

CGlowNodeFx::~CGlowNodeFx() { FreePoints(); }

// The three arrays share one block that starts at m_pPoints, so one free releases them and the
// other two pointers must be cleared with it. The tank belongs to the renderable and is only
// forgotten.
void CGlowNodeFx::FreePoints() {
    MemFree(m_pPoints);
    m_pPoints = m_pDirections = m_pWorldDirections = nullptr;
    m_ui32PointCount = 0;
    if (m_pTexture) KitTextureDestroy(m_pTexture);
    m_pTexture = nullptr;
    m_pTank = nullptr;
}

// ---------------------------------------------------------------- record

int CGlowNodeFx::Load(CKStream* a_pStream, int a_iKind) {
    CNodeFx::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return 1;
    // The flags decide which arrays the record holds, so they have to be in place by now; nothing
    // below reads them from the stream.
    const bool bDirections = (m_ui32Flags & kPerPointDirections) != 0;
    const bool bWorld = bDirections && (m_ui32Flags & kMovingPoints);
    const uint32_t N = a_pStream->ReadU32();
    const float fSize = a_pStream->ReadF32();
    CColor colour;
    GlowReadColour(a_pStream, &colour);
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kGlowRecord, "cut short before its points");
    const uint32_t ui32PerPoint = bDirections ? 24u : 12u;
    if (N > kMaxPoints) return RefuseRecord(a_pStream, kGlowRecord, "%u points, past the %u a tank draws", N, kMaxPoints);
    // Checked in 64 bits and before the allocation, so a count the record cannot back claims no
    // memory. 100 points with directions need 2400 bytes.
    if (uint64_t(N) * ui32PerPoint > uint64_t(a_pStream->Remaining()))
        return RefuseRecord(a_pStream, kGlowRecord, "%u points, more than the record holds (%lld bytes left)", N,
                            static_cast<long long>(a_pStream->Remaining()));
    // Points, then directions, then room for the directions turned to world space, which are not
    // in the record. 100 moving points with directions take 300 vectors, the parts starting at 0,
    // 100 and 200.
    const uint32_t ui32Vectors = N * (1u + (bDirections ? 1u : 0u) + (bWorld ? 1u : 0u));
    // At least one vector, so m_pPoints is set even for 0 points and AfterLoad can take null to
    // mean that no points were loaded.
    auto* pBlock = static_cast<CVector3*>(MemCalloc(ui32Vectors ? ui32Vectors : 1, sizeof(CVector3)));
    if (!pBlock) return RefuseRecord(a_pStream, kGlowRecord, "no memory for %u points", N);
    GlowReadVectors(a_pStream, pBlock, N);
    if (bDirections) GlowReadVectors(a_pStream, pBlock + N, N);
    KitTexture* pTexture = ReadTextureReference(a_pStream);
    const float fSizeKeep = a_pStream->ReadF32();
    const float fSizeJitter = a_pStream->ReadF32();
    const float fAlphaKeep = a_pStream->ReadF32();
    const uint8_t ui8AlphaCentre = a_pStream->ReadU8();
    const uint8_t ui8AlphaJitter = a_pStream->ReadU8();
    // Nothing has been handed to the node yet, so the block and the texture have to be given back
    // here.
    if (a_pStream->HasReadError()) {
        MemFree(pBlock);
        if (pTexture) KitTextureDestroy(pTexture);
        return RefuseRecord(a_pStream, kGlowRecord, "cut short after its %u points", N);
    }

    // The old points go only now that the new record is complete. This also forgets the tank, and
    // Update leaves the sprites alone until AfterLoad finds one again.
    FreePoints();
    m_ui32PointCount = N;
    m_fSize = fSize;
    m_Colour = colour;
    m_pPoints = pBlock;
    m_pDirections = bDirections ? pBlock + N : nullptr;
    m_pWorldDirections = bWorld ? pBlock + 2 * size_t(N) : nullptr;
    m_pTexture = pTexture;
    m_fSizeKeep = fSizeKeep;
    m_fSizeJitter = fSizeJitter;
    m_fAlphaKeep = fAlphaKeep;
    m_ui8AlphaCentre = ui8AlphaCentre;
    m_ui8AlphaJitter = ui8AlphaJitter;
    return 1;
}

int CGlowNodeFx::Save(CKStream* a_pStream, int a_iKind) {
    CNodeFx::Save(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    a_pStream->WriteU32(m_ui32PointCount);
    a_pStream->WriteF32(m_fSize);
    for (uint8_t c : {m_Colour.r, m_Colour.g, m_Colour.b, m_Colour.a}) a_pStream->WriteU8(c);
    GlowWriteVectors(a_pStream, m_pPoints, m_ui32PointCount);
    // The directions Load reads are those the flags name, whether or not the block has them.
    if (m_ui32Flags & kPerPointDirections) {
        if (m_pDirections) {
            GlowWriteVectors(a_pStream, m_pDirections, m_ui32PointCount);
        } else {
            // One axis per point keeps the record at the length Load expects from the flags.
            const CVector3 axis{1.0f, 0.0f, 0.0f};
            for (uint32_t i = 0; i < m_ui32PointCount; ++i) GlowWriteVectors(a_pStream, &axis, 1);
        }
    }
    WriteTextureReference(a_pStream, m_pTexture);
    a_pStream->WriteF32(m_fSizeKeep);
    a_pStream->WriteF32(m_fSizeJitter);
    a_pStream->WriteF32(m_fAlphaKeep);
    a_pStream->WriteU8(m_ui8AlphaCentre);
    a_pStream->WriteU8(m_ui8AlphaJitter);
    return 1;
}

void CGlowNodeFx::Release() {
    FreePoints();
    CNodeFx::Release();
}

int CGlowNodeFx::AfterLoad(int a_iKind) {
    CNodeFx::AfterLoad(a_iKind);
    m_pTank = nullptr;
    if (!m_pPoints) return 1;
    KitAtomic* pAtomic = m_pFirstRenderable ? m_pFirstRenderable->GetAtomic() : nullptr;
    KitParticleTank* pTank = KitAtomicGetParticleTank(pAtomic);
    // SetUpTank and the frame methods write one entry per point without checking the tank's size,
    // so it needs room for all. Only positions are required; the other arrays are tested where
    // they are written.
    if (!pTank || !(pTank->m_ui32DataFlags & KIT_PRT_POSITION) || pTank->m_ui32MaxCount < m_ui32PointCount) {
        ReportRecordFault(kGlowRecord, "its first renderable has no particle tank with positions for %u sprites",
                          m_ui32PointCount);
        return 1;
    }
    m_pTank = pTank;
    if (m_ui32Flags & kMovingPoints) {
        // Written in world space every frame: the tank draws under no frame.
        KitAtomicSetFrame(pAtomic, nullptr);
    }
    SetUpTank();
    return 1;
}

void CGlowNodeFx::SetUpTank() {
    GlowSetSize(m_pTank, m_fSize, m_fSize);
    GlowSetColour(m_pTank, m_Colour);
    const float fRotation = 0.0f;
    KitParticleTankSetConstant(m_pTank, KIT_PRT_CONST_ROTATION, &fRotation);
    if (m_pTexture) {
        const float afCorners[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        KitParticleTankSetConstant(m_pTank, KIT_PRT_CONST_UV2, afCorners);
        if (KitMaterial* pMaterial = KitParticleTankGetMaterial(m_pTank)) {
            KitTextureAddRef(m_pTexture);  // the material keeps a reference of its own
            KitMaterialSetTexture(pMaterial, m_pTexture);
        }
    }
    auto* pfPositions = reinterpret_cast<float*>(KitParticleTankLock(m_pTank, KIT_PRT_POSITION));
    uint8_t* pColours = (m_ui32Flags & kPerPointDirections) && (m_ui32Flags & kFacingAlpha)
                            ? KitParticleTankLock(m_pTank, KIT_PRT_COLOUR)
                            : nullptr;
    // Moving points go into the tank in world space, the others as stored.
    const CMatrix* pWorld = (m_ui32Flags & kMovingPoints) ? GetWorldMatrix() : nullptr;
    for (uint32_t i = 0; i < m_ui32PointCount; ++i) {
        CVector3 p = m_pPoints[i];
        if (pWorld) pWorld->TransformPoints(&p, &m_pPoints[i], 1);
        if (pfPositions) std::memcpy(pfPositions + 3 * size_t(i), &p, 12);
        if (pColours) {
            const uint8_t aui8Colour[4] = {m_Colour.r, m_Colour.g, m_Colour.b, m_Colour.a};
            std::memcpy(pColours + 4 * size_t(i), aui8Colour, 4);
        }
    }
    KitParticleTankUnlock(m_pTank);
    m_pTank->m_ui32Count = m_ui32PointCount;
    UpdateBounds();
}

void CGlowNodeFx::UpdateBounds() {
    // The sphere the node is culled by holds every sprite.
    if (m_pFirstRenderable && m_pFirstRenderable->IsKindOf(CParticleGeometry::kClassId))
        static_cast<CParticleGeometry*>(m_pFirstRenderable)->UpdateBounds();
}

// ---------------------------------------------------------------- per frame

void CGlowNodeFx::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                         float a_fMaxDistanceSq) {
    // Runs before the tests, so a paused frame or a missing tank stops only the sprite changes,
    // not the node's own update.
    CNode::Update(a_ppRenderLists, a_pFrame, a_pCamera, a_iDistanceCull, a_fMaxDistanceSq);
    if (!m_pTank || !a_pFrame || a_pFrame->GetState() != CKTimer::RUNNING) return;
    // Only a glow that is on screen this frame.
    if (m_ui16FrameStamp != CurrentFrameNumber()) return;
    m_fTimeStep = a_pFrame->GetDelta(0);

    if (m_ui32Flags & kMovingPoints) {
        auto* pfPositions = reinterpret_cast<float*>(KitParticleTankLock(m_pTank, KIT_PRT_POSITION));
        if (pfPositions)
            GetWorldMatrix()->TransformPointsStrided(reinterpret_cast<CVector3*>(pfPositions), 12, m_pPoints, 12,
                                                     int32_t(m_ui32PointCount));
        KitParticleTankUnlock(m_pTank);
        UpdateBounds();
    }
    // The facing methods apply the flicker themselves, so the flicker-only path is taken just when
    // no facing glow is asked for.
    if (m_ui32Flags & kFacingGlow) {
        CVector3 camera{0.0f, 0.0f, 0.0f};
        if (g_pCameraNode) camera = g_pCameraNode->GetWorldMatrix()->m_Pos;
        if (m_ui32Flags & kPerPointDirections)
            UpdatePerPoint(camera);
        else
            UpdateWholeNode(camera);
    } else if (m_ui32Flags & kFlicker) {
        UpdateFlickerOnly();
    }
}

void CGlowNodeFx::UpdatePerPoint(const CVector3& a_Camera) {
    if (!m_pDirections) return;
    const CMatrix* pWorld = GetWorldMatrix();
    const CVector3* pDirections = m_pDirections;
    // The view vector below is in world space, so the directions of moving points are turned with
    // the node first; other directions are used as stored.
    if ((m_ui32Flags & kMovingPoints) && m_pWorldDirections) {
        pWorld->TransformVectors(m_pWorldDirections, m_pDirections, int32_t(m_ui32PointCount));
        pDirections = m_pWorldDirections;
    }
    auto* pfSizes = reinterpret_cast<float*>(KitParticleTankLock(m_pTank, KIT_PRT_SIZE));
    uint8_t* pColours = KitParticleTankLock(m_pTank, KIT_PRT_COLOUR);
    auto* pfRotations = reinterpret_cast<float*>(KitParticleTankLock(m_pTank, KIT_PRT_ROTATION));
    for (uint32_t i = 0; i < m_ui32PointCount; ++i) {
        CVector3 p, v;
        pWorld->TransformPoints(&p, &m_pPoints[i], 1);
        Vector3Subtract(&v, &p, &a_Camera);
        Vector3Normalize(&v);
        // The vector runs from the camera to the point, so a negative product means that the
        // direction points back at the camera. At -0.5, k is 0.25: with the facing flags set, a
        // size of 2 becomes 0.5, an alpha of 200 becomes 50 and the rotation is a quarter of pi.
        const float o = Vector3Dot(&v, &pDirections[i]);
        float fWidth = 0.0f, fHeight = 0.0f, fRotation = 0.0f;
        CColor colour = m_Colour;
        if (o < 0.0f) {
            // Facing the camera: the closer to head-on, the stronger.
            const float k = o * o;
            fWidth = fHeight = (m_ui32Flags & kFacingSize) ? k * m_fSize : m_fSize;
            if (m_ui32Flags & kFacingAlpha) colour.a = GlowByte(k * float(m_Colour.a));
            if (m_ui32Flags & kFacingRotation) fRotation = k * kGlowPi;
            if (m_ui32Flags & kFlicker) Flicker(&colour.a, &fWidth, &fHeight);
        } else {
            // The width and height are still 0 here, so a sprite facing away has neither size nor
            // alpha.
            colour.a = 0;
        }
        if (pfSizes) {
            pfSizes[2 * i] = fWidth;
            pfSizes[2 * i + 1] = fHeight;
        }
        if (pColours) {
            const uint8_t aui8Colour[4] = {colour.r, colour.g, colour.b, colour.a};
            std::memcpy(pColours + 4 * size_t(i), aui8Colour, 4);
        }
        if (pfRotations) pfRotations[i] = fRotation;
    }
    KitParticleTankUnlock(m_pTank);
}

// Judges the node as a whole by its right axis and writes the tank's constants, which its sprites
// share. The axis is normalised because a scaled world matrix would otherwise change k.
void CGlowNodeFx::UpdateWholeNode(const CVector3& a_Camera) {
    const CMatrix* pWorld = GetWorldMatrix();
    CVector3 v, axis = pWorld->m_Right;
    Vector3Subtract(&v, &pWorld->m_Pos, &a_Camera);
    Vector3Normalize(&v);
    Vector3Normalize(&axis);
    const float o = Vector3Dot(&v, &axis);
    // Facing away: the sprite keeps what it showed last.
    if (o >= 0.0f) return;
    const float k = o * o;
    if (m_ui32Flags & kFacingRotation) {
        const float fRotation = k * kGlowPi;
        KitParticleTankSetConstant(m_pTank, KIT_PRT_CONST_ROTATION, &fRotation);
    }
    float fWidth = (m_ui32Flags & kFacingSize) ? k * m_fSize : m_fSize, fHeight = fWidth;
    CColor colour = m_Colour;
    if (m_ui32Flags & kFacingAlpha) colour.a = GlowByte(k * float(m_Colour.a));
    // The flicker disturbs the facing values, as it does sprite by sprite.
    if (m_ui32Flags & kFlicker) Flicker(&colour.a, &fWidth, &fHeight);
    GlowSetSize(m_pTank, fWidth, fHeight);
    GlowSetColour(m_pTank, colour);
}

// One draw goes into the tank's constants, so the sprites flicker together, unlike in
// UpdatePerPoint, where each facing sprite draws its own.
void CGlowNodeFx::UpdateFlickerOnly() {
    CColor colour = m_Colour;
    float fWidth = m_fSize, fHeight = m_fSize;
    Flicker(&colour.a, &fWidth, &fHeight);
    GlowSetColour(m_pTank, colour);
    GlowSetSize(m_pTank, fWidth, fHeight);
}

uint8_t CGlowNodeFx::DrawAlpha() const {
    const int32_t i32Jitter = m_ui8AlphaJitter;
    // Spreads the result from centre - jitter to centre + jitter. Centre 100 with jitter 20: a
    // draw of 0 gives 120, one of 16384 gives 100 and one of 32767 gives 120 - 40 = 80. The + 1
    // makes room for all 41 values.
    const int32_t a =
        int32_t(m_ui8AlphaCentre) + i32Jitter - int32_t(((2 * i32Jitter + 1) * int32_t(CKVisualRandom::Next())) >> 15);
    return static_cast<uint8_t>(a < 0 ? 0 : a > 255 ? 255 : a);
}

// Each keep value is the chance that alpha or size stays as it came in; at 0.9 about one call in
// ten changes it. A new alpha replaces the incoming one, facing included, while the size is
// multiplied.
void CGlowNodeFx::Flicker(uint8_t* a_pui8Alpha, float* a_pfWidth, float* a_pfHeight) const {
    if (CKVisualRandom::NextFraction() >= m_fAlphaKeep) {
        uint8_t a = DrawAlpha();
        // A draw darker than the current alpha is made once more and the second result stands,
        // which favours brighter values: from 100, draws of 80 and then 90 give 90.
        if (a < *a_pui8Alpha) a = DrawAlpha();
        *a_pui8Alpha = a;
    }
    if (CKVisualRandom::NextFraction() >= m_fSizeKeep) {
        // With a jitter of 0.2 the factor lies between 0.8 and 1.2. Under kUniformJitter the
        // height takes the same factor, which keeps the sprite's proportions; otherwise it draws
        // its own.
        const float fWidth = 1.0f + CKVisualRandom::NextSigned() * m_fSizeJitter;
        *a_pfWidth *= fWidth;
        *a_pfHeight *= (m_ui32Flags & kUniformJitter) ? fWidth : 1.0f + CKVisualRandom::NextSigned() * m_fSizeJitter;
    }
}

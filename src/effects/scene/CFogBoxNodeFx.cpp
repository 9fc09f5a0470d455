/*
 * Loads, saves and seeds a node that draws fog as sprites scattered in a set of boxes. Load checks
 * the record's counts and fills tables of three sizes: by box, by particle and by slot. Particle
 * state (chasers, rotations, colours) is shared between the boxes, while slots are per box:
 * particle j of box b has slot b * particles + j. AfterLoad then ties the slots to the arrays of
 * the geometry's particle tank and writes starting positions, angles and colours through them, so
 * it has to follow Load. ClaimBox and ReleaseBox hand boxes to owners, keeping the active ones
 * packed at the front of the box array.
 */
#include "effects/scene/CFogBoxNodeFx.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKVisualRandom.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CoreUtilities.h"
#include "core/saving/CKSavingManager.h"
#include "effects/scene/FogBoxRandom.h"
#include "graphics/render/CGeometry.h"
#include "graphics/textures/TextureNames.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"

K_REGISTER_CLASS(CFogBoxNodeFx);

namespace {

constexpr const char* kFogBoxRecord = "fog box node";

// A count of zero still asks for one element, so a null result means lack of memory and not an
// empty table. No constructors run on the elements, which is why AllocateBoxes sets matrices and
// scales by hand.
template <class T>
T* FogBoxCalloc(uint32_t a_ui32Count) {
    return static_cast<T*>(MemCalloc(a_ui32Count ? a_ui32Count : 1, sizeof(T)));
}

// Takes the pointer by reference to clear it: Load, a refusal, Release and the destructor all come
// through FreeTables, and a later pass must not meet a pointer already freed.
template <class T>
void FogBoxFree(T*& a_rp) {
    MemFree(a_rp);
    a_rp = nullptr;
}

// Four bytes in the order r, g, b, a, the order FogBoxWriteColour uses; change both together.
void FogBoxReadColour(CKStream* a_pStream, CColor* a_pOut) {
    a_pOut->r = a_pStream->ReadU8();
    a_pOut->g = a_pStream->ReadU8();
    a_pOut->b = a_pStream->ReadU8();
    a_pOut->a = a_pStream->ReadU8();
}

void FogBoxWriteColour(CKStream* a_pStream, const CColor& a_Colour) {
    a_pStream->WriteU8(a_Colour.r);
    a_pStream->WriteU8(a_Colour.g);
    a_pStream->WriteU8(a_Colour.b);
    a_pStream->WriteU8(a_Colour.a);
}

}  // namespace

// Null tables and zero counts are what FreeTables relies on when the node is destroyed, or loaded
// for the first time, with nothing allocated yet.
CFogBoxNodeFx::CFogBoxNodeFx()
    : m_fTime(0.0f), m_fRadius(0.0f), m_ppVisibleBoxes(nullptr), m_pBoxes(nullptr), m_ui32ActiveBoxes(0),
      m_ui32BoxCount(0), m_ui32VisibleBoxes(0), m_pTexture(nullptr), m_pDrawGeometry(nullptr), m_ui32Particles(0),
      m_ui32Slots(0), m_ui32Total(0), m_vHalfSize{0, 0, 0}, m_fParticleWidth(0.0f), m_fParticleHeight(0.0f),
      m_fNextFrameTime(0.0f), m_fFramePeriod(0.0f), m_aFrameRects{}, m_aui8FrameSequence{}, m_ui8FrameStep(0),
      m_ui8SequenceCols(0), m_ui8SequenceRows(0), m_ui8Mode(0), m_ui8TransparencyMode(0), m_ui8GridX(0),
      m_ui8GridY(0), m_ui8GridZ(0), m_ui32KeyCount(0), m_aKeys{}, m_pColours(nullptr), m_pChasers(nullptr),
      m_fSpeed(0.0f), m_fSpeedVar(0.0f), m_pRotations(nullptr), m_fSpin(0.0f), m_fSpinVar(0.0f), m_fAngle(0.0f),
      m_fAngleVar(0.0f), m_fNearFadeStart(0.0f), m_fNearFadeLength(0.0f), m_fNearFadeInv(0.0f),
      m_ui8NearFadeExponent(0), m_pStartAngles(nullptr), m_pAngularSpeeds(nullptr), m_fGridJitter(0.0f),
      m_fSpare(0.0f), m_pGridPoints(nullptr), m_fColumnSpin(0.0f), m_fFadeTarget(0.0f), m_Fade{0.0f, 0.0f, 0.0f},
      m_fSwirlRadius(0.0f), m_fSwirlRadiusVar(0.0f), m_fSwirlSpeed(0.0f), m_fSwirlSpeedVar(0.0f),
      m_pSwirlRadii(nullptr), m_pSwirlSpeeds(nullptr), m_pDistances(nullptr), m_pSlots(nullptr), m_pAlphas(nullptr),
      m_pTank(nullptr) {}

// After Release the pointers are already null and the counts zero, so running the same clean-up
// again has nothing left to give back.
CFogBoxNodeFx::~CFogBoxNodeFx() { FreeTables(); }

// ---------------------------------------------------------------- tables

bool CFogBoxNodeFx::AllocateBoxes(uint32_t a_ui32Boxes) {
    // The box array goes straight into its member, where a refusal's FreeTables finds it. The
    // matrices stay local until both allocations succeed, so a failure has to free them here.
    m_pBoxes = FogBoxCalloc<CFogBox>(a_ui32Boxes);
    CMatrix* pMatrices = FogBoxCalloc<CMatrix>(a_ui32Boxes);
    if (!m_pBoxes || !pMatrices) {
        MemFree(pMatrices);
        return false;
    }
    m_pBoxes[0].m_pMatrix = pMatrices;  // the block's owner, even without boxes
    for (uint32_t b = 0; b < a_ui32Boxes; ++b) {
        // The other boxes point inside the same block, so box 0's pointer alone may be freed, and
        // pointers must not be swapped between boxes. ReleaseBox copies matrix values for that
        // reason.
        m_pBoxes[b].m_pMatrix = &pMatrices[b];
        pMatrices[b].SetIdentity();
        m_pBoxes[b].m_fScale = 1.0f;
    }
    m_ui32BoxCount = a_ui32Boxes;
    return true;
}

// Needs the box, particle and slot counts set beforehand. With 4 boxes, 50 particles and 200
// slots, the visible list has 4 entries, the particle tables 50 and the last three tables 200.
// Nothing is undone on failure: the caller refuses the record, and that frees whatever was
// obtained. The tables exist in any mode, including those the mode leaves unused.
bool CFogBoxNodeFx::AllocateParticleTables() {
    const uint32_t P = m_ui32Particles, S = m_ui32Slots;
    m_ppVisibleBoxes = FogBoxCalloc<CFogBox*>(m_ui32BoxCount);
    m_pColours = FogBoxCalloc<CFogParticleColour>(P);
    m_pChasers = FogBoxCalloc<CKPointChaser>(P);
    m_pRotations = FogBoxCalloc<CFogRotation>(P);
    m_pStartAngles = FogBoxCalloc<float>(P);
    m_pAngularSpeeds = FogBoxCalloc<float>(P);
    m_pGridPoints = FogBoxCalloc<CVector3>(P);
    m_pSwirlRadii = FogBoxCalloc<float>(P);
    m_pSwirlSpeeds = FogBoxCalloc<float>(P);
    m_pDistances = FogBoxCalloc<float>(S);
    m_pSlots = FogBoxCalloc<CFogSlot>(S);
    m_pAlphas = FogBoxCalloc<uint8_t>(S);
    return m_ppVisibleBoxes && m_pColours && m_pChasers && m_pRotations && m_pStartAngles && m_pAngularSpeeds &&
           m_pGridPoints && m_pSwirlRadii && m_pSwirlSpeeds && m_pDistances && m_pSlots && m_pAlphas;
}

// Brings the node back to empty. The matrix block must go before the box array, which holds the
// one pointer to it. Zeroing the counts matters as much as the pointers, since the loops over
// boxes and particles run on them.
void CFogBoxNodeFx::FreeTables() {
    // The box matrices are one block, the first box's.
    if (m_pBoxes) MemFree(m_pBoxes[0].m_pMatrix);
    FogBoxFree(m_pBoxes);
    FogBoxFree(m_ppVisibleBoxes);
    FogBoxFree(m_pColours);
    FogBoxFree(m_pChasers);
    FogBoxFree(m_pRotations);
    FogBoxFree(m_pStartAngles);
    FogBoxFree(m_pAngularSpeeds);
    FogBoxFree(m_pGridPoints);
    FogBoxFree(m_pSwirlRadii);
    FogBoxFree(m_pSwirlSpeeds);
    FogBoxFree(m_pDistances);
    FogBoxFree(m_pSlots);
    FogBoxFree(m_pAlphas);
    // Drops the node's own reference; the one SetUpTank adds for the material is separate.
    if (m_pTexture) KitTextureDestroy(m_pTexture);
    m_pTexture = nullptr;
    // The tank belongs to the draw geometry, so it is forgotten here, not freed.
    m_pTank = nullptr;
    m_ui32BoxCount = m_ui32ActiveBoxes = m_ui32VisibleBoxes = 0;
    m_ui32Particles = m_ui32Slots = m_ui32Total = 0;
}

// Empties the node, then reports the reason, cut to 255 characters. The finished text passes
// through "%s" so that a percent sign in it is not read as a format. The result is 1, the same as
// for a good load: a refusal shows in m_pBoxes being null, which AfterLoad tests.
int CFogBoxNodeFx::RefuseFogBox(CKStream* a_pStream, const char* a_szFormat, ...) {
    FreeTables();
    char szText[256];
    va_list args;
    va_start(args, a_szFormat);
    std::vsnprintf(szText, sizeof(szText), a_szFormat, args);
    va_end(args);
    RefuseRecord(a_pStream, kFogBoxRecord, "%s", szText);
    return 1;
}

// ---------------------------------------------------------------- record

int CFogBoxNodeFx::Load(CKStream* a_pStream, int a_iKind) {
    // The base class reads its part for any kind; the rest exists for kind 0. Fields follow in the
    // exact order Save writes them, and counts are checked before they size an allocation or a
    // loop. The early FreeTables lets a node be loaded again without leaking its former tables.
    CNodeFx::Load(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    FreeTables();
    if (a_pStream->HasReadError()) return 1;

    const uint32_t ui32Active = a_pStream->ReadU32();
    const uint32_t B = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseFogBox(a_pStream, "its box counts are cut short");
    // Active boxes are the first ones of the array, so their count may not pass the total.
    // ClaimBox and ReleaseBox keep to the same rule.
    if (ui32Active > B) return RefuseFogBox(a_pStream, "%u active boxes of %u", ui32Active, B);
    // The byte size is worked out in 64 bits, since a large count from the record could wrap a
    // 32-bit product and slip under the limit. Testing it against the bytes left also avoids a big
    // allocation for a short record.
    if (B > kKitParticleTankMaxCount || uint64_t(B) * CMatrix::kStreamSize > uint64_t(a_pStream->Remaining()))
        return RefuseFogBox(a_pStream, "%u box matrices, more than the record holds (%lld bytes left)", B,
                            static_cast<long long>(a_pStream->Remaining()));
    if (!AllocateBoxes(B)) return RefuseFogBox(a_pStream, "no memory for %u boxes (%u active)", B, ui32Active);
    for (uint32_t b = 0; b < B; ++b) m_pBoxes[b].m_pMatrix->Read(a_pStream);
    m_ui32ActiveBoxes = ui32Active;
    m_pTexture = ReadTextureReference(a_pStream);
    m_ui8Mode = a_pStream->ReadU8();
    m_ui8TransparencyMode = a_pStream->ReadU8();
    m_ui8GridX = a_pStream->ReadU8();
    m_ui8GridY = a_pStream->ReadU8();
    m_ui8GridZ = a_pStream->ReadU8();
    const uint32_t P = a_pStream->ReadU32();
    const uint32_t S = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseFogBox(a_pStream, "its particle counts are cut short");
    if (m_ui8Mode > kMaxMode) return RefuseFogBox(a_pStream, "motion mode %u, past %u", m_ui8Mode, kMaxMode);
    if (m_ui8TransparencyMode > 3)
        return RefuseFogBox(a_pStream, "transparency mode %u, past 3", m_ui8TransparencyMode);
    // Zero is refused as well: mode 1 divides the circle by the particle count.
    if (P == 0 || P > kKitParticleTankMaxCount)
        return RefuseFogBox(a_pStream, "%u particles a box, not 1 to %u", P, kKitParticleTankMaxCount);
    // Multiplied in 64 bits because 65536 times 65536 would come out as 0 in 32. Once this holds,
    // the plain 32-bit box-by-particle products below and in AttachTank, BuildSlots and the slot
    // indexing cannot wrap.
    if (uint64_t(B) * P > kKitParticleTankMaxCount)
        return RefuseFogBox(a_pStream, "%u boxes of %u particles, more than a tank holds", B, P);
    // Every box has its block of slots, claimed or not.
    if (S < B * P || S > kKitParticleTankMaxCount)
        return RefuseFogBox(a_pStream, "%u particle slots for %u box slots", S, B * P);
    // InitialiseParticles writes one particle per grid point without testing the index, so the
    // grid must match the tables exactly: 4 by 3 by 2 points need 24 particles.
    if (m_ui8Mode == 2 && uint32_t(m_ui8GridX) * m_ui8GridY * m_ui8GridZ != P)
        return RefuseFogBox(a_pStream, "a grid of %u points for %u particles",
                            uint32_t(m_ui8GridX) * m_ui8GridY * m_ui8GridZ, P);
    // Both counts go into the members before the allocation, which takes its sizes from there.
    m_ui32Particles = P;
    m_ui32Slots = S;
    if (!AllocateParticleTables()) return RefuseFogBox(a_pStream, "no memory for %u boxes of %u particles", B, P);

    m_ui32Total = a_pStream->ReadU32();
    m_vHalfSize.x = a_pStream->ReadF32();
    m_vHalfSize.y = a_pStream->ReadF32();
    m_vHalfSize.z = a_pStream->ReadF32();
    m_fFramePeriod = a_pStream->ReadF32();
    // A unit is two floats and a frame takes two units, so K = 8 means 16 rectangle floats
    // followed by 4 sequence bytes.
    const uint32_t K = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseFogBox(a_pStream, "its box size is cut short");
    if (K > kMaxFrameUnits) return RefuseFogBox(a_pStream, "%u atlas units, more than %u", K, kMaxFrameUnits);
    a_pStream->ReadF32s(&m_aFrameRects[0][0], 2 * K);
    // Each byte is the index of a rectangle and must stay below kMaxFrames.
    a_pStream->ReadBytes(m_aui8FrameSequence, K / 2);
    for (uint32_t i = 0; i < K / 2; ++i)
        if (m_aui8FrameSequence[i] >= kMaxFrames)
            return RefuseFogBox(a_pStream, "atlas frame %u names rectangle %u", i, m_aui8FrameSequence[i]);
    m_ui8SequenceCols = a_pStream->ReadU8();
    m_ui8SequenceRows = a_pStream->ReadU8();
    if (uint32_t(m_ui8SequenceCols) * m_ui8SequenceRows > kMaxFrames)
        return RefuseFogBox(a_pStream, "an atlas sequence of %u frames, more than %u",
                            uint32_t(m_ui8SequenceCols) * m_ui8SequenceRows, kMaxFrames);
    // Two separate counts: the keys in use, and the key records that follow, which Save always
    // writes in full. Zero keys in use would make InitialiseColours take a remainder by zero and
    // index with ui32Keys - 1 wrapped round.
    m_ui32KeyCount = a_pStream->ReadU32();
    const uint32_t N = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseFogBox(a_pStream, "its atlas is cut short");
    if (m_ui32KeyCount == 0 || m_ui32KeyCount > kMaxKeys)
        return RefuseFogBox(a_pStream, "%u colour keys in use, not 1 to %u", m_ui32KeyCount, kMaxKeys);
    if (N > kMaxKeys) return RefuseFogBox(a_pStream, "%u colour key records, more than %u", N, kMaxKeys);
    for (uint32_t k = 0; k < N; ++k) {
        m_aKeys[k].m_fDuration = a_pStream->ReadF32();
        m_aKeys[k].m_fDurationVar = a_pStream->ReadF32();
        FogBoxReadColour(a_pStream, &m_aKeys[k].m_ColourA);
        FogBoxReadColour(a_pStream, &m_aKeys[k].m_ColourB);
    }
    // Mode 1 moves by angles and has no chasers in the record; its two arrays come later, after
    // the six motion floats. Save branches in the same two places.
    if (m_ui8Mode != 1) {
        if (!a_pStream->CheckCount(P, CKPointChaser::kStreamSize))
            return RefuseFogBox(a_pStream, "%u particle chasers, more than the record holds", P);
        for (uint32_t i = 0; i < P; ++i) m_pChasers[i].Read(a_pStream);
    }
    m_fSpeed = a_pStream->ReadF32();
    m_fSpeedVar = a_pStream->ReadF32();
    m_fSpin = a_pStream->ReadF32();
    m_fSpinVar = a_pStream->ReadF32();
    m_fAngle = a_pStream->ReadF32();
    m_fAngleVar = a_pStream->ReadF32();
    if (m_ui8Mode == 1) {
        a_pStream->ReadF32s(m_pStartAngles, P);
        a_pStream->ReadF32s(m_pAngularSpeeds, P);
    }
    m_fGridJitter = a_pStream->ReadF32();
    m_fSpare = a_pStream->ReadF32();
    m_fColumnSpin = a_pStream->ReadF32();
    m_fFadeTarget = a_pStream->ReadF32();
    m_Fade.m_fTarget = a_pStream->ReadF32();
    m_Fade.m_fSpeed = a_pStream->ReadF32();
    m_Fade.m_fValue = a_pStream->ReadF32();
    m_fSwirlRadius = a_pStream->ReadF32();
    m_fSwirlRadiusVar = a_pStream->ReadF32();
    m_fSwirlSpeed = a_pStream->ReadF32();
    m_fSwirlSpeedVar = a_pStream->ReadF32();
    m_fParticleWidth = a_pStream->ReadF32();
    m_fParticleHeight = a_pStream->ReadF32();
    m_fRadius = a_pStream->ReadF32();
    m_fNearFadeStart = a_pStream->ReadF32();
    m_fNearFadeLength = a_pStream->ReadF32();
    m_ui8NearFadeExponent = a_pStream->ReadU8();
    a_pStream->ReadBytes(m_pAlphas, S);
    // One test covers everything read since the atlas. On a refusal the plain members keep what
    // was read, but the tables are gone, so AfterLoad stops early.
    if (a_pStream->HasReadError()) return RefuseFogBox(a_pStream, "its particle data is cut short (%u particles, %u slots)", P, S);
    return 1;
}

// Writes the layout Load reads, with the mode deciding which particle arrays are present. Adding,
// dropping or moving a field here has to be matched there.
int CFogBoxNodeFx::Save(CKStream* a_pStream, int a_iKind) {
    CNodeFx::Save(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    const uint32_t P = m_ui32Particles;
    a_pStream->WriteU32(m_ui32ActiveBoxes);
    a_pStream->WriteU32(m_ui32BoxCount);
    for (uint32_t b = 0; b < m_ui32BoxCount; ++b) m_pBoxes[b].m_pMatrix->Write(a_pStream);
    WriteTextureReference(a_pStream, m_pTexture);
    a_pStream->WriteU8(m_ui8Mode);
    a_pStream->WriteU8(m_ui8TransparencyMode);
    a_pStream->WriteU8(m_ui8GridX);
    a_pStream->WriteU8(m_ui8GridY);
    a_pStream->WriteU8(m_ui8GridZ);
    a_pStream->WriteU32(P);
    a_pStream->WriteU32(m_ui32Slots);
    a_pStream->WriteU32(m_ui32Total);
    a_pStream->WriteF32(m_vHalfSize.x);
    a_pStream->WriteF32(m_vHalfSize.y);
    a_pStream->WriteF32(m_vHalfSize.z);
    a_pStream->WriteF32(m_fFramePeriod);
    // The whole atlas table is written, whatever number of units the loaded record had. Load takes
    // half the unit count as sequence bytes, so kMaxFrameUnits has to be twice kMaxFrames for the
    // fields after it to line up.
    a_pStream->WriteU32(kMaxFrameUnits);
    for (const auto& rect : m_aFrameRects)
        for (float f : rect) a_pStream->WriteF32(f);
    a_pStream->Write(m_aui8FrameSequence, kMaxFrames);
    a_pStream->WriteU8(m_ui8SequenceCols);
    a_pStream->WriteU8(m_ui8SequenceRows);
    a_pStream->WriteU32(m_ui32KeyCount);
    // All keys are stored, in use or not; the count before this one tells them apart.
    a_pStream->WriteU32(kMaxKeys);
    for (const CFogColourKey& key : m_aKeys) {
        a_pStream->WriteF32(key.m_fDuration);
        a_pStream->WriteF32(key.m_fDurationVar);
        FogBoxWriteColour(a_pStream, key.m_ColourA);
        FogBoxWriteColour(a_pStream, key.m_ColourB);
    }
    if (m_ui8Mode != 1)
        for (uint32_t i = 0; i < P; ++i) m_pChasers[i].Write(a_pStream);
    for (float f : {m_fSpeed, m_fSpeedVar, m_fSpin, m_fSpinVar, m_fAngle, m_fAngleVar}) a_pStream->WriteF32(f);
    if (m_ui8Mode == 1) {
        for (uint32_t i = 0; i < P; ++i) a_pStream->WriteF32(m_pStartAngles[i]);
        for (uint32_t i = 0; i < P; ++i) a_pStream->WriteF32(m_pAngularSpeeds[i]);
    }
    // The order inside this list is the record's order, as in the shorter list above.
    for (float f : {m_fGridJitter, m_fSpare, m_fColumnSpin, m_fFadeTarget, m_Fade.m_fTarget, m_Fade.m_fSpeed,
                    m_Fade.m_fValue, m_fSwirlRadius, m_fSwirlRadiusVar, m_fSwirlSpeed, m_fSwirlSpeedVar,
                    m_fParticleWidth, m_fParticleHeight, m_fRadius, m_fNearFadeStart, m_fNearFadeLength})
        a_pStream->WriteF32(f);
    a_pStream->WriteU8(m_ui8NearFadeExponent);
    // No length precedes the alphas: Load uses the slot count read near the start.
    if (m_ui32Slots) a_pStream->Write(m_pAlphas, int32_t(m_ui32Slots));
    return 1;
}

// The geometry pointer is borrowed from the node's renderables, so clearing it is enough.
void CFogBoxNodeFx::Release() {
    FreeTables();
    m_pDrawGeometry = nullptr;
    CNodeFx::Release();
}

// ---------------------------------------------------------------- after loading

int CFogBoxNodeFx::AfterLoad(int a_iKind) {
    // Order matters below: BuildSlots needs the tank AttachTank finds, and InitialiseParticles
    // writes through the pointers BuildSlots stores. Without a fitting tank those three steps are
    // skipped and m_pTank stays null.
    CNodeFx::AfterLoad(a_iKind);
    m_pDrawGeometry = m_pFirstRenderable;
    if (!m_pBoxes) return 1;  // nothing loaded, or the record was refused
    // Half the box's diagonal plus half a sprite's, so a sprite centred on a corner still lies
    // inside. Half sizes 3, 4, 12 give 13, a 6 by 8 sprite adds 5, and the radius is about 18.
    // This replaces the radius read from the record.
    m_fRadius = FastSqrt(Vector3LengthSquared(&m_vHalfSize)) +
                0.5f * FastSqrt(m_fParticleWidth * m_fParticleWidth + m_fParticleHeight * m_fParticleHeight);
    m_fNearFadeInv = 1.0f / m_fNearFadeLength;
    if (AttachTank()) {
        BuildSlots();
        SetUpTank();
        InitialiseParticles();
    }
    if (a_iKind == 0) {
        // Owners are not part of the record. With kClaimedBoxes the stored active count is dropped
        // too, and ClaimBox hands boxes out from the first; otherwise the record's count stands.
        // The seeding above has already covered inactive boxes.
        for (uint32_t b = 0; b < m_ui32BoxCount; ++b) m_pBoxes[b].m_pOwner = nullptr;
        if (m_ui32Flags & kClaimedBoxes) m_ui32ActiveBoxes = 0;
    }
    return 1;
}

// The tank must have both position and colour arrays and room for all boxes, not just the active
// ones: 4 boxes of 50 particles need 200 sprites even if one box is active. A later claim
// therefore never has to enlarge it.
bool CFogBoxNodeFx::AttachTank() {
    m_pTank = nullptr;
    KitAtomic* pAtomic = m_pDrawGeometry ? m_pDrawGeometry->GetAtomic() : nullptr;
    KitParticleTank* pTank = KitAtomicGetParticleTank(pAtomic);
    const uint32_t ui32Needed = m_ui32BoxCount * m_ui32Particles;
    const uint32_t ui32Arrays = KIT_PRT_POSITION | KIT_PRT_COLOUR;
    if (!pTank || (pTank->m_ui32DataFlags & ui32Arrays) != ui32Arrays || pTank->m_ui32MaxCount < ui32Needed) {
        // The node stays, drawing nothing: the level goes on without its fog.
        ReportRecordFault(kFogBoxRecord, "its geometry has no particle tank with positions and colours for %u sprites",
                          ui32Needed);
        return false;
    }
    m_pTank = pTank;
    // The sprites are written in world space: the tank draws under no frame.
    KitAtomicSetFrame(pAtomic, nullptr);
    return true;
}

// Gives each slot the addresses of its sprite in the tank: three floats of position, four bytes of
// colour, one float of rotation. With 2 boxes of 3 particles, slot 4 is particle 1 of box 1, with
// position floats 12 to 14 and colour bytes 16 to 19. Slots past boxes times particles get null
// pointers.
void CFogBoxNodeFx::BuildSlots() {
    // Every box gets its block, so that claimed boxes find theirs ready.
    float* pPositions = reinterpret_cast<float*>(m_pTank->m_apArrays[0]);
    uint8_t* pColours = m_pTank->m_apArrays[1];
    // Without kSpinning the slots' rotation pointers stay null, which InitialiseParticles tests
    // before writing an angle.
    float* pRotations = (m_ui32Flags & kSpinning) ? reinterpret_cast<float*>(m_pTank->m_apArrays[5]) : nullptr;
    const uint32_t ui32Used = m_ui32BoxCount * m_ui32Particles;
    for (uint32_t i = 0; i < m_ui32Slots; ++i) {
        CFogSlot& slot = m_pSlots[i];
        const bool bUsed = i < ui32Used;
        slot.m_pPosition = bUsed ? pPositions + size_t(i) * 3 : nullptr;
        slot.m_pColour = bUsed ? pColours + size_t(i) * 4 : nullptr;
        slot.m_pRotation = bUsed && pRotations ? pRotations + i : nullptr;
        // This is the slot's index over all boxes, not the particle's within its box: slot 4 in
        // the case above stores 4, not 1.
        slot.m_ui16Particle = static_cast<uint16_t>(i);
    }
}

void CFogBoxNodeFx::SetUpTank() {
    // Sprites are placed in the world and the atomic has no frame, so the sphere sits at the
    // origin with a radius large enough to keep distant fog from being culled by it.
    float* pfSphere = m_pDrawGeometry->GetAtomic()->m_afBoundingSphere;
    pfSphere[0] = pfSphere[1] = pfSphere[2] = 0.0f;
    pfSphere[3] = 100000.0f;
    // Size and texture corners are tank constants, one value shared by all sprites; the corners
    // span the whole texture.
    const float afSize[2] = {m_fParticleWidth, m_fParticleHeight};
    KitParticleTankSetConstant(m_pTank, KIT_PRT_CONST_SIZE, afSize);
    const float afCorners[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    KitParticleTankSetConstant(m_pTank, KIT_PRT_CONST_UV2, afCorners);
    m_pDrawGeometry->SetTransparencyMode(m_ui8TransparencyMode);
    if (m_pTexture) {
        if (KitMaterial* pMaterial = KitParticleTankGetMaterial(m_pTank)) {
            KitTextureAddRef(m_pTexture);  // the material keeps a reference of its own
            KitMaterialSetTexture(pMaterial, m_pTexture);
        }
    }
    // Nothing is drawn until a count is set, though InitialiseParticles fills the arrays right
    // after this.
    m_pTank->m_ui32Count = 0;
}

// The variation is spread both ways around the base and the result held at 0 or above: speed 1
// with variation 2 and a draw of -0.75 gives -0.5, returned as 0.
float CFogBoxNodeFx::RandomSpeed() const {
    const float fSpeed = m_fSpeed + CKVisualRandom::NextSigned() * m_fSpeedVar;
    return fSpeed < 0.0f ? 0.0f : fSpeed;
}

// Puts one position into the particle's slot in every box: with 50 particles and 3 boxes, particle
// 7 goes to slots 7, 57 and 107. BuildSlots must have run, as the slot pointers are not tested.
void CFogBoxNodeFx::WritePosition(uint32_t a_ui32Particle, const CVector3& a_Position) {
    for (uint32_t b = 0; b < m_ui32BoxCount; ++b)
        std::memcpy(m_pSlots[b * m_ui32Particles + a_ui32Particle].m_pPosition, &a_Position, sizeof(CVector3));
}

// Seeds the particles by motion mode, overwriting for modes 0 to 3 the motion state the record
// brought. Colours come last because mode 4 derives them from the chasers' positions.
void CFogBoxNodeFx::InitialiseParticles() {
    const uint32_t P = m_ui32Particles;
    const float H = m_vHalfSize.x, I = m_vHalfSize.y, F = m_vHalfSize.z;
    if (m_ui32Flags & kSpinning) {
        for (uint32_t j = 0; j < P; ++j) {
            // Angles are kept in degrees and converted for the tank, so 90 is written as about
            // 1.571. One draw per particle serves all boxes.
            m_pRotations[j].m_fAngle = m_fAngle + CKVisualRandom::NextSigned() * m_fAngleVar;
            m_pRotations[j].m_fSpin = m_fSpin + CKVisualRandom::NextSigned() * m_fSpinVar;
            for (uint32_t b = 0; b < m_ui32BoxCount; ++b)
                if (float* pRotation = m_pSlots[b * P + j].m_pRotation)
                    *pRotation = m_pRotations[j].m_fAngle * fogbox::kDegreesToRadians;
        }
    }
    switch (m_ui8Mode) {
        case 0:
        case 3:
            // Streaming particles are placed in the world, box by box, so the tank gets different
            // points for each box. There is one chaser per particle, however, and each box
            // overwrites it: after the loop the chasers hold the last box's points and speeds.
            if (IsStreaming()) {
                for (uint32_t b = 0; b < m_ui32BoxCount; ++b) {
                    const CFogBox& box = m_pBoxes[b];
                    CMatrix world;
                    BoxWorldMatrix(box, &world);
                    for (uint32_t j = 0; j < P; ++j) {
                        CKPointChaser& chaser = m_pChasers[j];
                        chaser.m_fSpeed = RandomSpeed();
                        const float x = CKVisualRandom::NextSigned() * H, y = CKVisualRandom::NextSigned() * I;
                        // The box's scale stretches z alone: a half depth of 10 with scale 2 gives
                        // z from -20 to 20.
                        const CVector3 local{x, y, CKVisualRandom::NextSigned() * F * box.m_fScale};
                        world.TransformPoints(&chaser.m_vCurrent, &local, 1);
                        // With target and position equal, the chaser starts with no distance to
                        // cover.
                        chaser.m_vTarget = chaser.m_vCurrent;
                        std::memcpy(m_pSlots[b * P + j].m_pPosition, &chaser.m_vCurrent, sizeof(CVector3));
                    }
                }
                break;
            }
            // Otherwise one point per particle is drawn around the origin, with no box matrix or
            // scale applied, and repeated in all boxes.
            for (uint32_t j = 0; j < P; ++j) {
                CKPointChaser& chaser = m_pChasers[j];
                const float x = CKVisualRandom::NextSigned() * H, y = CKVisualRandom::NextSigned() * I;
                chaser.m_vCurrent = {x, y, CKVisualRandom::NextSigned() * F};
                chaser.m_fSpeed = RandomSpeed();
                chaser.m_vTarget = chaser.m_vCurrent;
                WritePosition(j, chaser.m_vCurrent);
            }
            break;
        case 1:
            for (uint32_t j = 0; j < P; ++j) {
                // Spreads the particles evenly round the circle: 4 of them start at 0, 1.571,
                // 3.142 and 4.712 radians.
                m_pStartAngles[j] = float(j) * 6.2831855f / float(P);
                // Not held at zero as RandomSpeed is: a negative value here is a turn the other
                // way.
                m_pAngularSpeeds[j] = m_fSpeed + CKVisualRandom::NextSigned() * m_fSpeedVar;
            }
            break;
        case 2: {
            // x fastest, then y, then z; an axis of one point sits at 0.
            auto coordinate = [](uint32_t a_ui32Index, uint32_t a_ui32Points, float a_fHalf) {
                // Points run from one face to the other, both included: 5 points over a half size
                // of 10 fall at -10, -5, 0, 5 and 10. The single-point case also avoids dividing
                // by zero.
                return a_ui32Points <= 1 ? 0.0f : -a_fHalf + 2.0f * a_fHalf * float(a_ui32Index) / float(a_ui32Points - 1);
            };
            uint32_t j = 0;
            for (uint32_t z = 0; z < m_ui8GridZ; ++z)
                for (uint32_t y = 0; y < m_ui8GridY; ++y)
                    for (uint32_t x = 0; x < m_ui8GridX; ++x, ++j) {
                        const CVector3 point{coordinate(x, m_ui8GridX, H), coordinate(y, m_ui8GridY, I),
                                             coordinate(z, m_ui8GridZ, F)};
                        m_pGridPoints[j] = point;
                        m_pChasers[j].m_vTarget = m_pChasers[j].m_vCurrent = point;
                        m_pChasers[j].m_fSpeed = RandomSpeed();
                        WritePosition(j, point);
                    }
            break;
        }
        default:
            // Modes past 3 keep the chasers as the record gave them, with their targets and
            // speeds, and just copy the positions to the tank.
            for (uint32_t j = 0; j < P; ++j) WritePosition(j, m_pChasers[j].m_vCurrent);
            break;
    }
    InitialiseColours();
}

// Gives each particle its first colour and copies it to the particle's slot in every box. Mode 4
// colours by height; the other modes deal the keys out in turn, so with 3 keys particles 0 to 5
// take keys 0, 1, 2, 0, 1, 2.
void CFogBoxNodeFx::InitialiseColours() {
    const uint32_t P = m_ui32Particles, ui32Keys = m_ui32KeyCount;
    for (uint32_t j = 0; j < P; ++j) {
        CFogParticleColour& colour = m_pColours[j];
        if (m_ui8Mode == 4) {
            // A vertical gradient through the keys' first colours.
            const float hy = m_vHalfSize.y;
            // Height as a fraction of the box, from 0 at the bottom to 1 at the top. With half
            // height 10 and y = 5 it is 0.75; three keys scale that to 1.5, so the colour lies
            // halfway between keys 1 and 2. A flat box takes the first key.
            float g = hy != 0.0f ? (m_pChasers[j].m_vCurrent.y + hy) / (2.0f * hy) : 0.0f;
            // Written so that a NaN fails the first comparison and becomes 0, since it is turned
            // into a key index below.
            g = g > 0.0f ? (g < 1.0f ? g : 1.0f) : 0.0f;
            const float fScaled = g * float(ui32Keys - 1);
            const uint32_t l = static_cast<uint32_t>(fScaled);
            const float t = fScaled - float(l);
            const CColor& low = m_aKeys[l].m_ColourA;
            // At the very top l is already the last key and t is 0, so the key is blended with
            // itself instead of reading past those in use.
            const CColor& high = m_aKeys[l + 1 < ui32Keys ? l + 1 : l].m_ColourA;
            auto blend = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>((1.0f - t) * a + t * b); };
            colour.m_Displayed = {blend(low.r, high.r), blend(low.g, high.g), blend(low.b, high.b), blend(low.a, high.a)};
            colour.m_ui32Key = l;
        } else {
            colour.m_ui32Key = j % ui32Keys;
            colour.m_Displayed = MixKey(m_aKeys[colour.m_ui32Key]);
        }
        // Target equal to the displayed colour and a rate of 0 mean no change is under way; the
        // float channels must start from the same values.
        colour.m_Target = colour.m_Displayed;
        colour.m_fRate = 0.0f;
        colour.m_afChannels[0] = colour.m_Displayed.r;
        colour.m_afChannels[1] = colour.m_Displayed.g;
        colour.m_afChannels[2] = colour.m_Displayed.b;
        colour.m_afChannels[3] = colour.m_Displayed.a;
        for (uint32_t b = 0; b < m_ui32BoxCount; ++b)
            std::memcpy(m_pSlots[b * P + j].m_pColour, &colour.m_Displayed, 4);
    }
}

CColor CFogBoxNodeFx::MixKey(const CFogColourKey& a_Key) {
    // One point on the line between the key's two colours.
    const float q = CKVisualRandom::NextFraction();
    // One fraction serves all four channels. With 0.25, red from 100 to 200 gives 125 and alpha
    // from 40 to 80 gives 50; separate draws would leave the line and produce tints neither colour
    // suggests.
    auto mix = [q](uint8_t a, uint8_t b) { return static_cast<uint8_t>(float(a) + q * (float(b) - float(a))); };
    return {mix(a_Key.m_ColourA.r, a_Key.m_ColourB.r), mix(a_Key.m_ColourA.g, a_Key.m_ColourB.g),
            mix(a_Key.m_ColourA.b, a_Key.m_ColourB.b), mix(a_Key.m_ColourA.a, a_Key.m_ColourB.a)};
}

// ---------------------------------------------------------------- operations

int CFogBoxNodeFx::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    // The fades change the target and speed but not the current value, so a fade reversed halfway
    // goes on from where it stands instead of jumping.
    switch (a_ui16Message) {
        case kMsgFadeIn:
            m_Fade.m_fTarget = m_fFadeTarget;
            m_Fade.m_fSpeed = 1.0f;
            return 0;
        case kMsgFadeOut:
            m_Fade.m_fTarget = 0.0f;
            m_Fade.m_fSpeed = 1.0f;
            return 0;
        default:
            return CNodeFx::HandleMessage(a_ui16Message, a_pParam);
    }
}

// Redraws the shared chasers inside one box, in world space, as the streaming case of
// InitialiseParticles does, but leaves their speeds and the tank's positions alone. Any box below
// the total count will do, active or not. When not streaming, or with no tables loaded, the call
// does nothing.
void CFogBoxNodeFx::ScatterParticles(bool a_bScatter, uint32_t a_ui32Box) {
    if (!a_bScatter || !IsStreaming() || a_ui32Box >= m_ui32BoxCount || !m_pChasers) return;
    const CFogBox& box = m_pBoxes[a_ui32Box];
    CMatrix world;
    BoxWorldMatrix(box, &world);
    for (uint32_t j = 0; j < m_ui32Particles; ++j) {
        const float x = CKVisualRandom::NextSigned() * m_vHalfSize.x, y = CKVisualRandom::NextSigned() * m_vHalfSize.y;
        const CVector3 local{x, y, CKVisualRandom::NextSigned() * m_vHalfSize.z * box.m_fScale};
        world.TransformPoints(&m_pChasers[j].m_vCurrent, &local, 1);
        m_pChasers[j].m_vTarget = m_pChasers[j].m_vCurrent;
    }
}

// Takes the first inactive box and returns its index, or -1 when all are taken or nothing is
// loaded: with 2 of 4 active it returns 2 and leaves 3 active. The index holds until a ReleaseBox
// moves that box, which is why releasing goes by owner.
int32_t CFogBoxNodeFx::ClaimBox(CKObject* a_pOwner, const CMatrix* a_pMatrix) {
    if (!m_pBoxes || m_ui32ActiveBoxes >= m_ui32BoxCount) return -1;
    CFogBox& box = m_pBoxes[m_ui32ActiveBoxes];
    box.m_pOwner = a_pOwner;
    // With no matrix given, the box keeps the one it has, from the record or from an earlier use.
    if (a_pMatrix) box.m_pMatrix->Copy(a_pMatrix);
    box.m_fScale = 1.0f;
    return int32_t(m_ui32ActiveBoxes++);
}

// Frees the first active box with this owner, so an owner holding two needs two calls; false means
// none was found. The last active box fills the gap, which keeps the active ones contiguous but
// changes their order: with owners A, B, C, releasing A moves C from index 2 to 0. A null owner
// matches boxes that were active from the record, which have none.
bool CFogBoxNodeFx::ReleaseBox(CKObject* a_pOwner) {
    for (uint32_t b = 0; b < m_ui32ActiveBoxes; ++b) {
        CFogBox& box = m_pBoxes[b];
        if (box.m_pOwner != a_pOwner) continue;
        const CFogBox& last = m_pBoxes[m_ui32ActiveBoxes - 1];
        if (&last != &box) {
            // The matrix block stays with its record: the last record's values move over.
            box.m_pMatrix->Copy(last.m_pMatrix);
            box.m_pOwner = last.m_pOwner;
            box.m_fScale = last.m_fScale;
            box.m_fDistance = last.m_fDistance;
        }
        // Clears the vacated record, which is the released box itself when it was the last. Its
        // matrix stays until the next claim.
        m_pBoxes[m_ui32ActiveBoxes - 1].m_pOwner = nullptr;
        --m_ui32ActiveBoxes;
        return true;
    }
    return false;
}

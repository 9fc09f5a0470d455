/*
 * Extends a kit material with an effect chosen by a kind number kept in the flags, such as moving
 * texture coordinates, a shared screen effect or a shader. Load reads the fields of the kind,
 * AfterLoad replaces a shader kind that is not supported, and UpdateLayers moves the texture
 * matrices while the game runs. The kind decides which fields of m_Params hold something, so it
 * must stay correct until they are freed; Release goes by it and clears it last. The screen effect
 * reference and its holder count are shared between materials and change under the scene lock.
 */
#include "graphics/render/CMaterial.h"

#include <cmath>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CKSurfaceParticlesRendable.h"
#include "graphics/render/RenderScreenEffectAtomic.h"
#include "graphics/scene/SceneLock.h"
#include "graphics/textures/TextureNames.h"
#include "platform/kit/scene/KitMatFx.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"

// Makes the class known to the registry.
K_REGISTER_CLASS(CMaterial);

namespace {

// One reference serves the materials of kinds 7 and 8; loading another such material loads into
// the same object.
CountedReference g_ScreenEffect;
// Materials that hold the shared screen effect: when the last one goes, the reference
// goes too, whatever count the data stored (nothing may keep an unloaded object).
uint32_t g_ui32ScreenEffectHolders = 0;
// Not owned here. While it is null, kinds 10 and up count as unsupported.
CMaterialShaderSupport* g_pShaderSupport = nullptr;

// Bounds the search in AfterLoad: FallbackOf answers most kinds with themselves, so a support
// object that refuses such a kind would otherwise keep the loop running forever.
constexpr uint32_t kFallbackSteps = 12;
constexpr float kDefaultValue = 50.0f;

// Per-layer bits, relative to the layer's shift.
constexpr uint32_t kLayerTypeMask = 0x7;
// The two animate bits switch the axes of scroll, rotate and sprite layers; shear and wobble
// layers run without looking at them.
constexpr uint32_t kLayerAnimatesU = 0x8;
constexpr uint32_t kLayerAnimatesV = 0x10;
// The two step bits matter to scroll layers only, and only with a step count other than zero.
constexpr uint32_t kLayerStepsU = 0x20;
constexpr uint32_t kLayerStepsV = 0x40;

// Both casts rely on the two matrix types having the same memory layout.
CMatrix* AsMatrix(KitMatrix* a_pMatrix) { return reinterpret_cast<CMatrix*>(a_pMatrix); }
KitMatrix* AsKitMatrix(CMatrix* a_pMatrix) { return reinterpret_cast<KitMatrix*>(a_pMatrix); }

// Comes from new, so its owner must free it with delete, as MakeMatrices and Release do.
KitMatrix* NewIdentity() {
    KitMatrix* pMatrix = new KitMatrix();
    pMatrix->m_ui32Flags = CMatrix::kFlagIdentity | CMatrix::kTypeOrthonormal;
    return pMatrix;
}

// The chain is 10 to 11 to 0; other kinds have no substitute and answer themselves.
uint32_t FallbackOf(uint32_t a_ui32Kind) {
    if (a_ui32Kind == 10) return 11;
    if (a_ui32Kind == 11) return 0;
    return a_ui32Kind;
}

float Wrap(float a_f) {
    while (a_f < -1.0f) a_f += 1.0f;
    while (a_f > 1.0f) a_f -= 1.0f;
    return a_f;
}

// One axis of a scroll layer. Answers the new coordinate.
float ScrollAxis(float a_fCoord, float a_fSpeed, bool a_bStepped, uint8_t a_ui8Steps, uint8_t* a_pui8Index,
                 uint8_t* a_pui8Paused, float a_fPause, float* a_pfTimer, float a_fDelta) {
    // Without steps the axis scrolls evenly. The check for zero steps also protects the division
    // further down.
    if (!a_bStepped || a_ui8Steps == 0) return Wrap(a_fCoord + a_fSpeed * a_fDelta);
    // The index names the stop being moved to. The frame that finds the timer run out only picks
    // the next stop; movement starts again one frame later.
    if (*a_pui8Paused == 1) {
        if (*a_pfTimer > 0.0f) {
            *a_pfTimer -= a_fDelta;
        } else {
            *a_pui8Paused = 0;
            *a_pui8Index = *a_pui8Index < a_ui8Steps ? static_cast<uint8_t>(*a_pui8Index + 1) : 1;
        }
        return Wrap(a_fCoord);
    }
    // With 4 steps and index 1 the stop is at 0.25. From 0.24, a speed of 0.5 and a delta of 0.1
    // lead to 0.29, which is past the stop, so the axis is set to 0.25 and pauses.
    float fCoord = a_fCoord + a_fSpeed * a_fDelta;
    // Index 0 is left out because its stop is the start itself; the check below handles it.
    if (*a_pui8Index != 0 && fCoord >= 1.0f) {
        // Back to the start, and no wrap this frame.
        *a_pui8Index = 0;
        *a_pui8Paused = 1;
        *a_pfTimer = a_fPause;
        return 0.0f;
    }
    float fStop = static_cast<float>(*a_pui8Index) / static_cast<float>(a_ui8Steps);
    if (fCoord >= fStop) {
        // The overshoot is dropped, so that it doesn't add up over the stops.
        fCoord = fStop;
        *a_pui8Paused = 1;
        *a_pfTimer = a_fPause;
    }
    return Wrap(fCoord);
}

}  // namespace

bool MaterialKindNeedsShader(uint32_t a_ui32Kind) { return a_ui32Kind == 10 || a_ui32Kind == 11; }

// The parameters start as zeros, so Release finds null pointers if nothing was ever loaded.
CMaterial::CMaterial()
    : m_pMaterial(nullptr), m_ui32Flags(0), m_ui16FrameStamp(0), m_fValue(kDefaultValue), m_pEmitter(nullptr),
      m_ui32Spare(0) {
    std::memset(&m_Params, 0, sizeof(m_Params));
}

CMaterial::~CMaterial() { Release(); }

CountedReference& CMaterial::ScreenEffectReference() { return g_ScreenEffect; }

// Passing null goes back to the kinds below 10. AfterLoad asks for support only when it runs, so
// materials converted before this call stay converted.
void CMaterial::SetShaderSupport(CMaterialShaderSupport* a_pSupport) { g_pShaderSupport = a_pSupport; }

CMaterialShaderSupport* CMaterial::GetShaderSupport() { return g_pShaderSupport; }

// The support object, once set, decides for all kinds, including those below 10.
bool CMaterial::IsKindSupported(uint32_t a_ui32Kind) {
    if (g_pShaderSupport) return g_pShaderSupport->SupportsKind(a_ui32Kind);
    return a_ui32Kind < 10;
}

// Answers null for a kit material that no CMaterial has claimed; Load sets the link and Release
// removes it.
CMaterial* CMaterial::FromKitMaterial(const KitMaterial* a_pMaterial) {
    return a_pMaterial ? static_cast<CMaterial*>(a_pMaterial->m_Plugins.Get(kBackLinkPluginId)) : nullptr;
}

// Any index other than 0 reads the bits of layer 1.
uint32_t CMaterial::GetLayerType(int a_iLayer) const {
    return (m_ui32Flags >> (a_iLayer == 0 ? kLayer0Shift : kLayer1Shift)) & kLayerTypeMask;
}

// Changes the bits only. What the old kind holds must be freed before, as Release and
// ReleaseTextureField find it by the kind, and the new kind must fit its field because it is not
// masked.
void CMaterial::SetKind(uint32_t a_ui32Kind) { m_ui32Flags = (m_ui32Flags & ~kKindMask) | (a_ui32Kind << kKindShift); }

// Null when there is no kit material, when it has no effects, or when the effects have no such
// slot; callers must check.
KitMatFxSlot* CMaterial::TransformSlot() const {
    KitMatFx* pEffects = m_pMaterial ? KitMaterialGetMatFx(m_pMaterial) : nullptr;
    return pEffects ? KitMatFxFindSlot(pEffects, KIT_MATFX_SLOT_UV_TRANSFORM) : nullptr;
}

KitMatFxSlot* CMaterial::EnvironmentSlot() const {
    KitMatFx* pEffects = m_pMaterial ? KitMaterialGetMatFx(m_pMaterial) : nullptr;
    return pEffects ? KitMatFxFindSlot(pEffects, KIT_MATFX_SLOT_ENV) : nullptr;
}

// ---------------------------------------------------------------- loading

void CMaterial::MakeMatrices() {
    const uint32_t ui32Kind = GetKind();
    // Kind 5 uses one matrix and kind 6 uses two. Foreign matrices belong to someone else and are
    // neither made nor deleted here.
    if ((ui32Kind != 5 && ui32Kind != 6) || (m_ui32Flags & kForeignMatrices)) return;
    KitMatFxSlot* pSlot = TransformSlot();
    if (!pSlot) return;
    delete pSlot->m_Transform.m_pBase;
    pSlot->m_Transform.m_pBase = NewIdentity();
    if (ui32Kind == 6) {
        delete pSlot->m_Transform.m_pDual;
        pSlot->m_Transform.m_pDual = NewIdentity();
    }
}

// Takes the layer's type from the flags, which must therefore be read first. Clearing the layer
// also resets its running state, such as step indices, timers and sprite offsets.
void CMaterial::LoadLayer(CKStream* a_pStream, int a_iLayer) {
    Layer& layer = m_Params.m_aLayers[a_iLayer];
    std::memset(&layer, 0, sizeof(layer));
    switch (GetLayerType(a_iLayer)) {
        case LAYER_SCROLL:
        case LAYER_ROTATE:
            // A rotation's two rates take the places of the two speeds.
            layer.m_Scroll.m_fSpeedU = a_pStream->ReadF32();
            layer.m_Scroll.m_fSpeedV = a_pStream->ReadF32();
            // Read for a rotation too, although UpdateLayer doesn't use them there: both types
            // take the same number of bytes in the record.
            layer.m_Scroll.m_ui8StepsU = a_pStream->ReadU8();
            layer.m_Scroll.m_ui8StepsV = a_pStream->ReadU8();
            layer.m_Scroll.m_fPauseU = a_pStream->ReadF32();
            layer.m_Scroll.m_fPauseV = a_pStream->ReadF32();
            break;
        case LAYER_SPRITE:
            layer.m_Sprite.m_fSpeedU = a_pStream->ReadF32();
            layer.m_Sprite.m_fSpeedV = a_pStream->ReadF32();
            layer.m_Sprite.m_ui16Columns = a_pStream->ReadU16();
            layer.m_Sprite.m_ui16Rows = a_pStream->ReadU16();
            layer.m_Sprite.m_fPeriod = a_pStream->ReadF32();
            layer.m_Sprite.m_fScale = a_pStream->ReadF32();
            break;
        case LAYER_SHEAR:
            layer.m_Shear.m_fAmplitude = a_pStream->ReadF32();
            layer.m_Shear.m_fFrequency = a_pStream->ReadF32();
            break;
        case LAYER_WOBBLE:
            layer.m_Wobble.m_fAmplitudeU = a_pStream->ReadF32();
            layer.m_Wobble.m_fFrequencyU = a_pStream->ReadF32();
            layer.m_Wobble.m_fAmplitudeV = a_pStream->ReadF32();
            layer.m_Wobble.m_fFrequencyV = a_pStream->ReadF32();
            layer.m_Wobble.m_ui8Unused = a_pStream->ReadU8();
            break;
        default:
            break;  // types 5 to 7 store nothing
    }
}

// Only kind 0 has a record. The answer is 1 even for a bad one; the failure shows in the stream's
// error state.
int CMaterial::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // Drops what an earlier load took, so loading twice neither leaks nor counts the screen effect
    // twice.
    Release();
    CGeometry* pGeometry = StreamReadRecordRef<CGeometry>(a_pStream, "material", "geometry");
    KitGeometry* pKitGeometry = pGeometry ? pGeometry->GetRwGeometry() : nullptr;
    // Only the first material of the geometry is used. The reference taken here is given back in
    // Release.
    if (pKitGeometry && pKitGeometry->m_Materials.m_i32Count > 0 && pKitGeometry->m_Materials.m_ppMaterials[0]) {
        KitMaterial* pMaterial = pKitGeometry->m_Materials.m_ppMaterials[0];
        if (KitMaterialAddRef(pMaterial)) {
            m_pMaterial = pMaterial;
            m_pMaterial->m_Plugins.Set(kBackLinkPluginId, this, nullptr);
        }
    }
    m_ui32Flags = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return 1;
    const uint32_t ui32Kind = GetKind();
    // Checked before anything depends on the kind, since an unknown one would leave the rest of
    // the record unreadable.
    if (ui32Kind >= kKindCount) {
        RefuseRecord(a_pStream, "material", "material kind %u of %u", ui32Kind, kKindCount);
        Release();
        return 1;
    }
    // Needs both the kit material and the flags, so it can't move further up.
    MakeMatrices();
    if (ui32Kind == 7 || ui32Kind == 8) {
        // The collect pass reads the shared reference under the lock; sectors load on the
        // streaming thread.
        SceneLock lock;
        g_ScreenEffect.Load(a_pStream, 0);
        // Counted right after the load, so that a Release caused by an error later in the record
        // gives the reference back.
        ++g_ui32ScreenEffectHolders;
        m_Params.m_Effect.m_fValue = a_pStream->ReadF32();
        if (ui32Kind == 8) {
            m_Params.m_Effect.m_fCoefficient = a_pStream->ReadF32();
            m_Params.m_Effect.m_pTexture = ReadTextureReference(a_pStream);
        }
    }
    if ((m_ui32Flags & kLayersAnimated) && (ui32Kind == 5 || ui32Kind == 6)) {
        // The record stores layer 1 before layer 0, so the loop runs downwards.
        for (int iLayer = ui32Kind == 6 ? 1 : 0; iLayer >= 0; --iLayer) LoadLayer(a_pStream, iLayer);
    } else if (ui32Kind == 9) {
        m_Params.m_Alpha.m_ui8Count = a_pStream->ReadU8();
        // The record holds the full array whatever the count says, so all of it is read to stay in
        // step with the stream.
        a_pStream->ReadBytes(m_Params.m_Alpha.m_aui8References, kMaxAlphaReferences);
        if (!a_pStream->HasReadError() && m_Params.m_Alpha.m_ui8Count > kMaxAlphaReferences)
            RefuseRecord(a_pStream, "material", "%u alpha references of %u", m_Params.m_Alpha.m_ui8Count,
                         kMaxAlphaReferences);
    } else if (ui32Kind == 10) {
        m_Params.m_Shader.m_ui8Third = a_pStream->ReadU8();
        m_Params.m_Shader.m_ui8First = a_pStream->ReadU8();
        m_Params.m_Shader.m_ui8Second = a_pStream->ReadU8();
        m_Params.m_Shader.m_i32First = a_pStream->ReadI32();
        m_Params.m_Shader.m_pTexture = ReadTextureReference(a_pStream);
        m_Params.m_Shader.m_i32Second = a_pStream->ReadI32();
    } else if (ui32Kind == 11) {
        m_Params.m_Shader.m_pTexture = ReadTextureReference(a_pStream);
    }
    if (m_ui32Flags & kSurfaceParticles) {
        // Owned by this material and deleted in Release; the two objects it refers to are not.
        m_pEmitter = new SurfaceParticleRecord();
        m_pEmitter->m_ui32FadeMode = a_pStream->ReadU32();
        m_pEmitter->m_fNear = a_pStream->ReadF32();
        m_pEmitter->m_fFar = a_pStream->ReadF32();
        m_pEmitter->m_ui32Kept = a_pStream->ReadU32();
        m_pEmitter->m_pNotified =
            StreamReadKindRef(a_pStream, CKObject::kClassId, "material", "surface notified object");
        m_pEmitter->m_pParticleGeometry =
            StreamReadRecordRef<CGeometry>(a_pStream, "material", "surface particle geometry");
        CKSurfaceParticlesRendable::InstallColourRoutine(m_pEmitter);
    }
    // Ends the record for every kind, after the optional parts.
    m_fValue = a_pStream->ReadF32();
    // A record that failed keeps nothing it took.
    if (a_pStream->HasReadError()) Release();
    return 1;
}

int CMaterial::AfterLoad(int a_iKind) {
    // The record's particle geometry may have loaded after this material.
    if (m_pEmitter) CKSurfaceParticlesRendable::InstallColourRoutine(m_pEmitter);
    // Drops the work arrays; the next GetWorkArray call makes a fresh one.
    if (GetKind() == 7 || GetKind() == 8) {
        MemFree(m_Params.m_Effect.m_apWork[0]);
        MemFree(m_Params.m_Effect.m_apWork[1]);
        m_Params.m_Effect.m_apWork[0] = m_Params.m_Effect.m_apWork[1] = nullptr;
        m_Params.m_Effect.m_ui32WorkEntries = 0;
    }
    if (a_iKind != 0) return 1;
    const uint32_t ui32Kind = GetKind();
    if (IsKindSupported(ui32Kind)) return 1;
    // Marks that the kind in use may no longer be the one the data asked for.
    m_ui32Flags |= kConverted;
    uint32_t ui32Target = FallbackOf(ui32Kind);
    // Without shader support, kind 10 starts at target 11, finds it unsupported, moves to 0 and
    // stops there.
    for (uint32_t i = 0; i < kFallbackSteps && !IsKindSupported(ui32Target); ++i) ui32Target = FallbackOf(ui32Target);
    if (ui32Kind == 10 && ui32Target == 11) {
        // Kinds 10 and 11 keep their texture in the same field, so it carries over without being
        // freed.
        SetKind(11);
    } else if ((ui32Kind == 10 || ui32Kind == 11) && ui32Target == 0) {
        // Must come before SetKind(0), because the kind tells which field holds the texture.
        ReleaseTextureField();
        if (m_pMaterial) m_pMaterial->m_fSpecular = 0.0f;
        SetKind(0);
    }
    return 1;
}

// ---------------------------------------------------------------- release

void CMaterial::ReleaseTextureField() {
    // Only kinds 8, 10 and 11 hold a texture of their own. The pointer is cleared afterwards, so a
    // second call does nothing.
    const uint32_t ui32Kind = GetKind();
    KitTexture** ppTexture = ui32Kind == 8 ? &m_Params.m_Effect.m_pTexture
                             : (ui32Kind == 10 || ui32Kind == 11) ? &m_Params.m_Shader.m_pTexture
                                                                  : nullptr;
    if (!ppTexture) return;
    if (*ppTexture) KitTextureDestroy(*ppTexture);
    *ppTexture = nullptr;
}

// Serves the destructor, a repeated load and a failed one, so it must cope with a half-filled
// material. It ends with kind 0 and null pointers, which makes a second call harmless; flag bits
// outside the kind stay.
void CMaterial::Release() {
    const uint32_t ui32Kind = GetKind();
    if ((ui32Kind == 5 || ui32Kind == 6) && !(m_ui32Flags & kForeignMatrices)) {
        // Done while m_pMaterial is still set, because the slot is reached through it.
        if (KitMatFxSlot* pSlot = TransformSlot()) {
            delete pSlot->m_Transform.m_pBase;
            pSlot->m_Transform.m_pBase = nullptr;
            if (ui32Kind == 6) {
                delete pSlot->m_Transform.m_pDual;
                pSlot->m_Transform.m_pDual = nullptr;
            }
        }
    }
    if (ui32Kind == 7 || ui32Kind == 8) {
        MemFree(m_Params.m_Effect.m_apWork[0]);
        MemFree(m_Params.m_Effect.m_apWork[1]);
        m_Params.m_Effect.m_apWork[0] = m_Params.m_Effect.m_apWork[1] = nullptr;
        m_Params.m_Effect.m_ui32WorkEntries = 0;
    }
    ReleaseTextureField();
    if ((ui32Kind == 7 || ui32Kind == 8) && g_ui32ScreenEffectHolders > 0) {
        SceneLock lock;
        g_ScreenEffect.Release();
        // The holder count goes down once per material, matching the increment in Load.
        if (--g_ui32ScreenEffectHolders == 0) g_ScreenEffect = CountedReference{};
    }
    if (m_pMaterial) {
        // The kit material can live on through other references, so the link back must go first,
        // or FromKitMaterial would answer a deleted object.
        m_pMaterial->m_Plugins.Remove(kBackLinkPluginId);
        KitMaterialDestroy(m_pMaterial);
        m_pMaterial = nullptr;
    }
    delete m_pEmitter;
    m_pEmitter = nullptr;
    // What the fields of the kind held is gone.
    std::memset(&m_Params, 0, sizeof(m_Params));
    // Last, since the steps above, ReleaseTextureField among them, go by the kind.
    m_ui32Flags &= ~kKindMask;
}

// Passes the code on to the objects named by the emitter record; without one there is nothing to
// tell.
int CMaterial::Notify(int a_iCode) {
    if (m_pEmitter) {
        if (m_pEmitter->m_pNotified) m_pEmitter->m_pNotified->Notify(a_iCode);
        if (m_pEmitter->m_pParticleGeometry) m_pEmitter->m_pParticleGeometry->Notify(a_iCode);
    }
    return 1;
}

// ---------------------------------------------------------------- per frame

bool CMaterial::HasFrameStep() const { return (m_ui32Flags & kLayersAnimated) != 0; }

// Only kinds 5 and 6 have layers that move.
void CMaterial::RunFrameStep(CKTimer* a_pFrame) {
    const uint32_t ui32Kind = GetKind();
    if (ui32Kind == 5 || ui32Kind == 6) UpdateLayers(a_pFrame);
}

void CMaterial::UpdateLayers(CKTimer* a_pFrame) {
    // A paused frame record (a system message on screen) moves nothing.
    if (!a_pFrame || a_pFrame->GetState() == CKTimer::PAUSED) return;
    const uint32_t ui32Kind = GetKind();
    if ((ui32Kind != 5 && ui32Kind != 6) || !(m_ui32Flags & kLayersAnimated)) return;
    // Sprite, shear and wobble layers work from the total time, while scroll and rotate layers,
    // and the sprite's drift, add up the delta.
    const float fTime = a_pFrame->GetAccumulated(0);
    const float fDelta = a_pFrame->GetDelta(0);
    for (int iLayer = 0; iLayer <= (ui32Kind == 6 ? 1 : 0); ++iLayer)
        if (CMatrix* pMatrix = GetUVTransformByIndex(iLayer)) UpdateLayer(iLayer, pMatrix, fTime, fDelta);
}

// The flags are shifted so that the same layer bits serve both layers.
void CMaterial::UpdateLayer(int a_iLayer, CMatrix* a_pMatrix, float a_fTime, float a_fDelta) {
    const uint32_t ui32Bits = m_ui32Flags >> (a_iLayer == 0 ? kLayer0Shift : kLayer1Shift);
    const bool bU = (ui32Bits & kLayerAnimatesU) != 0;
    const bool bV = (ui32Bits & kLayerAnimatesV) != 0;
    Layer& layer = m_Params.m_aLayers[a_iLayer];
    switch (ui32Bits & kLayerTypeMask) {
        case LAYER_SCROLL: {
            ScrollLayer& s = layer.m_Scroll;
            // The matrix position is itself the scroll state, so a matrix replaced from outside
            // makes the scroll go on from its position.
            float fU = a_pMatrix->m_Pos.x, fV = a_pMatrix->m_Pos.y;
            if (bU)
                fU = ScrollAxis(fU, s.m_fSpeedU, (ui32Bits & kLayerStepsU) != 0, s.m_ui8StepsU, &s.m_ui8IndexU,
                                &s.m_ui8PausedU, s.m_fPauseU, &s.m_fTimerU, a_fDelta);
            if (bV)
                fV = ScrollAxis(fV, s.m_fSpeedV, (ui32Bits & kLayerStepsV) != 0, s.m_ui8StepsV, &s.m_ui8IndexV,
                                &s.m_ui8PausedV, s.m_fPauseV, &s.m_fTimerV, a_fDelta);
            a_pMatrix->m_Pos = {fU, fV, 0.0f};
            // The matrix now moves coordinates, so it must no longer be marked as an identity.
            a_pMatrix->m_ui32Flags &= ~CMatrix::kFlagIdentity;
            break;
        }
        case LAYER_ROTATE:
            // Turns the matrix a little further each frame and leaves its position alone.
            if (bU) a_pMatrix->RotateKeepPosition(&CVector3::XAxis, layer.m_Rotate.m_fDegreesPerSecondX * a_fDelta);
            if (bV) a_pMatrix->RotateKeepPosition(&CVector3::YAxis, layer.m_Rotate.m_fDegreesPerSecondY * a_fDelta);
            break;
        case LAYER_SPRITE: {
            SpriteLayer& s = layer.m_Sprite;
            // Both counts are divisors below.
            if (s.m_ui16Columns == 0 || s.m_ui16Rows == 0) break;
            uint32_t ui32Index = 0;
            if (s.m_fPeriod > 0.0f) {
                // Finds the cell from the part of the period gone by. With a period of 2, 4
                // columns and 2 rows, time 3.5 gives phase 0.75 and index 6, so U is 2 / 4 = 0.5
                // and V is 1 / 2 = 0.5. A period of zero stays on the first cell.
                float fCycles = std::floor(a_fTime / s.m_fPeriod);
                float fPhase = (a_fTime - fCycles * s.m_fPeriod) / s.m_fPeriod;
                ui32Index = static_cast<uint32_t>(fPhase * s.m_ui16Columns * s.m_ui16Rows);
            }
            float fU = static_cast<float>(ui32Index % s.m_ui16Columns) / s.m_ui16Columns;
            float fV = static_cast<float>(ui32Index / s.m_ui16Columns) / s.m_ui16Rows;
            if (bU) {
                // The drift is kept apart from the cell, since the cell is worked out anew each
                // frame.
                s.m_fOffsetU += s.m_fSpeedU * a_fDelta;
                fU = Wrap(fU + s.m_fOffsetU);
            }
            if (bV) {
                s.m_fOffsetV += s.m_fSpeedV * a_fDelta;
                fV = Wrap(fV + s.m_fOffsetV);
            }
            // The whole matrix is written, so nothing of its earlier content remains, and the
            // flags are set outright instead of being masked.
            a_pMatrix->m_Right = {s.m_fScale, 0.0f, 0.0f};
            a_pMatrix->m_Up = {0.0f, s.m_fScale, 0.0f};
            a_pMatrix->m_At = {0.0f, 0.0f, 0.0f};
            a_pMatrix->m_Pos = {fU, fV, 0.0f};
            a_pMatrix->m_ui32Flags = CMatrix::kTypeOrthogonal;
            break;
        }
        case LAYER_SHEAR:
            // Writes the up axis only, leaving scale and position. The type bits go as well
            // because the axes are no longer at right angles.
            a_pMatrix->m_Up = {layer.m_Shear.m_fAmplitude * std::sin(a_fTime * layer.m_Shear.m_fFrequency), 1.0f, 0.0f};
            a_pMatrix->m_ui32Flags &= ~(CMatrix::kFlagIdentity | CMatrix::kTypeMask);
            break;
        case LAYER_WOBBLE:
            // Sine on U and cosine on V: equal amplitudes and frequencies move the texture in a
            // circle, starting at U 0 and V at its full amplitude.
            a_pMatrix->m_Pos = {layer.m_Wobble.m_fAmplitudeU * std::sin(a_fTime * layer.m_Wobble.m_fFrequencyU),
                                layer.m_Wobble.m_fAmplitudeV * std::cos(a_fTime * layer.m_Wobble.m_fFrequencyV), 0.0f};
            a_pMatrix->m_ui32Flags &= ~CMatrix::kFlagIdentity;
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- accessors

KitTexture* CMaterial::GetTexture() const {
    // A hidden texture stays on the kit material; it is only not reported.
    if ((m_ui32Flags & kTextureHidden) || !m_pMaterial) return nullptr;
    return m_pMaterial->m_pTexture;
}

int CMaterial::SetTexture(KitTexture* a_pTexture) {
    // Setting the same texture again is skipped, so no extra reference is taken. The answer is 1
    // even without a kit material.
    if (m_pMaterial && m_pMaterial->m_pTexture != a_pTexture) {
        if (a_pTexture) KitTextureAddRef(a_pTexture);  // the kit material keeps a reference of its own
        KitMaterialSetTexture(m_pMaterial, a_pTexture);
    }
    return 1;
}

// Kinds 2 and 3 keep the value in the kit's environment slot and answer 0 without one. Of the
// other kinds, Load fills the field only for kind 8.
float CMaterial::GetEffectCoefficient() const {
    const uint32_t ui32Kind = GetKind();
    if (ui32Kind == 2 || ui32Kind == 3) {
        KitMatFxSlot* pSlot = EnvironmentSlot();
        return pSlot ? pSlot->m_Env.m_fCoefficient : 0.0f;
    }
    return m_Params.m_Effect.m_fCoefficient;
}

void CMaterial::SetEffectCoefficient(float a_fValue) {
    const uint32_t ui32Kind = GetKind();
    if (ui32Kind == 2 || ui32Kind == 3) {
        // Without an environment slot the value is dropped silently.
        if (KitMatFxSlot* pSlot = EnvironmentSlot()) pSlot->m_Env.m_fCoefficient = a_fValue;
        return;
    }
    m_Params.m_Effect.m_fCoefficient = a_fValue;
}

// No reference is added for the caller.
KitTexture* CMaterial::GetEffectTexture() const {
    const uint32_t ui32Kind = GetKind();
    if (ui32Kind == 2 || ui32Kind == 3) {
        KitMatFxSlot* pSlot = EnvironmentSlot();
        return pSlot ? pSlot->m_Env.m_pTexture : nullptr;
    }
    return ui32Kind == 8 ? m_Params.m_Effect.m_pTexture : nullptr;
}

// Index 0 is the base matrix and 1 the dual one; any other index answers null.
CMatrix* CMaterial::GetUVTransformByIndex(int a_iIndex) const {
    KitMatFxSlot* pSlot = TransformSlot();
    if (!pSlot) return nullptr;
    return AsMatrix(a_iIndex == 0 ? pSlot->m_Transform.m_pBase : a_iIndex == 1 ? pSlot->m_Transform.m_pDual : nullptr);
}

// Swaps the pointers without deleting the old matrices. For kinds 5 and 6, Release later deletes
// whatever is in the slot unless the foreign flag is set, so the flag must match who owns the new
// ones.
void CMaterial::SetUVTransforms(CMatrix* a_pFirst, CMatrix* a_pSecond) {
    if (KitMatFxSlot* pSlot = TransformSlot()) {
        pSlot->m_Transform.m_pBase = AsKitMatrix(a_pFirst);
        pSlot->m_Transform.m_pDual = AsKitMatrix(a_pSecond);
    }
}

void CMaterial::SetUVTransform(CMatrix* a_pFirst) {
    KitMatFxSlot* pSlot = TransformSlot();
    if (!pSlot) return;
    // Kind 6 keeps its second matrix; for the other kinds it is set to null.
    SetUVTransforms(a_pFirst, GetKind() == 6 ? AsMatrix(pSlot->m_Transform.m_pDual) : nullptr);
}

// One array serves all atomics of the material, whichever atomic is passed. The pointer holds only
// until a larger request, AfterLoad or Release.
uint8_t* CMaterial::GetWorkArray(KitAtomic*, uint32_t a_ui32Count) {
    if (GetKind() != 7 && GetKind() != 8) return nullptr;
    if (a_ui32Count > m_Params.m_Effect.m_ui32WorkEntries || !m_Params.m_Effect.m_apWork[0]) {
        // Sized for the largest user: an atomic with more vertices never overruns it.
        uint8_t* pArray = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(a_ui32Count) * kWorkEntrySize));
        if (!pArray) return nullptr;
        // The old array is freed only once the new one exists, so a failed allocation leaves it
        // usable. Its content is not copied over.
        MemFree(m_Params.m_Effect.m_apWork[0]);
        m_Params.m_Effect.m_apWork[0] = pArray;
        m_Params.m_Effect.m_ui32WorkEntries = a_ui32Count;
    }
    return m_Params.m_Effect.m_apWork[0];
}

void CMaterial::ApplyKindToAtomic(KitAtomic* a_pAtomic, uint32_t a_ui32Kind) {
    if (!a_pAtomic) return;
    // The shader support is asked first and, if it takes the atomic, nothing below applies.
    if (g_pShaderSupport && g_pShaderSupport->TakesAtomic(a_pAtomic, a_ui32Kind)) return;
    // Kinds up to 6 leave the atomic's callback and pipeline as they are.
    if (a_ui32Kind <= 6) return;
    if (a_ui32Kind == 7 || a_ui32Kind == 8) KitAtomicSetRenderCallBack(a_pAtomic, &RenderScreenEffectAtomic);
    if (a_ui32Kind == 9) {
        // The kit's own drawing: the skin pipeline for a skinned geometry, none otherwise.
        KitAtomicSetRenderCallBack(a_pAtomic, nullptr);
        const bool bSkinned = a_pAtomic->m_pGeometry && a_pAtomic->m_pGeometry->m_Plugins.Get(KIT_PLUGIN_SKIN);
        a_pAtomic->m_ui32PipelineId = bSkinned ? static_cast<uint32_t>(KIT_PLUGIN_SKIN) : 0u;
    }
    // Kinds 10 and 11 are the shader manager's.
}

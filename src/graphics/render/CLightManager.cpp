/*
 * Keeps one ambient and several directional kit lights and fills them from whichever light set is
 * applied. Init creates the kit lights and Shutdown destroys them, while Load fills the list of
 * sets. In a frame, PreUpdate turns the lights off and prepares the sets, RegisterLight enters
 * scene lights in the rows of the sets they reach, and Update lets the sets work on what they
 * hold. ApplyLightSet copies a set's components into the kit lights, and SendToDevice passes on
 * those marked in m_abInWorld.
 */
#include "graphics/render/CLightManager.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/render/CLightComponent.h"
#include "graphics/render/CLightSet.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/nodes/CSGLight.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CLightManager);

CLightManager* CLightManager::s_pInstance = nullptr;

namespace {

constexpr float kByteToFloat = 0.003921569f;
constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
constexpr float kUp[3] = {0.0f, 1.0f, 0.0f};

// Black counts as no light only with alpha 255; black with any other alpha is still treated as a
// light, for instance in the average of ApplyLightSet.
bool IsNoLight(const CColor& a_Colour) {
    return a_Colour.r == 0 && a_Colour.g == 0 && a_Colour.b == 0 && a_Colour.a == 255;
}

void ToFloats(const CColor& a_Colour, float a_afOut[3]) {
    a_afOut[0] = a_Colour.r * kByteToFloat;
    a_afOut[1] = a_Colour.g * kByteToFloat;
    a_afOut[2] = a_Colour.b * kByteToFloat;
}

}  // namespace

CLightManager::CLightManager()
    : m_pCurrentLightSet(nullptr), m_ui32CurrentMode(0), m_ui32Applied(0), m_pAmbient(nullptr), m_apDirectional{},
      m_abInWorld{} {
    m_LightSets.Allocate(2);
    s_pInstance = this;
}

CLightManager::~CLightManager() {
    Shutdown();
    // Only the current instance clears the pointer, so destroying an older manager does not unhook
    // a newer one.
    if (s_pInstance == this) s_pInstance = nullptr;
}

void CLightManager::Init() {
    // Makes a repeated Init release the earlier lights first.
    Shutdown();
    m_pAmbient = KitLightCreate(KIT_LIGHT_AMBIENT);
    if (m_pAmbient) KitLightSetColour(m_pAmbient, 0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < kDirectionalCount; ++i) {
        KitLight* pLight = KitLightCreate(KIT_LIGHT_DIRECTIONAL);
        // A light that could not be created leaves its slot null, and the methods that walk the
        // slots skip it.
        if (!pLight) continue;
        pLight->m_pFrame = KitFrameCreate();
        KitLightSetColour(pLight, 0.0f, 0.0f, 0.0f);
        m_apDirectional[i] = pLight;
        // The direction is stored in the frame, so a light without one must stay out of the world.
        m_abInWorld[i] = pLight->m_pFrame != nullptr;
    }
    m_pCurrentLightSet = nullptr;
    m_ui32CurrentMode = 0;
    SendToDevice();
}

void CLightManager::Shutdown() {
    for (uint32_t i = 0; i < kDirectionalCount; ++i) {
        if (KitLight* pLight = m_apDirectional[i]) {
            if (pLight->m_pFrame) KitFrameDestroyHierarchy(pLight->m_pFrame);
            // The frame is already destroyed, so the light must not keep pointing at it when it is
            // destroyed in turn.
            pLight->m_pFrame = nullptr;
            KitLightDestroy(pLight);
        }
        m_apDirectional[i] = nullptr;
        m_abInWorld[i] = false;
    }
    // Noted before the pointer is cleared: the device is told to drop its lights only if Init had
    // made an ambient light, not on a first Init.
    const bool bHadLights = m_pAmbient != nullptr;
    KitLightDestroy(m_pAmbient);
    m_pAmbient = nullptr;
    m_pCurrentLightSet = nullptr;
    m_ui32CurrentMode = 0;
    if (bHadLights) KitDeviceSetLights(nullptr, 0);
}

int CLightManager::Load(CKStream* a_pStream, int a_iKind) {
    CRendable::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return a_pStream->HasReadError() ? kSceneLoadFailed : 1;
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    const int32_t i32Left = a_pStream->GetSize() - a_pStream->Tell();
    // Each reference needs four bytes, so 10 sets need 40 bytes left in the stream. Checking this
    // before allocating keeps a damaged count from claiming memory.
    if (ui32Count > kMaxLightSets || i32Left < 0 || ui32Count * 4 > static_cast<uint32_t>(i32Left))
        return RefuseRecord(a_pStream, "light manager", "%u light sets, more than the record holds", ui32Count);
    // The references are read into a temporary list, so a failed read leaves m_LightSets as it
    // was.
    CKArray<CLightSet*, 2> sets;
    if (ui32Count && !sets.Allocate(ui32Count))
        return RefuseRecord(a_pStream, "light manager", "no memory for %u light sets", ui32Count);
    for (uint32_t i = 0; i < ui32Count; ++i) sets[i] =
        StreamReadRecordRef<CLightSet>(a_pStream, "light manager", "light set");
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    if (ui32Count > m_LightSets.Capacity() && !m_LightSets.Reserve(ui32Count))
        return RefuseRecord(a_pStream, "light manager", "no memory for %u light sets", ui32Count);
    for (uint32_t i = 0; i < ui32Count; ++i) m_LightSets[i] = sets[i];
    m_LightSets.m_ui32Count = ui32Count;
    return 1;
}

// Only the count is reset; the array keeps its storage, and Load reserves more only when a record
// exceeds the capacity.
void CLightManager::Release() {
    m_LightSets.m_ui32Count = 0;
    m_pCurrentLightSet = nullptr;
}

// Only code 0 registers the manager for saving, but every code is passed on to the sets.
int CLightManager::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    for (CLightSet* pSet : m_LightSets)
        if (pSet) pSet->Notify(a_iCode);
    return 1;
}

void CLightManager::PreUpdate(CKTimer*) {
    // Starts the frame with black lights and no current set, so nothing applied in the last frame
    // carries over.
    ApplyLightSet(nullptr, 0);
    for (CLightSet* pSet : m_LightSets)
        if (pSet) pSet->PrepareFrame();
}

void CLightManager::Update(CRenderList**, CKTimer*, KitCamera*, int, float) {
    for (CLightSet* pSet : m_LightSets)
        if (pSet) pSet->Update();
}

void CLightManager::Draw(CKTimer*) {}

bool CLightManager::IsEnabled() {
    CRenderer* pRenderer = CRenderer::GetInstance();
    return !pRenderer || !(pRenderer->GetFlags() & CRenderer::kFlagSkip3d);
}

// Enters the light in each of its sets that is in the current sector. A global set takes it with
// weight 1; any other set must overlap the light's box, and OverlapWeight then decides the weight.
void CLightManager::RegisterLight(CSGLight* a_pLight) {
    for (CLightSet* pSet : a_pLight->m_LightSets) {
        if (!pSet || !pSet->IsInCurrentSector()) continue;
        float fWeight = 1.0f;
        if (pSet->GetBoundsMode() != CLightSet::kBoundsGlobal) {
            const CAxisAlignedBox& light = a_pLight->m_WorldBox;
            const CAxisAlignedBox& set = pSet->m_WorldBox;
            // The boxes must meet on all three axes, and touching faces count as overlap.
            const bool bOverlap = light.m_Min.x <= set.m_Max.x && light.m_Max.x >= set.m_Min.x &&
                                  light.m_Min.y <= set.m_Max.y && light.m_Max.y >= set.m_Min.y &&
                                  light.m_Min.z <= set.m_Max.z && light.m_Max.z >= set.m_Min.z;
            if (!bOverlap) continue;
            fWeight = pSet->OverlapWeight(&light);
        }
        // The mask keeps the index at 0 or 1. The highest row is tracked per bank and compared as
        // signed, so a negative value there lies below row 0.
        int32_t& i32Highest = pSet->m_ai32HighestRow[a_pLight->m_ui32Bank & 1];
        if (static_cast<int32_t>(a_pLight->m_ui32Row) > i32Highest) i32Highest = static_cast<int32_t>(a_pLight->m_ui32Row);
        pSet->AddToRow(a_pLight, a_pLight->m_ui32Row, fWeight);
    }
}

// A null direction leaves the frame's direction alone. The light counts as in the world only if it
// also has a frame, which SendToDevice relies on when it reads the direction.
void CLightManager::SetDirectional(uint32_t a_ui32Index, const float a_afColour[3], const float a_afDirection[3],
                                   bool a_bInWorld) {
    KitLight* pLight = m_apDirectional[a_ui32Index];
    if (!pLight) return;
    KitLightSetColour(pLight, a_afColour[0], a_afColour[1], a_afColour[2]);
    if (a_afDirection && pLight->m_pFrame)
        for (int i = 0; i < 3; ++i) pLight->m_pFrame->m_Ltm.m_afAt[i] = a_afDirection[i];
    m_abInWorld[a_ui32Index] = a_bInWorld && pLight->m_pFrame;
}

// A null set blacks out all lights. A set outside the current sector leaves the kit lights and the
// device untouched, yet is still recorded as current.
void CLightManager::ApplyLightSet(CLightSet* a_pLightSet, uint32_t a_ui32Mode) {
    ++m_ui32Applied;
    if (!a_pLightSet) {
        if (m_pAmbient) KitLightSetColour(m_pAmbient, 0.0f, 0.0f, 0.0f);
        for (uint32_t i = 0; i < kDirectionalCount; ++i) SetDirectional(i, kBlack, kUp, false);
        SendToDevice();
    } else if (a_pLightSet->IsInCurrentSector()) {
        CLightComponent* const* ppComponents = a_pLightSet->m_apComponents;
        float afColour[3];
        // Only the low byte of the mode selects the flat ambient path; 0x100 takes the other one.
        if (a_ui32Mode & 0xFF) {
            uint32_t aui32Sum[3] = {}, ui32Lit = 0;
            for (const CLightComponent* pComponent : a_pLightSet->m_apComponents) {
                // Unlit components are left out so they do not darken the average: (200, 100, 0)
                // and (100, 50, 0) with the rest black give (150, 75, 0).
                if (!pComponent || IsNoLight(pComponent->m_Colour)) continue;
                aui32Sum[0] += pComponent->m_Colour.r;
                aui32Sum[1] += pComponent->m_Colour.g;
                aui32Sum[2] += pComponent->m_Colour.b;
                ++ui32Lit;
            }
            CColor average = CColor::Black;
            // With nothing lit the average stays black and the division by zero is avoided.
            if (ui32Lit) {
                average.r = static_cast<uint8_t>(aui32Sum[0] / ui32Lit);
                average.g = static_cast<uint8_t>(aui32Sum[1] / ui32Lit);
                average.b = static_cast<uint8_t>(aui32Sum[2] / ui32Lit);
            }
            ToFloats(average, afColour);
            if (m_pAmbient) KitLightSetColour(m_pAmbient, afColour[0], afColour[1], afColour[2]);
            for (uint32_t i = 0; i < kDirectionalCount; ++i) {
                KitLight* pLight = m_apDirectional[i];
                // Hands the light its own colour and no direction, so the call only takes it out
                // of the world.
                if (pLight) SetDirectional(i, pLight->m_afColour, nullptr, false);
            }
        } else {
            ToFloats(ppComponents[0] ? ppComponents[0]->m_Colour : CColor::Black, afColour);
            if (m_pAmbient) KitLightSetColour(m_pAmbient, afColour[0], afColour[1], afColour[2]);
            for (uint32_t i = 0; i < kDirectionalCount; ++i) {
                // Component 0 is the ambient light, so directional light i comes from component i
                // + 1.
                const CLightComponent* pComponent = ppComponents[i + 1];
                const CColor colour = pComponent ? pComponent->m_Colour : CColor::Black;
                const CVector3 direction = pComponent ? pComponent->m_Direction : CVector3{0.0f, 1.0f, 0.0f};
                const float afDirection[3] = {direction.x, direction.y, direction.z};
                ToFloats(colour, afColour);
                // A directional light without colour stays out of the world and takes up no device
                // entry.
                SetDirectional(i, afColour, afDirection, !IsNoLight(colour));
            }
        }
        SendToDevice();
    }
    m_pCurrentLightSet = a_pLightSet;
    m_ui32CurrentMode = a_ui32Mode;
}

// Packs the lights in use to the front of the array: if only 0 and 2 are in the world they become
// entries 0 and 1 with a count of 2. A count of 0 is sent as well, so the device also learns that
// no directional light is left.
void CLightManager::SendToDevice() {
    const float* pAmbient = m_pAmbient ? m_pAmbient->m_afColour : kBlack;
    KitDeviceSetAmbient(pAmbient);
    KitDeviceLight aLights[kDirectionalCount];
    int32_t i32Count = 0;
    for (uint32_t i = 0; i < kDirectionalCount; ++i) {
        const KitLight* pLight = m_apDirectional[i];
        if (!pLight || !m_abInWorld[i]) continue;
        for (int c = 0; c < 3; ++c) {
            aLights[i32Count].m_afColour[c] = pLight->m_afColour[c];
            aLights[i32Count].m_afDirection[c] = pLight->m_pFrame->m_Ltm.m_afAt[c];
        }
        ++i32Count;
    }
    KitDeviceSetLights(aLights, i32Count);
}

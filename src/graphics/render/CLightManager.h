#pragma once
// The light manager: the five device lights (one ambient, four directional) and the light
// sets of the loaded data. Each frame it empties the sets, takes the registrations of the
// scene lights that the collect pass reaches, has the sets blend them, and before each
// renderable draws puts that renderable's set into the device lights, either as it is or
// averaged into the ambient alone. Lights change only between renderables that want
// another set or mode.
#include <cstdint>

#include "core/memory/CKArray.h"
#include "graphics/GraphicsClassIds.h"
#include "graphics/render/CRendable.h"

class CLightSet;
class CSGLight;
struct KitFrame;
struct KitLight;

class CLightManager : public CRendable {
    K_DECLARE_CLASS(CLightManager, CRendable)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by its owner
    static constexpr uint32_t kDirectionalCount = 4;
    // More sets than any level has; a larger count from a file is bad data.
    static constexpr uint32_t kMaxLightSets = 65536;

    CLightManager();
    ~CLightManager() override;
    // The program-wide light manager: the last one constructed and still alive.
    static CLightManager* GetInstance() { return s_pInstance; }

    // Creates the device lights, black; run once by the renderer after creating it.
    void Init();
    // Takes the lights off the device and destroys them.
    void Shutdown();
    bool IsOwnedByLevel() const override { return false; }
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Notify(int a_iCode) override;
    // Forgets the level's light sets (the manager outlives the level that named them).
    void Release() override;

    void PreUpdate(CKTimer* a_pFrame) override;
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    void Draw(CKTimer* a_pFrame) override;
    void ChooseRenderList() override {}
    bool IsEnabled() override;

    // A non-zero low byte of the mode applies the set as an ambient light only.
    void ApplyLightSet(CLightSet* a_pLightSet, uint32_t a_ui32Mode);
    // A scene light reached by this frame's collect pass enters the rows of its sets.
    void RegisterLight(CSGLight* a_pLight);

    CLightSet* GetCurrentLightSet() const { return m_pCurrentLightSet; }
    bool IsAmbientOnly() const { return (m_ui32CurrentMode & 0xFF) != 0; }
    uint32_t GetApplyCount() const { return m_ui32Applied; }
    const KitLight* GetAmbientLight() const { return m_pAmbient; }
    const KitLight* GetDirectionalLight(uint32_t a_ui32Index) const { return m_apDirectional[a_ui32Index]; }
    bool IsInWorld(uint32_t a_ui32Index) const { return m_abInWorld[a_ui32Index]; }

    CKArray<CLightSet*, 2> m_LightSets;

private:
    void SetDirectional(uint32_t a_ui32Index, const float a_afColour[3], const float a_afDirection[3], bool a_bInWorld);
    // The device takes the ambient and the directional lights that are in the world.
    void SendToDevice();

    static CLightManager* s_pInstance;

    CLightSet* m_pCurrentLightSet;
    uint32_t m_ui32CurrentMode;
    uint32_t m_ui32Applied;
    KitLight* m_pAmbient;
    KitLight* m_apDirectional[kDirectionalCount];
    bool m_abInWorld[kDirectionalCount];
};

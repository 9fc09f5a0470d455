#pragma once
// The level's sky: a cloud layer, a sky node, a layer node whose texture drifts and one
// further node, shown as a weather preset. Requesters push presets with a blend time and
// pop them again under their own key; the bottom entry of the stack is the level's own
// weather and is never popped.
#include <cstdint>

#include "core/memory/CKPooledList.h"
#include "core/objects/CKHookRoot.h"
#include "effects/EffectsClassIds.h"
#include "gameplay/interfaces/CKFxInterfaces.h"

class CCloudsNodeFx;
class CGeometry;
class CKWeatherPreset;
class CNode;
struct CColor;

// One stack entry: the preset shown and who asked for it (compared, never used).
struct CKWeatherRequest {
    uint8_t m_ui8Preset;
    const void* m_pKey;
    bool operator==(const CKWeatherRequest&) const = default;
};

class CKHkWeatherCenter : public CKHookRoot, public CKWeatherCenterInterface {
    K_DECLARE_CLASS(CKHkWeatherCenter, CKHookRoot)
public:
    static_assert(kIdentity.Id() == CKWeatherCenterInterface::kClassId);
    // The bottom entry takes the preset (a byte); shown at once when the top holds it.
    static constexpr uint16_t kMsgSetLevelPreset = 0x0073;
    // Not 0: the cloud layer off; 0: on.
    static constexpr uint16_t kMsgCloudsOff = 0x0074;
    // True while the cloud layer is off.
    static constexpr uint32_t kQueryCloudsOff = 200;

    CKHkWeatherCenter();
    ~CKHkWeatherCenter() override;

    bool IsOwnedByLevel() const override { return true; }
    // The hook record, then (kind 0) the nodes, the presets, the working preset and the
    // level's own preset. A record without presets, with a preset or node reference of the
    // wrong kind, without working preset or naming its own preset past the presets is
    // refused with the loading error, and the centre keeps what it had.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the record as Load reads it.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // The entity's after-load, then the first preset shown.
    int AfterLoad(int a_iKind) override;
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    // The cloud layer on, the stack back to the level's own preset, shown at once.
    void Restart(int a_iArgument) override;
    // The cloud layer off, the screen's clear colour back to the default.
    void StopRunning() override;
    void Update(CKTimer* a_pFrame) override;

    // An index past the presets is ignored. With a blend time above 0 and a preset that has
    // clouds the colours and the clouds blend towards it; otherwise it shows at once.
    void PushPreset(uint8_t a_ui8Preset, float a_fBlendTime, void* a_pRequester) override;
    // Removes the requester's highest entry of that preset, never the bottom one; when it
    // was the top, the new top is shown (blended with a blend time above 0).
    void PopPreset(uint8_t a_ui8Preset, float a_fBlendTime, void* a_pRequester) override;
    // Shows the preset at once; an index past the presets is ignored.
    void SetPreset(uint8_t a_ui8Preset);

    uint32_t GetStackDepth() const { return m_Stack.Count(); }
    // The top entry's preset (the shown one, once a blend ends); 255 on an empty stack.
    uint8_t GetTopPreset() const;
    // The bottom entry's preset; 255 on an empty stack.
    uint8_t GetBasePreset() const;
    CKWeatherPreset* GetPreset(uint8_t a_ui8Index) const {
        return a_ui8Index < m_ui8PresetCount ? m_ppPresets[a_ui8Index] : nullptr;
    }
    bool AreCloudsOff() const;

    CCloudsNodeFx* m_pClouds;
    CNode* m_pSkyNode;
    CNode* m_pLayerNode;
    CNode* m_pExtraNode;
    CKWeatherPreset* m_pLive;
    CKWeatherPreset** m_ppPresets;
    uint8_t m_ui8PresetCount;
    CKPooledList<CKWeatherRequest> m_Stack;
    uint8_t m_ui8DefaultPreset;
    uint8_t m_ui8From;
    uint8_t m_ui8To;
    float m_fBlendRate;
    float m_fBlendProgress;

private:
    void ResetStack(uint8_t a_ui8Base);
    void StartBlend(uint8_t a_ui8To, float a_fBlendTime);
    // The colour with the rule of the sky's geometries: an alpha below 255 stays opaque for
    // a geometry translucent by its data whose material blends by kind; translucent exactly
    // while the alpha is below 255.
    static void PaintGeometry(CGeometry* a_pGeometry, const CColor& a_Colour);
    void UpdateLayer(float a_fDt);
    void UpdateSky();
};

#pragma once
// The colour fade: a flat quad over the screen whose colour moves from a start colour to a
// target colour and, in fade mode 2, back again. It queues itself each frame while active.
#include <cstdint>

#include "core/math/CColor.h"
#include "graphics/render/CRendable.h"

class CColorizedScreenData;

class CColorizedScreenFx : public CRendable {
    K_DECLARE_CLASS(CColorizedScreenFx, CRendable)
public:
    // Flag bits from 8 on.
    static constexpr uint32_t kActive = 0x100;
    static constexpr uint32_t kHold = 0x200;
    static constexpr uint32_t kFadeShift = 10;
    static constexpr uint32_t kFadeMask = 0xC00;
    static constexpr uint32_t kListModeShift = 12;
    static constexpr uint32_t kListModeMask = 0x3000;
    static constexpr uint32_t kRunWhileStopped = 0x4000;
    static constexpr float kFirstSortKey = 10000.0f;

    CColorizedScreenFx();

    // Sets up a fade; the caller sets the active bit afterwards. A blend mode past 3, a list
    // mode past 3 or a fade mode past 2 is refused (reported) and nothing changes.
    void Start(const CColor& a_Start, uint32_t a_ui32BlendMode, uint32_t a_ui32ListMode, uint32_t a_ui32FadeMode,
               const CColor& a_Target, float a_fFadeTime, float a_fBackTime);
    void StartFromData(const CColorizedScreenData* a_pData);

    int Notify(int a_iCode) override;
    int AfterLoad(int a_iKind) override;
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    void Draw(CKTimer* a_pFrame) override;
    bool IsEnabled() override;
    void UpdateSortKey(int a_iPass) override { RefreshSortKey(a_iPass); }
    // Sets the sort key for the pass and answers the pass count left.
    int RefreshSortKey(int a_iPass);

    uint32_t GetFadeMode() const { return (m_ui32Flags & kFadeMask) >> kFadeShift; }
    uint32_t GetListMode() const { return (m_ui32Flags & kListModeMask) >> kListModeShift; }
    bool IsActive() const { return (m_ui32Flags & kActive) != 0; }

    CColor m_StartColour;
    CColor m_TargetColour;
    CColor m_GoalColour;
    CColor m_CurrentColour;
    float m_fSpeed;
    float m_afExact[4];
    uint32_t m_ui32BlendMode;
    float m_fBackSpeed;
};

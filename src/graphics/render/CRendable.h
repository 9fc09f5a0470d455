#pragma once
// Anything the renderer queues into a render list and draws: the geometries on scene
// nodes and the render-side managers. The render lists are intrusive: a renderable
// carries its own list link, so queuing allocates nothing.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"

class CKTimer;
class CLightSet;
class CRenderList;
struct KitCamera;

class CRendable : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CRendable, CKObject)
public:
    // Flag word.
    static constexpr uint32_t kListMask = 0x1F;          // render list index 0 to 22
    static constexpr uint32_t kListFixed = 0x20;         // ChooseRenderList keeps the index
    static constexpr uint32_t kInList = 0x40;            // queued this frame (the lists' bit)
    static constexpr uint32_t kAmbientOnly = 0x80;       // light set applied in its averaged form
    static constexpr uint32_t kModeShift = 8;            // transparency mode, bits 8-9
    static constexpr uint32_t kModeMask = 0x300;
    static constexpr uint32_t kModeBlendBit = 0x200;     // bit 9: modes 2 and 3
    static constexpr uint32_t kTranslucent = 0x800;
    static constexpr uint32_t kTranslucentByData = 0x1000;
    static constexpr uint32_t kPriority = 0x2000;        // fixed draw priority, priority lists
    static constexpr uint32_t kNoAtomic = 0x4000;
    static constexpr uint32_t kRowShift = 17;            // row of the render-list table, bits 17-18
    static constexpr uint32_t kRowMask = 0x60000;
    static constexpr uint32_t kOverlayRow = 0x20000;
    static constexpr uint32_t kBackgroundRow = 0x40000;
    static constexpr uint32_t kSecondList = 0x80000;
    static constexpr uint32_t kLocalSphere = 0x100000;   // world sphere = local sphere
    static constexpr uint32_t kFogAllowed = 0x200000;
    static constexpr uint32_t kPriorityShift = 22;       // priority 0-7, bits 22-24
    static constexpr uint32_t kPriorityMask = 0x1C00000;

    static constexpr uint32_t kRenderListCount = 23;
    // Deepest batch-leader chain the render lists can group (one chain head per depth).
    static constexpr uint32_t kMaxBatchDepth = 10;

    // Blend factors of the transparency modes, sources first (kit blend functions).
    static const int32_t s_ai32BlendFactors[8];

    CRendable();
    // Batch leader, light set and flags; only load kind 0 reads.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Cuts and reports a batch-leader chain that loops or runs deeper than the lists group.
    int AfterLoad(int a_iKind) override;

    virtual bool QueryState();
    virtual void PreUpdate(CKTimer* a_pFrame);
    virtual void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                        float a_fMaxDistanceSq) = 0;
    virtual void Draw(CKTimer* a_pFrame) = 0;
    virtual void ChooseRenderList();
    // Stores the set; answers the previous one.
    virtual CLightSet* SwapLightSet(CLightSet* a_pLightSet);
    virtual void SetLightSet(CLightSet* a_pLightSet);
    virtual void GetBlendInfo(bool* a_pbTranslucent, uint8_t* a_pui8Alpha, bool* a_pbAlphaTested, int* a_piMode);
    virtual bool IsEnabled();
    virtual void UpdateSortKey(int a_iRefresh);

    uint32_t GetRenderList() const { return m_ui32Flags & kListMask; }
    uint32_t GetTransparencyMode() const { return (m_ui32Flags & kModeMask) >> kModeShift; }
    // Batch leaders from this one on (0: none); kMaxBatchDepth + 1 for a longer or looping chain.
    uint32_t BatchDepth() const;

    CRendable* m_pRenderNext;  // render-list link
    CRendable* m_pBatchLeader;
    float m_fSortKey;
    CLightSet* m_pLightSet;
    uint32_t m_ui32Flags;

protected:
    // Queues this renderable in the list its flags name.
    void QueueIn(CRenderList** a_ppRenderLists, uint32_t a_ui32List);
};

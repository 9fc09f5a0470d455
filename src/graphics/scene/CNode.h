#pragma once
// A scene node with renderables: its collect pass culls them by the node's culling mode
// and queues the visible ones into the render lists.
#include "graphics/scene/CSGBranch.h"

class CGeometry;

class CNode : public CSGBranch {
    K_DECLARE_CLASS(CNode, CSGBranch)
public:
    // Culling modes (flag bits 4-5).
    enum ECullMode : uint32_t { CULL_EVERY_FRAME = 0, CULL_PREPARE_ONCE = 1, CULL_NEVER = 2, CULL_DRAW_NOTHING = 3 };
    // Longest renderable list the links read from a file may form.
    static constexpr uint32_t kMaxRenderables = 4096;
    // The stamp of a culling-mode-1 node whose renderables were prepared.
    static constexpr uint16_t kPreparedStamp = 65535;

    CNode();
    void Release() override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    // As a leaf, then moves each renderable's atomic onto the node's frame.
    int AfterLoad(int a_iKind) override;

    // Collect, stamp when something was visible, then the children.
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    virtual void SetInstanceIndex(uint16_t a_ui16Index);
    virtual uint16_t GetInstanceIndex();
    // Culls and queues the renderables; answers 1 when something was queued (mode 2:
    // when there are renderables).
    virtual int CollectVisible(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera);

    // A sphere given in the node's space, in world space.
    void GetWorldBoundingSphere(CVector3* a_pOutCentre, float* a_pfOutRadius, const CVector3* a_pCentre,
                                float a_fRadius);
    // Flag bit 8; switching off also clears bit 7 and resets the maximum distance to 1.
    void SetDistanceCull(bool a_bOn);
    bool IsDistanceCulled() const {
        return (m_ui32Flags & (kFlagDistanceCullA | kFlagDistanceCullB)) == (kFlagDistanceCullA | kFlagDistanceCullB);
    }
    // Flag bit 5; switching on also switches distance culling off.
    void SetNoCulling(bool a_bOn);
    uint32_t GetCullMode() const { return (m_ui32Flags & kCullModeMask) >> kCullModeShift; }

    CGeometry* m_pFirstRenderable;
    float m_fMaxDistanceSq;
};

#pragma once
// A scene node with a parent: the sibling link, the flag word, the bone it hangs on and
// the stamp of the last frame the collect pass reached it.
#include "graphics/scene/CSGMovable.h"

class CKTimer;
class CRenderList;
class CSGBranch;
struct KitCamera;

class CSGLeaf : public CSGMovable {
    K_DECLARE_CLASS(CSGLeaf, CSGMovable)
public:
    // Flag word bits the scene graph reads or writes.
    static constexpr uint32_t kFlagLeaf = 0x1;
    static constexpr uint32_t kFlagHoldTime = 0x2;
    static constexpr uint32_t kFlagFrozen = 0x4;
    static constexpr uint32_t kFlagMarked = 0x8;
    static constexpr uint32_t kCullModeShift = 4;
    static constexpr uint32_t kCullModeMask = 0x30;
    static constexpr uint32_t kFlagNoCulling = 0x20;  // culling-mode bit 5
    static constexpr uint32_t kFlagDistanceCullA = 0x80;
    static constexpr uint32_t kFlagDistanceCullB = 0x100;
    static constexpr uint8_t kNoBone = 255;

    CSGLeaf();
    void Release() override;
    int Notify(int a_iCode) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Links the frame under the parent's frame (not for a node on a bone).
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    void UpdateWorldMatrix() override;
    void UpdateChildWorldMatrix(CSGLeaf* a_pChild) override;
    // The collect pass: stamps the node unless it is frozen.
    virtual void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                        float a_fMaxDistanceSq);
    virtual int QueryValue();
    virtual void SetLeafFlag();
    // Up to a_iMax children whose flag bit 3 is set, in list order; answers the count.
    virtual int CollectMarkedChildren(CSGLeaf** a_ppOut, int a_iMax);
    // The transform pass: recomputes the world matrix when needed (or forced); answers
    // whether it did.
    virtual bool UpdateTransform(bool a_bForce);
    // The parent's answer; -2 without parent.
    virtual int GetSectorIndex();

    bool IsFrozen() const { return (m_ui32Flags & kFlagFrozen) != 0; }
    void SetFrozen(bool a_bOn) { m_ui32Flags = a_bOn ? (m_ui32Flags | kFlagFrozen) : (m_ui32Flags & ~kFlagFrozen); }

    CSGLeaf* m_pNext;        // next sibling
    CSGBranch* m_pParent;
    uint32_t m_ui32Flags;
    uint8_t m_ui8BoneIndex;  // 255: on the parent itself
    uint16_t m_ui16FrameStamp;

protected:
    // The frame stamp of the renderer's current frame.
    static uint16_t CurrentFrameNumber();
    // Checks the links read from a file before anything walks them: a parent chain that
    // loops, or a node that is its own sibling, is cut and reported.
    bool CheckLinks();
};

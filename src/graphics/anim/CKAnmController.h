#pragma once
// A node of the animation graph of an animated node: it holds a pose of some of the
// node's bones in a kit interpolator, refreshes its state once per rendered frame and
// produces its pose when the node is drawn. Stamps against the renderer's frame counter
// keep both to once per frame however many parents reach the controller.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"
#include "graphics/anim/CBoneMask.h"

class CAnimatedNode;
struct KitHAnimHierarchy;
struct KitAnimInterpFrame;
struct KitAnimInterpolator;

class CKAnmController : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKAnmController, CKObject)
public:
    enum EFlags : uint32_t {
        kFlagShared = 0x01,     // plays on the hierarchy's own interpolator, not owned
        kFlagFrozen = 0x02,     // holds a captured pose
        kFlagActive = 0x04,     // set by UpdateState
        kFlagSecondary = 0x08,  // yields to a primary source in a blend
        kFlagDrives = 0x10,     // set by UpdateState
        kFlagEnabled = 0x20,
        kFlagReapply = 0x40,  // the next evaluation hands the animation to the interpolator again
    };
    static constexpr uint32_t kKeyFrameSize = 36;
    // Parent links longer than this are taken as a loop.
    static constexpr uint32_t kMaxChain = 64;

    CKAnmController();
    ~CKAnmController() override;

    // Destroys an owned interpolator and forgets the parent.
    void Release() override;
    // Registers with the saving manager whatever the code.
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Makes the interpolator over the owner's skeleton. A controller with no owner node
    // waits for the skeleton it is lent (BindToHierarchy).
    int AfterLoad(int a_iKind) override;
    // Makes the interpolator over a_pHierarchy, in place of the one it had (a skeleton
    // without an interpolator, or one the controller's bones do not lie in, leaves it with
    // none; said as a fault).
    void BindToHierarchy(KitHAnimHierarchy* a_pHierarchy);
    bool IsOwnedByLevel() const override { return true; }

    // Freezes on the pose the first fully covering controller of the chain (along the
    // parent links) produced this frame.
    virtual bool CapturePose(CKAnmController* a_pChain, CBoneMask* a_pMaskOut);
    // Centre x, y, z and radius of the current pose, or null.
    virtual const float* GetBoundingSphere() = 0;
    virtual const CBoneMask* GetNodeMask() { return &m_NodeMask; }
    virtual const CBoneMask* GetPoseMask() { return &m_PoseMask; }
    virtual void Reset();
    // Mode 0 produces a pose; mode 1 only keeps the time bookkeeping and answers null.
    virtual KitAnimInterpolator* Evaluate(CBoneMask* a_pMaskOut, float* a_pfCoverageOut, int a_iMode) = 0;
    virtual bool UpdateState() = 0;
    // The controller whose pose was produced this frame, or null.
    virtual CKAnmController* GetEvaluated();

    // The renderer's frame counter (0, matching no stamp, without a renderer).
    static uint16_t FrameCounter();
    static bool IsNow(uint16_t a_ui16Stamp) { return a_ui16Stamp != 0 && a_ui16Stamp == FrameCounter(); }
    // Runs UpdateState unless it already ran this frame.
    void RefreshState() {
        if (!IsNow(m_ui16StateStamp)) UpdateState();
    }
    bool HasFlag(uint32_t a_ui32Flag) const { return (m_ui32Flags & a_ui32Flag) != 0; }
    void SetFlag(uint32_t a_ui32Flag, bool a_bOn) {
        m_ui32Flags = a_bOn ? (m_ui32Flags | a_ui32Flag) : (m_ui32Flags & ~a_ui32Flag);
    }
    KitAnimInterpolator* GetInterpolator() const { return m_pInterpolator; }
    // This controller's frame of an absolute bone of the skeleton, or null.
    KitAnimInterpFrame* FrameOfBone(uint32_t a_ui32Bone) const;

    CKAnmController* m_pParent;
    uint32_t m_ui32Flags;
    KitAnimInterpolator* m_pInterpolator;
    CAnimatedNode* m_pNode;
    float m_afSphere[4];
    uint16_t m_ui16EvalStamp;
    uint16_t m_ui16StateStamp;
    CBoneMask m_NodeMask;
    CBoneMask m_PoseMask;
    uint8_t m_ui8FirstBone;
    uint8_t m_ui8BoneCount;
    float m_fCoverage;

protected:
    void DestroyOwnedInterpolator();
};

// Copies a bone's pose: rotation and translation.
void CopyBonePose(KitAnimInterpFrame* a_pOut, const KitAnimInterpFrame* a_pIn);

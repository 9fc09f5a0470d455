#pragma once
// The scene node of a skinned, animated object: a skeleton (the kit's bone hierarchy on a
// frame of its own under the node's frame) driven by a graph of animation controllers,
// and children hung on single bones. Each frame it advances its controller, poses the
// skeleton when it can be seen and places its bone children before they are collected.
//
// Bone matrices are kept in world space, as the skinned draw takes them: a bone child's
// world matrix is its modelling matrix times its bone's matrix.
#include <cstdint>

#include "graphics/GraphicsClassIds.h"
#include "graphics/anim/CAnimationPlayer.h"
#include "graphics/anim/CBoneMask.h"
#include "graphics/scene/CNode.h"

class CKAnmController;
class CKAnmKeyFrameController;
class CKStream;
struct KitAnimation;
struct KitAnimInterpolator;
struct KitFrame;
struct KitHAnimHierarchy;

class CAnimatedNode : public CNode {
    K_DECLARE_CLASS(CAnimatedNode, CNode)
public:
    // The bounds record fills the last bytes of an animation's custom data: 16 bytes the
    // scene does not read, the radius, then the centre.
    static constexpr uint32_t kBoundsBytes = 32;
    static constexpr uint32_t kSphereBytes = 16;

    // Flag word bits of animated nodes.
    static constexpr uint32_t kFlagStoredAnimation = 0x1;  // an animation is named and its time runs
    static constexpr uint32_t kModeShift = 9;
    static constexpr uint32_t kModeMask = 0x600;
    static constexpr uint32_t kFlagAlwaysAnimate = 0x2000;  // bones posed even when not seen
    enum EMode : uint32_t { MODE_CONTROLLER = 1, MODE_PLAYER = 2 };

    CAnimatedNode();
    ~CAnimatedNode() override;

    // Destroys the skeleton (under the scene lock) and forgets the bone children.
    void Release() override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Binds the stored animation and hands the skeleton to the renderables' skins.
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    void UpdateChildWorldMatrix(CSGLeaf* a_pChild) override;
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    void SetLeafFlag() override {}
    int CollectMarkedChildren(CSGLeaf** a_ppOut, int a_iMax) override;
    bool UpdateTransform(bool a_bForce) override;
    void RemoveChild(CSGLeaf* a_pChild) override;
    const CMatrix* GetBoneMatrix(uint8_t a_ui8Bone) override;

    // Advances the time, poses the skeleton when seen (or always, flag bit 13), places
    // and updates the bone children, then the ordinary children. Answers the frustum test
    // of the animation's sphere: 0 outside, 1 crossing, 2 inside.
    int Animate(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, float* a_pfLocalSphere, float* a_pfWorldSphere,
                KitCamera* a_pCamera);
    // Brings the world matrix up to date and poses the skeleton at once, where the node
    // stands and at its controller's time, for gameplay that moved the node and reads its
    // bones before the next draw (which poses it again).
    void PoseNow();

    // ---- animation accessors ------------------------------------------------------
    // The controller the accessors work on: the node's own in mode 1, else the player's
    // current source; null when that is not a key-frame controller.
    CKAnmKeyFrameController* GetKeyFrameController() const;
    // Mode 1 only plays the animation; otherwise the player's fade stops on its current
    // source, which gets the animation.
    void SetAnimation(const KitAnimation* a_pAnimation, float a_fStartTime);
    // Fades to the animation: from a frozen pose when a_ui32Mode is 1, else while the old
    // one keeps playing. Answers the fade mode that took effect.
    uint32_t PlayAnimation(const KitAnimation* a_pAnimation, uint32_t a_ui32Mode, float a_fFadeTime,
                           float a_fStartTime);
    void PlayBlend(const KitAnimation* a_pA, const KitAnimation* a_pB, float a_fTimeA, float a_fTimeB,
                   float a_fWeight);
    CAnimationPlayer& GetPlayer() { return m_Player; }
    const KitAnimation* GetAnimation() const;
    const KitAnimation* GetAppliedAnimation() const;
    float GetAnimationDuration() const;
    void SetAnimationTime(float a_fTime);
    void AdvanceAnimationTime(float a_fDelta);
    float GetLocalAnimationTime() const;
    // Whether the animation passes its end within a_fDelta seconds.
    bool IsAnimationEnding(float a_fDelta) const;
    void SetController(CKAnmController* a_pController) { m_pController = a_pController; }
    CKAnmController* GetController() const { return m_pController; }
    // Takes the hierarchy (when it differs or a_bForce), sets it on the skeleton frame
    // with a_bAttach and on every renderable's skin; the controller is replaced always.
    void SetSkeleton(KitHAnimHierarchy* a_pHierarchy, CKAnmController* a_pController, bool a_bForce, bool a_bAttach);

    // ---- bones ------------------------------------------------------------------
    KitHAnimHierarchy* GetHierarchy() const { return m_pHierarchy; }
    const CBoneMask& GetSkeletonMask() const { return m_SkeletonMask; }
    int32_t GetBoneCount() const;
    // The bones from this one through the end of its subtree (bone 0: all of them).
    int32_t GetBoneSubtreeSize(uint8_t a_ui8Bone) const;
    // The child goes right after the first child on the same bone, or to the head of the
    // list. False (nothing changed) for a bone past the skeleton.
    bool AttachToBone(uint8_t a_ui8Bone, CSGLeaf* a_pChild);
    // The same, keeping the child where it is in the world.
    bool AttachToBoneKeepWorld(uint8_t a_ui8Bone, CSGLeaf* a_pChild);
    void DetachFromBone(CSGLeaf* a_pChild);

    // Reads radius, centre and 16 more bytes into the animation's custom data. An
    // animation without room for them (no animation manager when it was made) loses them;
    // the bytes are read either way. False on a short read.
    static bool ReadAnimationBounds(KitAnimation* a_pAnimation, CKStream* a_pStream);

    // A skeleton as records carry it: a frame count, then (when positive) a frame list
    // whose first frame carries the bone hierarchy, its bones set to the identity. Root
    // and hierarchy stay null without one. Answers 1, or the refusal under a_szRecord.
    static int ReadSkeleton(CKStream* a_pStream, const char* a_szRecord, KitFrame** a_ppRoot,
                            KitHAnimHierarchy** a_ppHierarchy);
    // Destroys the frame that carries the hierarchy (under the scene lock).
    static void DestroyHierarchyFrame(KitHAnimHierarchy* a_pHierarchy);

    uint32_t GetMode() const { return (m_ui32Flags & kModeMask) >> kModeShift; }

    KitFrame* m_pSkeletonRoot;  // owned with the hierarchy when read from the record
    CSGLeaf* m_pFirstBoneChild;
    KitHAnimHierarchy* m_pHierarchy;
    CKAnmController* m_pController;
    CBoneMask m_SkeletonMask;
    uint32_t m_ui32AnimationId;
    const KitAnimation* m_pAnimation;
    float m_fAnimationSpeed;
    CAnimationPlayer m_Player;  // read and run in mode 2 only
    uint16_t m_ui16PoseStamp;  // the frame the bones were last posed in
    bool m_bEverPosed = false;  // the bone matrices hold a pose (bone children may hang on them)

protected:
    // The record after the controller: the player's record in mode 2 and the speed; then
    // everything read is taken. A node with a skeleton of its own checks the mask against
    // it and drops the skeleton when it refuses.
    int LoadAnimation(CKStream* a_pStream, CSGLeaf* a_pFirstBoneChild, uint32_t a_ui32Id, const CBoneMask& a_Mask,
                      CKAnmController* a_pController, bool a_bOwnSkeleton);

private:
    // The record's skeleton, hung under the node's frame. Answers 1, or the refusal.
    int ReadOwnSkeleton(CKStream* a_pStream);
    void DestroySkeleton();
    void SetSkinHierarchy();
    // Builds the bone matrices from the interpolator the controller produced.
    void PoseBones(KitAnimInterpolator* a_pPose);
    void PlaceBoneChildren(bool a_bPosed);
    // The matrix a child on a_ui8Bone hangs from: its bone's matrix when the bones are
    // posed, else the node's world matrix.
    const CMatrix* HangingMatrix(uint8_t a_ui8Bone, bool a_bPosed);
};

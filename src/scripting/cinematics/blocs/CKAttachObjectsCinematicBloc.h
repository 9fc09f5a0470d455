#pragma once
// Hangs a scene node under its actor (or under a target node, on a bone of it, or on a
// hot spot) while the bloc is active, and puts it back where it was when the bloc is
// stopped or reset.
#include "core/math/CMatrix.h"
#include "scripting/cinematics/CKCinematicBloc.h"

class CSGBranch;
class CSGHotSpot;
class CSGLeaf;

class CKAttachObjectsCinematicBloc : public CKCinematicBloc {
    K_DECLARE_CLASS(CKAttachObjectsCinematicBloc, CKCinematicBloc)
public:
    static constexpr int32_t kNoSector = -2;
    static constexpr uint8_t kNoBone = 255;
    // How the child is held (run time).
    enum EHold : uint8_t { HOLD_NONE = 0, HOLD_HOT_SPOT = 1, HOLD_BONE = 2, HOLD_PLAIN = 3 };

    CKAttachObjectsCinematicBloc();

    // Registers the bloc; passes the code to a child without a parent and to the hot spot.
    int Notify(int a_iCode) override;
    // Kind 0: the head, then what Load reads, in its order.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the head; child, previous parent, target node; bone option, bone; attach
    // and previous positions; restore and hot-spot options; the bone placement (64 bytes);
    // the hot spot. Refused: a reference of the wrong class, a bone past 254, a value that
    // is not a number. The saved placement becomes the identity.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Takes the child (common start, then the hot spot, the bone or plain); a bloc with
    // nothing to hang or nowhere to hang it finishes.
    void Start() override;
    // Holds the child until it is stopped.
    void Update(CKTimer* a_pFrame) override;
    // The common stop, then the child goes back.
    void Stop() override;
    void Reset() override;

    // Puts the child back (nothing when the bloc does not hold it).
    void Detach();

    CSGLeaf* m_pChild = nullptr;
    CSGBranch* m_pPreviousParent = nullptr;
    CVector3 m_PreviousPosition{0.0f, 0.0f, 0.0f};
    CMatrix m_SavedPlacement;  // the child's modelling matrix at the start
    CMatrix m_BonePlacement;   // the child's modelling matrix on the bone
    CVector3 m_AttachPosition{0.0f, 0.0f, 0.0f};
    uint8_t m_ui8BoneOption = 0;
    uint32_t m_ui32Bone = 0;
    uint8_t m_ui8RestoreOption = 0;
    CSGBranch* m_pTargetNode = nullptr;
    uint8_t m_ui8HotSpotOption = 0;
    CSGHotSpot* m_pHotSpot = nullptr;
    int32_t m_i32SectorIndex = kNoSector;
    uint8_t m_ui8PreviousBone = kNoBone;
    uint8_t m_ui8Hold = HOLD_NONE;

private:
    // The actor's scene node, or the target node without an actor record.
    CSGBranch* GetHolder() const;
    // Takes the child from its parent, remembering the parent and the child's position.
    void TakeFromParent();
    void Attach();
    void AttachToBone();
};

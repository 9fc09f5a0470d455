#pragma once
// The group of the push stacks of one puzzle: what its blocks share (the heroes' rigs and
// their hot spots, the pushing animations, a hold offset per hero, the block size, the
// group's sounds, the prompts and the lift marker). Each frame it picks, for every hero,
// the block the hero walks towards, and animates the marker.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/objects/CKGroup.h"
#include "puzzles/PuzzlesClassIds.h"

class CAnimatedNode;
class CAnimationDictionary;
class CKHkPushStack;
class CKInputIconFxData;
class CKInputIconNodeFx;
class CKSoundDictionaryID;
class CNode;
class CParticlesNodeFx;
class CSGHotSpot;

class CKGrpPushStack : public CKGroup {
    K_DECLARE_GROUP_CLASS(CKGrpPushStack)
public:
    static constexpr uint32_t kPriority = 0x80000027;
    // Hook flag set after loading when the block size is even: blocks snap to cell corners.
    static constexpr uint32_t kEvenSizeFlag = 0x20;
    // More heroes than this in a record is refused: the tables are per hero slot.
    static constexpr uint32_t kMaxHeroCount = 12;

    CKGrpPushStack();
    ~CKGrpPushStack() override;

    void Release() override;
    // Every kind reads the whole record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void ResetToInitial() override;
    void Update(CKTimer* a_pFrame) override;
    void OnActivate() override;
    void OnDeactivate() override;

    // The hero's entry of the held table: taken when free (true), given back only by the
    // block that holds it (true).
    bool ClaimHero(CKHkPushStack* a_pStack, uint32_t a_ui32HeroIndex);
    bool UnclaimHero(CKHkPushStack* a_pStack, uint32_t a_ui32HeroIndex);
    CKHkPushStack* GetHeldStack(uint32_t a_ui32HeroIndex) const;
    // Loops sound i at the position unless it plays already.
    void PlayGroupSound(uint32_t a_ui32Index, const CVector3& a_Position);
    void StopGroupSound(uint32_t a_ui32Index);
    // Shows the marker for this frame; a new owner restarts its cycle.
    void SetMarker(CKHkPushStack* a_pOwner, const CVector3& a_From, const CVector3& a_To);
    // A prompt node of the effect service started for the group, or null when none is free.
    CKInputIconNodeFx* TakeGrabIcon();
    CKInputIconNodeFx* TakeLiftIcon();

    // The block the hero of that slot walks towards this frame, or null.
    CKHkPushStack* GetHeadingStack(uint32_t a_ui32Slot) const;
    uint8_t GetCellsPerSide() const { return m_ui8CellsPerSide; }
    uint32_t GetHeroCount() const { return m_ui32HeroCount; }
    bool HasEvenSize() const { return (m_ui32Flags & kEvenSizeFlag) != 0; }
    // Per-hero resources; null (0.0 for the offset) past the table.
    CAnimatedNode* GetRig(uint32_t a_ui32HeroIndex) const;
    CAnimationDictionary* GetHeroAnimSet(uint32_t a_ui32HeroIndex) const;
    CSGHotSpot* GetRigBlockSpot(uint32_t a_ui32HeroIndex) const;
    CSGHotSpot* GetRigHeroSpot(uint32_t a_ui32HeroIndex) const;
    CSGHotSpot* GetRigSpotA(uint32_t a_ui32HeroIndex) const;
    CSGHotSpot* GetRigSpotB(uint32_t a_ui32HeroIndex) const;
    CSGHotSpot* GetRigSpotC(uint32_t a_ui32HeroIndex) const;
    float GetHoldOffset(uint32_t a_ui32HeroIndex) const;
    CAnimationDictionary* GetRigAnimSet() const { return m_pRigAnimSet; }
    CKSoundDictionaryID* GetSounds() const { return m_pSounds; }
    CNode* GetTrailNode() const { return m_pTrailNode; }
    CNode* GetMarkerNode() const { return m_pMarkerNode; }
    CKHkPushStack* GetMarkerOwner() const { return m_pMarkerOwner; }
    float GetMarkerTime() const { return m_fMarkerTime; }

private:
    CKInputIconNodeFx* TakeIcon(CKInputIconFxData* a_pData);
    void FreeTables();
    void FindHeadingStacks();
    void UpdateMarker(float a_fDelta);

    CKHkPushStack** m_pHeldStacks = nullptr;
    CKHkPushStack** m_pHeadingStacks = nullptr;
    uint32_t m_ui32HeadingCount = 0;
    CVector3 m_vMarkerFrom{0.0f, 0.0f, 0.0f};
    CVector3 m_vMarkerTo{0.0f, 0.0f, 0.0f};
    CKHkPushStack* m_pMarkerOwner = nullptr;
    float m_fMarkerTime = 0.0f;
    uint8_t m_ui8CellsPerSide = 1;
    uint32_t m_ui32HeroCount = 0;
    CAnimatedNode** m_pRigs = nullptr;
    CAnimationDictionary** m_pHeroAnimSets = nullptr;
    CAnimationDictionary* m_pRigAnimSet = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CParticlesNodeFx* m_pMarkerFx = nullptr;
    CNode* m_pTrailNode = nullptr;
    CNode* m_pMarkerNode = nullptr;
    CSGHotSpot** m_pRigBlockSpots = nullptr;
    CSGHotSpot** m_pRigHeroSpots = nullptr;
    CSGHotSpot** m_pRigSpotsA = nullptr;
    CSGHotSpot** m_pRigSpotsB = nullptr;
    CSGHotSpot** m_pRigSpotsC = nullptr;
    float* m_pHoldOffsets = nullptr;
    float m_fMarkerPeriod = 0.0f;
    float m_fMarkerScaleX = 0.0f;
    float m_fMarkerScaleY = 0.0f;
    float m_fMarkerScaleZ = 0.0f;
    float m_fMarkerBob = 0.0f;
    float m_fMarkerLift = 0.0f;
    CKInputIconFxData* m_pGrabIconData = nullptr;
    CKInputIconFxData* m_pLiftIconData = nullptr;
};

#pragma once
// A door from one navigation area to a target area. It is open or closed at run time
// (messages 0xA00 / 0xA01, commands 0 / 1, ResetOpenState at a level restart), admits
// only movers of its kinds, key and size (IsPassable), and carries one crossing or a list
// of crossings chosen by key (ChooseCrossing).
//
// What the path-finding service reads: m_ui32Flags (kUsesCrossingList, kOpen), m_pTarget,
// IsPassable, the first crossing's door box and side (IsWalkable's doorway test,
// CanCrossTransition), ChooseCrossing for travel legs, and ResetOpenState from Restart.
#include <cstdint>

#include "collision/CollisionClassIds.h"
#include "collision/pathfinding/areas/CKPFCrossing.h"
#include "collision/pathfinding/PFRecords.h"
#include "core/objects/CKObject.h"

class CKPFGraphNode;

class CKPFGraphTransition : public CKObject {
    K_DECLARE_CLASS(CKPFGraphTransition, CKObject)
public:
    static constexpr uint32_t kUsesCrossingList = 1u << 0;
    static constexpr uint32_t kOpenAtStart = 1u << 1;
    static constexpr uint32_t kOpen = 1u << 2;
    static constexpr uint16_t kOpenMessage = 0xA00;
    static constexpr uint16_t kCloseMessage = 0xA01;

    // No crossings, no target, the default admission (kinds 7, key 128).
    CKPFGraphTransition();
    ~CKPFGraphTransition() override;

    // Destroys and frees the crossings and clears the target.
    void Release() override;
    // 0xA00 opens, 0xA01 closes; both answer 0. Other messages answer 1.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Codes 4 to 6 answer 1; any other code registers the transition for saving.
    int Notify(int a_iCode) override;
    // Kind 0: flags, target, admission, then the crossings. A target that is no graph
    // node, or more crossings than the stream holds, is refused and keeps nothing.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // The command's second word: 0 opens, 1 closes (both answer 1); others answer 0.
    int OnCommand(void* a_pCommand) override;
    bool IsOwnedByLevel() const override { return true; }

    bool IsOpen() const { return (m_ui32Flags & kOpen) != 0; }
    bool UsesCrossingList() const { return (m_ui32Flags & kUsesCrossingList) != 0; }
    void SetOpen(bool a_bOpen) { m_ui32Flags = a_bOpen ? m_ui32Flags | kOpen : m_ui32Flags & ~kOpen; }
    // Open as at the start of the level.
    void ResetOpenState() { SetOpen((m_ui32Flags & kOpenAtStart) != 0); }
    // The admission test: key, kind and size.
    bool IsPassable(const CKPFMover* a_pMover) const;
    // Among the crossings whose key fits the mover's key byte, the one whose first box's
    // centre is nearest to the point (the first of equals); -1 when none fits.
    int32_t ChooseCrossing(uint8_t a_ui8MoverKey, const CVector3* a_pFrom) const;

    uint32_t m_ui32Flags;
    CKPFGraphNode* m_pTarget;
    CKPFMover m_Admission;
    CKPFCrossing* m_pCrossings;
    uint32_t m_ui32CrossingCount;

private:
    void FreeCrossings();
};

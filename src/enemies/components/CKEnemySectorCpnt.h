#pragma once
// A visual set of the enemies: the scene objects and sounds of one visual variant, as a
// sector brings them. The hook takes its parts, their animation players, extra nodes,
// anchor nodes (hot spots) and followers by index, and plays the sounds of its sound list.
#include <cstdint>

#include "core/objects/CKComponent.h"
#include "enemies/EnemiesClassIds.h"

class CKAnmController;

class CKEnemySectorCpnt : public CKComponent {
    K_DECLARE_CLASS(CKEnemySectorCpnt, CKComponent)
public:
    // The lists with a count of their own; the parts' three lists share one.
    enum EList : uint32_t {
        LIST_PARTS = 0,
        LIST_ANIM_SETS = 1,
        LIST_ANIM_CHAINS = 2,
        LIST_EXTRA_NODES = 3,
        LIST_ANCHOR_NODES = 4,
        LIST_FOLLOWERS = 5,
        LIST_PARALLEL_A = 6,  // nothing reads the two parallel lists
        LIST_PARALLEL_B = 7,
        LIST_COUNT = 8,
    };

    CKEnemySectorCpnt();
    ~CKEnemySectorCpnt() override;

    // Frees the eight lists and nulls them (the sound list object is not the set's).
    void Release() override;
    // Kind 0: the counted lists and the sound list. A record cut short is refused and
    // leaves the set as it was. References are not checked for their kind: the accessors
    // below answer null for an object of another kind.
    int Load(CKStream* a_pStream, int a_iKind) override;

    uint32_t GetCount(EList a_eList) const { return m_aui8Counts[a_eList]; }
    CKObject* GetEntry(EList a_eList, uint32_t a_ui32Index) const {
        return a_ui32Index < m_aui8Counts[a_eList] ? m_appLists[a_eList][a_ui32Index] : nullptr;
    }
    // Null for an index past its list.
    CKObject* GetPart(uint32_t a_ui32Index) const { return GetEntry(LIST_PARTS, a_ui32Index); }
    CKObject* GetAnimationSet(uint32_t a_ui32Index) const { return GetEntry(LIST_ANIM_SETS, a_ui32Index); }
    CKObject* GetExtraNode(uint32_t a_ui32Index) const { return GetEntry(LIST_EXTRA_NODES, a_ui32Index); }
    CKObject* GetAnchorNode(uint32_t a_ui32Index) const { return GetEntry(LIST_ANCHOR_NODES, a_ui32Index); }
    CKObject* GetFollower(uint32_t a_ui32Index) const { return GetEntry(LIST_FOLLOWERS, a_ui32Index); }
    CKObject* GetSoundList() const { return m_pSoundList; }
    // The number of animation players chained on part i: the rows (one per channel) of
    // its animation set; 0 without a set.
    uint32_t GetAnimationPlayerCount(uint32_t a_ui32Part) const;
    // The animation object of player j of part i: from the chain head of part i, the
    // next-in-chain link (a blender's first source) is followed n - j - 1 times (n the
    // player count), then, for j other than 0, the object's second link (its second
    // source) is taken. Null for indices out of range or a chain that ends early.
    CKAnmController* GetAnimationObject(uint32_t a_ui32Part, uint32_t a_ui32Player) const;

    CKObject** m_appLists[LIST_COUNT];  // owned arrays of exactly their count
    uint8_t m_aui8Counts[LIST_COUNT];   // the three part lists share the parts' count
    CKObject* m_pSoundList;             // holds the sounds in a pointer array (GetPtrAt)
};

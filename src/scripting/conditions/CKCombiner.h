#pragma once
// An inner node of a condition tree: the truth of its children combined by a logical mode.
// The children are evaluated in list order, the reverse of the stream's, and the walk
// stops as soon as the answer is known.
#include <cstdint>

#include "scripting/conditions/CKCondition.h"

class CKCombiner : public CKCondition {
    K_DECLARE_CLASS(CKCombiner, CKCondition)
public:
    enum EMode : uint32_t {
        MODE_ALL = 0,      // every child true; empty: true
        MODE_NOT_ALL = 1,  // some child false; empty: false
        MODE_ANY = 2,      // some child true; empty: false
        MODE_NONE = 3,     // no child true; empty: true
        MODE_ONE = 4,      // exactly one child true; empty: false
        MODE_NOT_ONE = 5,  // not exactly one; empty: true
        // 6 and 7 read as MODE_ALL.
    };

    CKCombiner() = default;

    // Code 0 registers the combiner and goes on to each child.
    int Notify(int a_iCode) override;
    // Kind 0: what Load reads, the children in stream order.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the flags, a child count and a reference per child. A count the stream
    // cannot hold, a null child, one that is no condition, one already held by another
    // combiner, or one that holds this combiner refuses the record.
    int Load(CKStream* a_pStream, int a_iKind) override;

    void Reset() override;
    bool Evaluate() override;
    void OnResetToInitial() override;
    void OnPlaceFromState() override;
    void OnStopRunning() override;
    void Activate() override;
    void Deactivate() override;

    uint32_t GetChildCount() const;

    CKCondition* m_pFirstChild = nullptr;

private:
    // Lets go of the children this combiner holds.
    void DetachChildren();
    // Why a_pChild cannot go under this combiner (a loop, another holder, too deep);
    // null when it can.
    const char* LinkFault(const CKCondition* a_pChild) const;
    // Takes the child at the front of the list and raises the holders' heights.
    void Link(CKCondition* a_pChild);
    bool AllTrue();
    bool AnyTrue();
    bool ExactlyOneTrue();
};

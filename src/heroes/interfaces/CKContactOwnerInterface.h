#pragma once
// What a hero asks of the owner of a body it touches (an enemy) to share the push-out:
// whether the owner moved this frame. An owner without it counts as standing.
struct CVector3;

class CKContactOwnerInterface {
public:
    virtual ~CKContactOwnerInterface() = default;
    // The owner's displacement of the frame, or null.
    virtual const CVector3* GetFrameDisplacement() = 0;
};

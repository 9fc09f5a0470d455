#pragma once

class CKTimer;

// A hook that a scene anchor drives: once a frame, while the anchor is reached and not
// frozen, the anchor hands it the frame record. The anchor relies on nothing but the call.
class CKAnchoredHookInterface {
public:
    virtual ~CKAnchoredHookInterface() = default;
    virtual void OnAnchorUpdate(CKTimer* a_pFrame) = 0;
};

#pragma once
// A camera link as the hero activator answers camera-target queries with it: a pair of
// targets, or a default target when the link has no pair.
class CKObject;

class CKCameraLinkInterface {
public:
    virtual ~CKCameraLinkInterface() = default;
    // False when the link has no target pair.
    virtual bool GetTargetPair(CKObject** a_ppFirst, CKObject** a_ppSecond) = 0;
    virtual CKObject* GetDefaultTarget() = 0;
};

#pragma once
// A physics object that throws particles from where it touches things: from its current
// contacts (sparks at the relative speed of the two bodies) and from the points of its
// recent contact groups, once it moves fast enough.
#include <cstdint>

#include "gameplay/CKHook.h"

class CKParticlesNodeInterface;
class CKPhysicsBodyInterface;

class CKHkPxObject : public CKHook {
    K_DECLARE_CLASS(CKHkPxObject, CKHook)
public:
    // Mode bits.
    static constexpr uint8_t kContactEmission = 0x1;
    static constexpr uint8_t kPointEmission = 0x2;
    // Below this sum of the absolute velocity components nothing is emitted.
    static constexpr float kMinimumSpeed = 2.0f;

    // Kind 0: the hook record, the mode, the body, the contact emitter with its threshold
    // and size factor, the point emitter with its own, one more reference and four words.
    // A body or emitter of another kind is refused.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Update(CKTimer* a_pFrame) override;

    uint8_t m_ui8Mode = 0;
    CKPhysicsBodyInterface* m_pBody = nullptr;
    CKParticlesNodeInterface* m_pContactEmitter = nullptr;
    float m_fContactThreshold = 0.0f;
    float m_fContactSizeFactor = 0.0f;
    CKParticlesNodeInterface* m_pPointEmitter = nullptr;
    float m_fPointThreshold = 0.0f;
    float m_fPointSizeFactor = 0.0f;
    CKObject* m_pExtra = nullptr;  // read and kept
    uint32_t m_aui32Extra[4] = {};

private:
    void EmitFromContacts();
    void EmitFromGroups();
};

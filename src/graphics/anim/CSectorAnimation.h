#pragma once
// A bank of kit animations loaded with a level or sector: the animations its scene nodes
// play, named by animation handles through the animation manager's bank table. Each
// animation carries the engine's custom bytes, the last of them its bounds.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"

struct KitAnimation;

class CSectorAnimation : public CKObject {
    K_DECLARE_CLASS(CSectorAnimation, CKObject)
public:
    // The least an animation takes in a record: a chunk header and its bounds.
    static constexpr uint32_t kMinAnimationBytes = 12 + 32;

    CSectorAnimation();
    ~CSectorAnimation() override;

    void Release() override;
    // Registers with the saving manager on code 0.
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    uint32_t GetCount() const { return m_ui32Count; }
    // Null past the bank.
    KitAnimation* GetAnimation(uint32_t a_ui32Index) const {
        return a_ui32Index < m_ui32Count ? m_ppAnimations[a_ui32Index] : nullptr;
    }

    uint32_t m_ui32Count;
    KitAnimation** m_ppAnimations;  // owned, with their animations; null when the count is 0
};

// A simple hook named by a scene anchor gets its anchored update through the anchor.
#include <gtest/gtest.h>

#include "core/runtime/CKTimer.h"
#include "gameplay/CKSimpleHook.h"
#include "graphics/scene/nodes/CSGAnchor.h"

namespace {

class FollowingHook : public CKSimpleHook {
public:
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2043; }
    void OnAnchorUpdate(CKTimer* a_pFrame) override { m_pLast = a_pFrame, ++m_iCalls; }
    CKTimer* m_pLast = nullptr;
    int m_iCalls = 0;
};

TEST(CKSimpleHook, AnAnchorReachesTheHooksOwnAnchoredUpdate) {
    FollowingHook hook;
    EXPECT_TRUE(hook.IsKindOf(CKSimpleHook::kClassId));
    EXPECT_TRUE(hook.IsKindOf(CKEntity::kClassId));
    CSGAnchor anchor;
    anchor.m_pTarget = &hook;
    CKTimer* pFrame = reinterpret_cast<CKTimer*>(&hook);  // only passed along
    anchor.Update(nullptr, pFrame, nullptr, 0, 0.0f);
    EXPECT_EQ(hook.m_iCalls, 1);
    EXPECT_EQ(hook.m_pLast, pFrame);
}

}  // namespace

// The group's choice, for every hero, of the block the hero walks towards: the block that
// minimises its distance less half the hero's speed towards it, within half a cell (blocks
// of one cell) plus that half speed.
#include "PushStackFixture.h"

namespace pushstacktest {
namespace {

class PushStackHeadingTest : public PushStackWorld {
protected:
    // Two blocks in a row along x, settled on the floor.
    void SetUp() override {
        PushStackWorld::SetUp();
        Build({BlockSpec(0, 0.5f, 0.5f), BlockSpec(1, 2.5f, 0.5f)});
        RunFrame();
    }
    // Hero 0 stands at the point, facing along x with the speed given.
    void Walk(float a_fX, float a_fY, float a_fSign, float a_fSpeed, bool a_bAirborne = false) {
        CKHkY6Hero& hero = m_aHeroes[0];
        hero.m_Position = CVector3{a_fX, a_fY, 0.5f};
        hero.m_WantedDirection = CVector3{a_fSign, 0.0f, 0.0f};
        hero.m_fSpeed = a_fSpeed;
        hero.SetFlag(CKHkY6HeroBase::MOTION, 0, a_bAirborne);
        // The others stand still, far off.
        for (int i = 1; i < kHeroes; ++i) {
            m_aHeroes[i].m_Position = CVector3{-4.5f, 0.0f, -4.5f};
            m_aHeroes[i].m_fSpeed = 0.0f;
        }
    }
};

TEST_F(PushStackHeadingTest, EachHeroHeadsForTheNearestBlockItWalksTowards) {
    struct Case {
        const char* name;
        float x, y, sign, speed;
        bool airborne;
        int block;  // -1: none
    };
    const Case cases[] = {
        {"walking at the row: the nearer block", -0.7f, 0.0f, 1.0f, 2.0f, false, 0},
        {"too far for the speed", -1.1f, 0.0f, 1.0f, 2.0f, false, -1},
        {"standing still: c is 0", -0.2f, 0.0f, 1.0f, 0.0f, false, -1},
        {"walking away", -0.7f, 0.0f, -1.0f, 2.0f, false, -1},
        {"between them: the one ahead", 1.5f, 0.0f, 1.0f, 2.0f, false, 1},
        {"turned back between them", 1.5f, 0.0f, -1.0f, 2.0f, false, 0},
        {"0.85 of a block higher", -0.5f, 0.85f, 1.0f, 2.0f, false, -1},
        {"a little higher", -0.5f, 0.8f, 1.0f, 2.0f, false, 0},
        {"in the air", -0.7f, 0.0f, 1.0f, 2.0f, true, -1},
    };
    for (const Case& c : cases) {
        Walk(c.x, c.y, c.sign, c.speed, c.airborne);
        m_Group.Update(m_Frame.Step(1.0f / 30.0f));
        CKHkPushStack* pExpected = c.block < 0 ? nullptr : &m_aBlocks[c.block];
        EXPECT_EQ(m_Group.GetHeadingStack(0), pExpected) << c.name;
        EXPECT_EQ(m_Group.GetHeadingStack(1), nullptr) << c.name << ": a hero that stands heads nowhere";
    }
    EXPECT_EQ(m_Group.GetHeadingStack(3), nullptr) << "no such slot";
}

}  // namespace
}  // namespace pushstacktest

// A bonus of the game's pool thrown onto a ground the collision service answers from.
#include <gtest/gtest.h>

#include "collision/service/CollisionWorld.h"
#include "support/gameplay/BonusFakes.h"
#include "world/CKGrpY6BonusPool.h"

namespace worldbonus {

// A level of one sector and one cell with the same box, and a flat ground at height 0 in that
// cell. The base class is set up first, and BuildLevel comes last, once sector, ground and cell
// are added.
class BonusOnRealGround : public collisionworld::CollisionWorld {
protected:
    void SetUp() override {
        CollisionWorld::SetUp();
        CKSector* pSector = AddSector({{-20, -20, -20}, {20, 20, 20}});
        m_pGround = AddGround(collisionworld::FlatGround(-10, -10, 20, 0));
        AddCell(pSector, {{-20, -20, -20}, {20, 20, 20}}, {m_pGround});
        BuildLevel();
    }
    CGround* m_pGround = nullptr;
};

TEST_F(BonusOnRealGround, AThrowFromTwoUnitsUpLandsThreeUnitsAwayAtItsRestHeight) {
    bonustest::BonusWorld<CKGrpY6BonusPool> world(1, false);
    world.m_Cpnt.m_fHalfHeight = 0.5f;
    CKHkBasicBonus* pBonus = world.Take({0, 2, 0});
    ASSERT_NE(pBonus, nullptr);
    const CVector3 throwVector{3, 4, 0};
    pBonus->Throw(&throwVector, nullptr);
    EXPECT_EQ(pBonus->m_Contact.m_pGround, static_cast<CKGroundObject*>(m_pGround));
    EXPECT_EQ(pBonus->GetFreeMotion(), CKHkBasicBonus::MOTION_SETTLE);
    // The throw covers 3 units in x in about 0.934 s, which makes 3.21 units a second. So at 0.9 s
    // the bonus is still above its rest height, and a second later it lies at 0.5, the half height
    // over a ground at 0.
    EXPECT_NEAR(pBonus->m_Velocity.x, 3.0f / 0.934f, 0.01f);
    world.Run(0.9f, 1.0f / 240.0f);
    EXPECT_GT(bonustest::BonusWorld<>::PositionOf(pBonus).y, 0.55f);
    world.Run(1.0f, 1.0f / 240.0f);
    const CVector3 landed = bonustest::BonusWorld<>::PositionOf(pBonus);
    EXPECT_NEAR(landed.x, 3.0f, 0.05f);
    EXPECT_NEAR(landed.y, 0.5f, 0.05f);
    // Surface bits 2 to 4 keep bonuses off the ground: the bonus floats where it was.
    m_pGround->m_ui16SecondFlags = 0x8;
    CKHkBasicBonus* pOther = world.Take({1, 2, 0});
    ASSERT_EQ(pOther, nullptr) << "the pool's only bonus is out";
    // The bonus can be taken again only after it has expired and the world has made a step.
    pBonus->Expire();
    world.Step(0.01f);
    pOther = world.Take({1, 2, 0});
    ASSERT_NE(pOther, nullptr);
    pOther->Throw(&throwVector, nullptr);
    EXPECT_EQ(pOther->GetFreeMotion(), CKHkBasicBonus::MOTION_FLOAT);
}

}  // namespace worldbonus

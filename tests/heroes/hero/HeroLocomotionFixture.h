#pragma once
// The story heroes over a small collision world: a level whose one sector holds the grounds
// a test lays (flat rectangles, with free edges and hanging walls where it asks), a real
// collision service, and a leader tuned with round numbers so that its moves can be worked
// out by hand.
#include <cmath>
#include <vector>

#include "HeroFixture.h"
#include "collision/service/WallWorld.h"
#include "heroes/hero/HeroFrame.h"

namespace herotest::locomotion {

inline void SetTuning(CKHkY6Hero& a_Hero, int a_iValue, float a_fValue) {
    a_Hero.m_Tuning.m_afFloats[CKHeroTuning::FloatIndex(a_iValue)] = a_fValue;
}
inline void SetPair(CKHkY6Hero& a_Hero, int a_iValue, float a_fFirst, float a_fSecond) {
    a_Hero.m_Tuning.m_afFloats[CKHeroTuning::FloatIndex(a_iValue)] = a_fFirst;
    a_Hero.m_Tuning.m_afFloats[CKHeroTuning::FloatIndex(a_iValue) + 1] = a_fSecond;
}
inline void SetWord(CKHkY6Hero& a_Hero, int a_iValue, uint16_t a_ui16Value) {
    a_Hero.m_Tuning.m_aui16Words[a_iValue - 81] = a_ui16Value;
}
inline void SetByte(CKHkY6Hero& a_Hero, int a_iValue, uint8_t a_ui8Value) {
    a_Hero.m_Tuning.m_aui8Bytes[a_iValue - 88] = a_ui8Value;
}

// A ground over [x0, x1] x [z0, z1] at height y.
inline testdata::GroundSpec Floor(float x0, float z0, float x1, float z1, float y) {
    return walltest::Rectangle(x0, z0, x1, z1, y);
}

// Vertices of Floor: 0 (x0, z0), 1 (x1, z0), 2 (x1, z1), 3 (x0, z1).
enum Corner : uint16_t { X0Z0 = 0, X1Z0 = 1, X1Z1 = 2, X0Z1 = 3 };

class LocomotionFixture : public HeroFixture {
protected:
    void SetUp() override {
        HeroFixture::SetUp();
        if (HasFatalFailure()) return;
        m_World.Open();
        if (HasFatalFailure()) return;
        StartLevel();
        m_Frame.At(m_fNow);
        Tune(Leader());
    }
    void TearDown() override {
        m_World.Close();
        HeroFixture::TearDown();
    }

    // Round tuning: ground radius 0.4, step 0.3, wall radius 0.35, height 1.6, and the
    // rest as each value says.
    static void Tune(CKHkY6Hero& a_Hero) {
        SetTuning(a_Hero, CKHeroTuning::GROUND_RADIUS, 0.4f);
        SetPair(a_Hero, CKHeroTuning::ACCELERATION, 12.0f, 6.0f);
        SetTuning(a_Hero, CKHeroTuning::GRAVITY, -20.0f);
        a_Hero.m_fGravity = -20.0f;
        SetTuning(a_Hero, CKHeroTuning::TERMINAL_VERTICAL_SPEED, -30.0f);
        SetTuning(a_Hero, CKHeroTuning::PROBE_GROWTH_SPEED, 100.0f);
        SetTuning(a_Hero, CKHeroTuning::JUMP_PROBE_HEIGHT, 1.0f);
        SetTuning(a_Hero, CKHeroTuning::LATE_JUMP_WINDOW, 0.2f);
        SetTuning(a_Hero, CKHeroTuning::STEP_HEIGHT, 0.3f);
        SetTuning(a_Hero, CKHeroTuning::WALL_RADIUS, 0.35f);
        SetTuning(a_Hero, CKHeroTuning::DEFAULT_HEIGHT, 1.6f);
        SetTuning(a_Hero, CKHeroTuning::WALL_STEP_HEIGHT, 0.5f);
        SetTuning(a_Hero, CKHeroTuning::HURT_LANDING_HEIGHT, 0.0f);
        SetByte(a_Hero, 93, 50);  // push speed loss, percent
        a_Hero.m_fHeight = a_Hero.m_fProbeHeight = 1.6f;
        a_Hero.m_fProbeRadius = 0.4f;
        std::fill(std::begin(a_Hero.m_aui8ConfigFlags), std::end(a_Hero.m_aui8ConfigFlags), uint8_t(0));
        a_Hero.m_aui8ConfigFlags[2] = 1;  // jumping
    }

    CGround* Add(const testdata::GroundSpec& a_Spec) {
        CGround* pGround = m_World.AddGround(a_Spec);
        EXPECT_NE(pGround, nullptr);
        return pGround;
    }

    // The hero stands (or hangs in the air) at the point, facing +x, still, its contacts
    // taken from the world.
    void Stand(CKHkY6Hero& a_Hero, const CVector3& a_Position, bool a_bAirborne = false) {
        const CVector3 east{1.0f, 0.0f, 0.0f};
        a_Hero.PlaceAt(&a_Position, &east);
        a_Hero.m_fSpeed = a_Hero.m_fVerticalSpeed = 0.0f;
        a_Hero.SetFlag(CKHkY6HeroBase::MOTION, 0, a_bAirborne);
        a_Hero.m_ui8JumpIndex = CKHkY6HeroBase::kNone;
        a_Hero.ResetGroundContacts();
    }

    // The leader without state bits in a world without grounds.
    CKHkY6Hero& ClearedLeader() {
        m_World.Close();
        m_World.Open();
        for (uint32_t& ui32Word : Leader().m_aui32Flags) ui32Word = 0;
        return Leader();
    }

    // Landed this frame: on the ground, the jump and its bits over.
    static void ExpectLanded(const CKHkY6Hero& a_Hero) {
        EXPECT_FALSE(a_Hero.IsAirborne());
        for (uint32_t ui32Bit : {9u, 1u}) EXPECT_FALSE(a_Hero.TestFlag(CKHkY6HeroBase::MOTION, ui32Bit)) << ui32Bit;
        EXPECT_FALSE(a_Hero.TestFlag(CKHkY6HeroBase::EXTRA, 10));
        EXPECT_TRUE(a_Hero.TestFlag(CKHkY6HeroBase::MOTION, 2));
        EXPECT_EQ(a_Hero.m_ui8JumpIndex, CKHkY6HeroBase::kNone);
    }

    // The frame of a_fDt seconds after the last one.
    CKTimer* Step(float a_fDt) {
        m_fNow += a_fDt;
        return &m_Frame.At(m_fNow);
    }

    walltest::GroundLevel m_World;
    float m_fNow = 10.0f;
};

}  // namespace herotest::locomotion

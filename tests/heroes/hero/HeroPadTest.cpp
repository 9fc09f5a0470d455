// The pad of a self-led hero: the stick's magnitude and direction seen from the camera, the
// speed class it selects and the wanted speed, the use input's release edge and latch, and
// the frozen input that reads as nothing.
#include <cmath>

#include "HeroFixture.h"
#include "HeroPadSource.h"
#include "HeroLookingCamera.h"

namespace herotest::pad {

// Sets action states on a test pad, has the leader hero read them, and checks the stick, speed,
// direction and flag fields the read leaves. SetUp routes the input service to that pad, makes
// hero 0 the group's leader and overwrites its speed classes, so the expected speeds can be worked
// out from the numbers here. The helpers turn the hero's inputs into action numbers through the
// group. The pad is read once a frame, so Read clears the done bit before it calls ReadPadInput.
// State carries over from read to read, which the edge tests rely on.
class HeroPadTest : public HeroFixture {
protected:
    void SetUp() override {
        HeroFixture::SetUp();
        StartLevel();
        m_pScope = std::make_unique<PadScope>(&m_Pad);
        m_Group.m_ui8LeaderIndex = 0;
        // Classes 0-2 from stick magnitudes 0, 40 and 120; flat, uphill and downhill speeds.
        const uint8_t aui8MinStick[3] = {0, 40, 120};
        for (uint8_t i = 0; i < m_Group.GetSpeedClassCount(0); ++i) {
            CKHeroSpeedClass& c = Leader().m_pSpeedClasses[i];
            c.m_ui8EnabledCopy = i < 3;
            c.m_ui8Disabled = 0;
            c.m_ui8MinStick = i < 3 ? aui8MinStick[i] : 255;
            // Class i gets i times 2.0 flat, 1.5 uphill and 3.0 downhill, so class 2 runs at 4, 3
            // and 6.
            c.m_afSlopeSpeeds[0] = 2.0f * i;
            c.m_afSlopeSpeeds[1] = 1.5f * i;
            c.m_afSlopeSpeeds[2] = 3.0f * i;
        }
        RunFrame(0.1f);  // past the placement's one-frame bits
    }
    void TearDown() override {
        m_pScope.reset();
        HeroFixture::TearDown();
    }
    uint32_t Action(uint8_t a_ui8Input) { return m_Group.GetActionIndex(a_ui8Input); }
    // One frame's read of the leader's pad.
    void Read() {
        Leader().SetFlag(CKHkY6HeroBase::STATUS, 6, false);
        Leader().ReadPadInput();
    }
    // The four presses are separate amounts from 0 to 255; the hero subtracts backward from
    // forward and left from right, so left 40 and back 30 give x = -40 and y = -30.
    void Stick(uint8_t a_ui8Forward, uint8_t a_ui8Backward, uint8_t a_ui8Right, uint8_t a_ui8Left) {
        m_Pad.Set(Action(CKHkY6Hero::INPUT_FORWARD), a_ui8Forward);
        m_Pad.Set(Action(CKHkY6Hero::INPUT_BACKWARD), a_ui8Backward);
        m_Pad.Set(Action(CKHkY6Hero::INPUT_RIGHT), a_ui8Right);
        m_Pad.Set(Action(CKHkY6Hero::INPUT_LEFT), a_ui8Left);
    }
    void Use(float a_fValue) { m_Pad.Set(Action(CKHkY6Hero::INPUT_USE), a_fValue != 0.0f ? 255 : 0, a_fValue); }

    PadSource m_Pad;
    std::unique_ptr<PadScope> m_pScope;
};

TEST_F(HeroPadTest, TheStickMagnitudeIsTheTruncatedLengthLimitedTo255) {
    struct Case {
        const char* name;
        uint8_t forward, backward, right, left;
        uint8_t magnitude;
        int16_t x, y;
    };
    // The length is cut to a whole number, not rounded: (1, 1) has length 1.41 and gives 1, (3, 4)
    // gives 5. A full diagonal is about 360 and is held at 255, which is also the most the byte
    // can store.
    const Case cases[] = {
        {"full diagonal", 255, 0, 255, 0, 255, 255, 255},  // 255 x sqrt 2 before the limit
        {"full forward", 255, 0, 0, 0, 255, 0, 255},
        {"three four five", 4, 0, 3, 0, 5, 3, 4},
        {"left and back", 0, 30, 0, 40, 50, -40, -30},
        {"opposite presses cancel", 90, 90, 0, 0, 0, 0, 0},
        {"just under two", 1, 0, 1, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        Stick(c.forward, c.backward, c.right, c.left);
        Read();
        EXPECT_EQ(Leader().m_ui8StickMagnitude, c.magnitude) << c.name;
        EXPECT_EQ(Leader().m_i16StickX, c.x) << c.name;
        EXPECT_EQ(Leader().m_i16StickY, c.y) << c.name;
    }
    Leader().SetFlag(CKHkY6HeroBase::CONTROL, 5, true);  // keep the raw stick of any length
    Stick(255, 0, 255, 0);
    Read();
    EXPECT_NEAR(Leader().m_RawStick.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(Leader().m_RawStick.z, std::sqrt(0.5f), 1e-5f);
}

TEST_F(HeroPadTest, TheStickSelectsTheLastClassItReachesAndItsSpeedOnTheSlope) {
    struct Case {
        uint8_t forward;
        int32_t slope;
        uint8_t speedClass;
        float wanted;
    };
    // A class is reached at its own minimum: 30 stays in class 0, 40 is enough for class 1, and
    // 119 is one short of class 2. The slope then picks the speed: 119 uphill gives 1.5 x 1, 200
    // downhill gives 3.0 x 2 = 6, and 200 on the flat gives 2.0 x 2 = 4.
    const Case cases[] = {{30, 0, 0, 0.0f}, {40, 0, 1, 2.0f}, {119, 1, 1, 1.5f}, {200, 2, 2, 6.0f}, {200, 0, 2, 4.0f}};
    for (const Case& c : cases) {
        Stick(c.forward, 0, 0, 0);
        Leader().m_i32SlopeClass = c.slope;
        Read();
        EXPECT_EQ(Leader().m_ui8PadSpeedClass, c.speedClass) << int(c.forward);
        EXPECT_FLOAT_EQ(Leader().m_fWantedSpeed, c.wanted) << int(c.forward);
    }
    // A disabled class is skipped.
    Leader().m_pSpeedClasses[2].m_ui8Disabled = 1;
    Leader().m_i32SlopeClass = 0;
    // The stick still stands at 200 from the last case; with class 2 off, the search ends at class
    // 1, whose minimum of 40 it reaches.
    Read();
    EXPECT_EQ(Leader().m_ui8PadSpeedClass, 1);
}

TEST_F(HeroPadTest, ASelfLedHeroThatDoesNotLeadTheGroupGetsTheSpeedBonus) {
    Leader().m_Tuning.m_aui8Bytes[CKHkY6Hero::FOLLOWER_SPEED_BONUS - 88] = 20;
    Stick(200, 0, 0, 0);
    Read();
    EXPECT_FLOAT_EQ(Leader().m_fWantedSpeed, 4.0f);
    m_Group.m_ui8LeaderIndex = 1;  // the second player's hero leads
    Read();
    // The bonus is a percentage: 4.0 with 20 percent added is 4.8. The hero still reads its own
    // pad, as a change of the group's leader does not make it a follower.
    EXPECT_FLOAT_EQ(Leader().m_fWantedSpeed, 4.8f);
    // A hero its holder steers keeps the wanted speed it has.
    Leader().SetFlag(CKHkY6HeroBase::HOLD, 3, true);
    Leader().m_fWantedSpeed = 0.5f;
    Read();
    EXPECT_FLOAT_EQ(Leader().m_fWantedSpeed, 0.5f);
}

TEST_F(HeroPadTest, TheStickTurnsWithTheCamerasControlDirection) {
    LookingCamera camera;
    CKService* pSaved = CKYellowPages::GetSrvCamera();
    // The camera is a local, so the saved service has to be back in place before the test ends.
    // The checks in the loop are EXPECTs, which let a failing case go on to that line.
    CKYellowPages::SetSrvCamera(&camera);
    struct Case {
        const char* name;
        CVector3 view;
        uint8_t forward, backward, right, left;
        CVector3 direction;
    };
    // The view is flattened and made a unit vector, so (0, -3, 2) counts as (0, 0, 1). Right is
    // (z, 0, -x) of that: a camera along +x has its right at -z. Back is the reverse of the view,
    // so a camera along -x sends the hero to +x.
    const Case cases[] = {
        {"forward, camera along +z", {0, 0, 1}, 200, 0, 0, 0, {0, 0, 1}},
        {"forward, camera along +x", {1, 0, 0}, 200, 0, 0, 0, {1, 0, 0}},
        {"forward, camera looking down", {0, -3, 2}, 200, 0, 0, 0, {0, 0, 1}},
        {"right, camera along +z", {0, 0, 1}, 0, 0, 200, 0, {1, 0, 0}},
        {"right, camera along +x", {1, 0, 0}, 0, 0, 200, 0, {0, 0, -1}},
        {"back, camera along -x", {-1, 0, 0}, 0, 200, 0, 0, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        camera.m_Forward = c.view;
        Stick(c.forward, c.backward, c.right, c.left);
        Read();
        EXPECT_NEAR(Leader().m_StickDirection.x, c.direction.x, 1e-5f) << c.name;
        EXPECT_NEAR(Leader().m_StickDirection.y, 0.0f, 1e-6f) << c.name;
        EXPECT_NEAR(Leader().m_StickDirection.z, c.direction.z, 1e-5f) << c.name;
        EXPECT_NEAR(Leader().m_WantedDirection.x, c.direction.x, 1e-5f) << c.name;
        EXPECT_NEAR(Leader().m_WantedDirection.z, c.direction.z, 1e-5f) << c.name;
    }
    CKYellowPages::SetSrvCamera(pSaved);
}

TEST_F(HeroPadTest, AStickInTheDeadRangeLeavesTheWantedDirectionAsItWas) {
    // Must not be zero: a read without a usable stick turns a zero wanted direction into the
    // facing.
    Leader().m_WantedDirection = {1, 0, 0};
    Stick(20, 0, 0, 0);
    Read();
    EXPECT_EQ(Leader().m_ui8StickMagnitude, 20);
    EXPECT_FLOAT_EQ(Leader().m_RawStick.z, 0.0f);
    EXPECT_FLOAT_EQ(Leader().m_StickDirection.z, 0.0f);
    EXPECT_FLOAT_EQ(Leader().m_WantedDirection.x, 1.0f);
    // Kept small, the stick steers.
    Leader().SetFlag(CKHkY6HeroBase::CONTROL, 5, true);
    Read();
    EXPECT_FLOAT_EQ(Leader().m_WantedDirection.z, 1.0f);
    // No stick and no wanted direction: the hero wants to go where it faces.
    Leader().SetFlag(CKHkY6HeroBase::CONTROL, 5, false);
    Stick(0, 0, 0, 0);
    Leader().m_WantedDirection = {0, 0, 0};
    Leader().m_Facing = {0, 0, -1};
    Read();
    EXPECT_FLOAT_EQ(Leader().m_WantedDirection.z, -1.0f);
}

TEST_F(HeroPadTest, ReleasingTheUseInputFiresTheReleaseEdgeOnceUnlessAUseTookThePress) {
    struct Step {
        const char* name;
        float use;
        bool usedBefore;  // a use sets option bit 30 before the read
        bool release;
        bool option30;
    };
    const Step steps[] = {
        {"press", 1.0f, false, false, false},
        {"hold", 0.5f, false, false, false},
        {"release", 0.0f, false, true, false},
        {"stay released", 0.0f, false, false, false},
        {"press again", 1.0f, false, false, false},
        {"a use takes the press", 1.0f, true, false, true},
        {"release after the use", 0.0f, false, false, false},
        {"next press", 1.0f, false, false, false},
        {"next release", 0.0f, false, true, false},
    };
    // The steps run in order without a reset, as a release edge depends on the read before. It
    // fires in the read where the use input drops to zero and is gone in the next one. A use sets
    // OPTION bit 30 during the press; the release then clears that bit instead of firing, and the
    // press after it works as normal.
    for (const Step& s : steps) {
        if (s.usedBefore) Leader().SetFlag(CKHkY6HeroBase::OPTION, 30, true);
        Use(s.use);
        Read();
        EXPECT_EQ(Leader().TestFlag(CKHkY6HeroBase::STATUS, 29), s.release) << s.name;
        EXPECT_EQ(Leader().TestFlag(CKHkY6HeroBase::OPTION, 30), s.option30) << s.name;
        EXPECT_FLOAT_EQ(Leader().m_afAnalogValues[1], s.use) << s.name;
        EXPECT_EQ(Leader().TestFlag(CKHkY6HeroBase::HOLD, 21), s.use != 0.0f) << s.name;
    }
}

TEST_F(HeroPadTest, LatchedTheUseInputHoldsOption30AndNeverFiresTheReleaseEdge) {
    Leader().SetFlag(CKHkY6HeroBase::STATUS, 19, true);
    // Presses and releases take turns, so both drops to 0 would have fired an edge without the
    // latch. OPTION bit 30 simply mirrors the input here and falls with it.
    const float afUse[] = {1.0f, 0.0f, 0.7f, 0.0f};
    for (float fUse : afUse) {
        Use(fUse);
        Read();
        EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::STATUS, 29)) << fUse;
        EXPECT_EQ(Leader().TestFlag(CKHkY6HeroBase::OPTION, 30), fUse != 0.0f) << fUse;
        EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::HOLD, 21)) << "latched, the use is no strike";
    }
    // The digital press alone holds it too.
    m_Pad.Set(Action(CKHkY6Hero::INPUT_USE), 255, 0.0f);
    Read();
    EXPECT_TRUE(Leader().TestFlag(CKHkY6HeroBase::OPTION, 30));
}

TEST_F(HeroPadTest, ThePadBitsFollowTheirInputsAndTheReadHappensOncePerFrame) {
    m_Pad.Set(Action(CKHkY6Hero::INPUT_JUMP), 255, 0.75f);
    m_Pad.Set(Action(CKHkY6Hero::INPUT_EXTRA), 255);
    m_Pad.Set(Action(CKHkY6Hero::INPUT_STATUS), 255);
    m_Pad.Set(44, 255);  // the first analog action's press
    Read();
    EXPECT_TRUE(Leader().TestFlag(CKHkY6HeroBase::HOLD, 20));
    EXPECT_TRUE(Leader().TestFlag(CKHkY6HeroBase::EXTRA, 21));
    EXPECT_TRUE(Leader().TestFlag(CKHkY6HeroBase::STATUS, 17));
    EXPECT_TRUE(Leader().TestFlag(CKHkY6HeroBase::STATUS, 6));
    EXPECT_FLOAT_EQ(Leader().m_afAnalogValues[0], 0.75f);
    EXPECT_EQ(Leader().m_pui8PadActions[44], 255);
    // Read already this frame: a second read sees nothing new.
    m_Pad.ReleaseAll();
    // Called directly and not through Read, which would clear STATUS bit 6 and let the released
    // pad through.
    Leader().ReadPadInput();
    EXPECT_TRUE(Leader().TestFlag(CKHkY6HeroBase::HOLD, 20));
    // Status bit 17 waits while hold bit 16 is set.
    m_Pad.Set(Action(CKHkY6Hero::INPUT_STATUS), 255);
    // The jump is released by now, so HOLD bit 20 falling shows that this read took place and that
    // just the STATUS bit was held back.
    Leader().SetFlag(CKHkY6HeroBase::HOLD, 16, true);
    Read();
    EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::STATUS, 17));
    EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::HOLD, 20));
}

TEST_F(HeroPadTest, FrozenInputReadsAsNothingAndClearsStatus17) {
    Stick(255, 0, 255, 0);
    Use(1.0f);
    m_Pad.Set(Action(CKHkY6Hero::INPUT_JUMP), 255, 1.0f);
    m_Pad.Set(Action(CKHkY6Hero::INPUT_STATUS), 255);
    Read();
    ASSERT_TRUE(Leader().TestFlag(CKHkY6HeroBase::STATUS, 17));
    ASSERT_EQ(Leader().m_ui8StickMagnitude, 255);
    // A wanted direction that is not zero would be kept, and the fall back to the facing would not
    // show.
    Leader().m_WantedDirection = {0, 0, 0};
    m_Group.SetInputFrozen(true);
    Read();
    for (uint8_t i = 0; i < m_Group.GetPadActionCount(); ++i) EXPECT_EQ(Leader().m_pui8PadActions[i], 0) << int(i);
    EXPECT_EQ(Leader().m_i16StickX, 0);
    EXPECT_EQ(Leader().m_i16StickY, 0);
    EXPECT_EQ(Leader().m_ui8StickMagnitude, 0);
    EXPECT_FLOAT_EQ(Leader().m_StickDirection.z, 0.0f);
    EXPECT_FLOAT_EQ(Leader().m_afAnalogValues[0], 0.0f);
    EXPECT_FLOAT_EQ(Leader().m_afAnalogValues[1], 0.0f);
    EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::HOLD, 20));
    EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::HOLD, 21));
    EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::STATUS, 17));
    // The use input was down in the read before and now reads as 0, yet the freeze does not fire
    // the release edge.
    EXPECT_FALSE(Leader().TestFlag(CKHkY6HeroBase::STATUS, 29));
    EXPECT_TRUE(Leader().TestFlag(CKHkY6HeroBase::STATUS, 6));
    // The frozen hero wants to go the way it faces.
    EXPECT_FLOAT_EQ(Leader().m_WantedDirection.z, Leader().m_Facing.z);
    m_Group.SetInputFrozen(false);
}

TEST_F(HeroPadTest, TheCombatButtonsAimStickAndTriggersFollowThePadUntilTheInputFreezes) {
    CKHkY6Hero& h = Leader();
    const auto flag = [&](uint32_t a_ui32Bit) { return h.TestCombatFlag(a_ui32Bit); };
    m_Pad.Set(4, 255);
    m_Pad.Set(6, 255, 0.25f);
    m_Pad.Set(7, 255, 0.5f);
    m_Pad.Set(9, 255, 0.75f);
    m_Pad.Set(14, 255);  // aim right and up, with left held too: only up wins on Y
    m_Pad.Set(16, 255);
    m_Pad.Set(17, 0);
    h.SetCombatFlag(CKHkY6Hero::COMBAT_BUMP_PENDING, true);
    Read();
    EXPECT_TRUE(flag(CKHkY6Hero::COMBAT_ACTION4));
    EXPECT_TRUE(flag(CKHkY6Hero::COMBAT_ACTION6));
    EXPECT_TRUE(flag(CKHkY6Hero::COMBAT_ACTION9));
    EXPECT_TRUE(flag(CKHkY6Hero::COMBAT_ACTION7));
    EXPECT_FALSE(flag(CKHkY6Hero::COMBAT_BUMP_PENDING)) << "a new press of the bump button drops the waiting bump";
    EXPECT_EQ(h.m_i16AimStickX, 1);
    EXPECT_EQ(h.m_i16AimStickY, 1);
    EXPECT_FLOAT_EQ(h.m_fAnalogValue6, 0.25f);
    EXPECT_FLOAT_EQ(h.m_fAimStickMagnitude, 0.5f);
    EXPECT_FLOAT_EQ(h.m_fAnalogValue9, 0.75f);

    // Held on, the press is no longer new: a bump set meanwhile stays.
    h.SetCombatFlag(CKHkY6Hero::COMBAT_BUMP_PENDING, true);
    m_Pad.Set(9, 255, 0.5f);
    // Now 14 and 15 are both down, and so are 16 and 17; opposite presses add up to 0 on their
    // axis.
    m_Pad.Set(15, 255);
    m_Pad.Set(17, 255);
    Read();
    EXPECT_TRUE(flag(CKHkY6Hero::COMBAT_BUMP_PENDING));
    EXPECT_EQ(h.m_i16AimStickX, 0);
    EXPECT_EQ(h.m_i16AimStickY, 0);
    // The value of the last read moves to the previous one: 0.75 from the first read, while 0.5 is
    // the new value.
    EXPECT_FLOAT_EQ(h.m_fPreviousAnalogValue9, 0.75f);
    EXPECT_FLOAT_EQ(h.m_fAnalogValue9, 0.5f);

    m_Pad.ReleaseAll();
    Read();
    for (uint32_t bit : {CKHkY6Hero::COMBAT_ACTION4, CKHkY6Hero::COMBAT_ACTION6, CKHkY6Hero::COMBAT_ACTION9,
                         CKHkY6Hero::COMBAT_ACTION7, CKHkY6Hero::COMBAT_SWITCH})
        EXPECT_FALSE(flag(bit)) << bit;

    m_Pad.Set(6, 255, 0.25f);
    m_Pad.Set(9, 255, 0.75f);
    m_Pad.Set(7, 255, 0.5f);
    m_Group.SetInputFrozen(true);
    // Pressed since the last read, the buttons would give 0.25, 0.5 and 0.75 now; the zeros come
    // from the freeze.
    Read();
    EXPECT_FLOAT_EQ(h.m_fAnalogValue6, 0.0f);
    EXPECT_FLOAT_EQ(h.m_fAimStickMagnitude, 0.0f);
    EXPECT_FLOAT_EQ(h.m_fAnalogValue9, 0.0f);
    EXPECT_FLOAT_EQ(h.m_fPreviousAnalogValue9, 0.0f);
    EXPECT_FALSE(flag(CKHkY6Hero::COMBAT_ACTION6)) << "frozen input reads as released";
    m_Group.SetInputFrozen(false);
}

}  // namespace herotest::pad

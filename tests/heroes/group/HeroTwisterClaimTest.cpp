// The hero group and its twister: the group holds the player's button for the twister
// while heroes 0 and 1 run it and it has time left.
#include <gtest/gtest.h>

#include <algorithm>

#include "heroes/group/HeroGroupFixture.h"

namespace herogrouptest {

// Checks in which states of heroes 0 and 1 and at which running times of the twister a frame makes
// the group claim the player's button; each case sets these, runs one frame and counts the
// matching claims.
class HeroTwisterClaimTest : public HeroGroupFixture {
public:
    int RunningClaims() const {
        return static_cast<int>(std::count_if(m_Game.m_Claims.begin(), m_Game.m_Claims.end(), [this](const auto& c) {
            // Other claims may stand in the same list, so the owner, the second value 2 and the
            // third value 0 must all match.
            return std::get<0>(c) == &m_Group && std::get<1>(c) == 2 && std::get<2>(c) == 0;
        }));
    }
};

TEST_F(HeroTwisterClaimTest, TheButtonIsTheTwistersWhileBothHeroesRunItWithinItsDuration) {
    testdata::HeroGroupSpec spec = Spec();
    spec.twisterComponent = REF_AID + 2;
    BuildStory(0, spec);
    ASSERT_EQ(m_Group.GetTwisterComponent(), &m_Twister);
    m_Twister.m_fDuration = 2.0f;
    struct Case {
        const char* name;
        uint8_t states[2];
        float runningTime;
        int claims;
    };
    const Case cases[] = {
        {"both run it with time left", {28, 28}, 1.0f, 1},
        {"both run it to the end of its duration", {28, 28}, 2.0f, 1},
        {"its time has run out", {28, 28}, 2.5f, 0},
        {"only hero 0 runs it", {28, 0}, 1.0f, 0},
        {"hero 1 only starts it", {28, 27}, 0.0f, 0},
    };
    for (const Case& c : cases) {
        m_Game.m_Claims.clear();
        Hero(0)->m_ui8ActionState = c.states[0];
        Hero(1)->m_ui8ActionState = c.states[1];
        // The time is added to the field, so it starts from zero; else 1.0 and then 2.0 would pass
        // the duration of 2.0.
        m_Twister.m_fRunningTime = 0.0f;
        m_Twister.AddRunningTime(c.runningTime);
        Frame(1.0f);
        EXPECT_EQ(RunningClaims(), c.claims) << c.name;
    }
}

}  // namespace herogrouptest

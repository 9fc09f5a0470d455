// The hold: taking a hero from its previous holder, refusals, the modes and options a
// holder sets and what the release undoes; the use request's parameters.
#include <algorithm>
#include <iterator>

#include "HeroFixture.h"
#include "collision/volumes/CKBoundingSphere.h"
#include "heroes/hero/CKHeroMessages.h"
#include "support/graphics/RecordingCollision.h"

namespace herotest::hold {

using Hero = CKHkY6HeroBase;

// A holder that notes, for each message, who held the hero when it came.
class Holder : public KindObject {
public:
    // The holder is read before the base class handles the message, so the entry shows the hero as
    // it was when the message arrived. A parameter that is no hero leaves a null entry, just as a
    // free hero does. Entry i belongs to m_Received[i] only as long as a test has not cleared
    // m_Received, since this list is not cleared with it.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        auto* pHero = dynamic_cast<CKHkY6Hero*>(ObjectParam(a_pParam));
        m_HolderWhenTold.push_back(pHero ? pHero->GetHolder() : nullptr);
        return KindObject::HandleMessage(a_ui16Message, a_pParam);
    }
    std::vector<CKObject*> m_HolderWhenTold;
};

class HoldProtocolTest : public HeroFixture {
protected:
    void SetUp() override {
        HeroFixture::SetUp();
        StartLevel();
        RunFrame(0.1f);
    }
    // Copies the flag words, so that a snapshot keeps its values while the hero changes and two
    // snapshots compare as a whole. The copy keeps the array's order, which lets a test index it
    // with an EFlagWord.
    static std::vector<uint32_t> Flags(const CKHkY6Hero& a_Hero) {
        return {std::begin(a_Hero.m_aui32Flags), std::end(a_Hero.m_aui32Flags)};
    }
};

TEST_F(HoldProtocolTest, TheHeroTakenByANewHolderTellsThePreviousOneFirst) {
    Holder first, second;
    CKHkY6Hero& hero = Leader();
    ASSERT_TRUE(hero.BeginHold(&first, CKHeroInterface::HOLD_CONTEST));
    EXPECT_TRUE(first.m_Received.empty()) << "a free hero has nobody to tell";
    EXPECT_EQ(hero.GetHolder(), &first);
    EXPECT_TRUE(hero.TestFlag(Hero::HOLD, 0));

    // Stands for an option left over from the first hold. The second BeginHold has to clear it, or
    // the new holder would inherit a setting it never made.
    hero.SetFlag(Hero::OPTION, 17, true);
    ASSERT_TRUE(hero.BeginHold(&second, CKHeroInterface::HOLD_SAVE_POINT));
    ASSERT_EQ(first.m_Received.size(), 1u);
    EXPECT_EQ(first.m_Received[0].m_ui16Message, hero_msg::USE_END);
    EXPECT_EQ(first.m_Received[0].m_pObject, &hero);
    // Had BeginHold stored the new holder before sending USE_END, this entry would be &second.
    EXPECT_EQ(first.m_HolderWhenTold[0], &first) << "told before the new holder is stored";
    EXPECT_TRUE(second.m_Received.empty());
    EXPECT_EQ(hero.GetHolder(), &second);
    EXPECT_EQ(hero.m_ui32HoldMode, uint32_t{CKHeroInterface::HOLD_SAVE_POINT});
    EXPECT_FALSE(hero.TestFlag(Hero::OPTION, 17));
}

TEST_F(HoldProtocolTest, ARefusedHoldChangesNothingAndTellsNobody) {
    Holder first, second;
    CKHkY6Hero& hero = Leader();
    // One refusal: refuse puts the hero into the state that must make BeginHold fail for the given
    // mode. With heldBefore the hero already has a holder by then, which shows that the refusal is
    // decided before that holder is told or replaced.
    struct Case {
        const char* name;
        bool heldBefore;
        void (*refuse)(CKHkY6Hero&);
        CKHeroInterface::EHoldMode mode;
    };
    const Case cases[] = {
        {"frozen", false, [](CKHkY6Hero& h) { h.SetFlag(Hero::STATUS, 12, true); }, CKHeroInterface::HOLD_CONTEST},
        {"switched off", false, [](CKHkY6Hero& h) { h.m_ui32Flags |= CKEntity::kEnabledBit; },
         CKHeroInterface::HOLD_CONTEST},
        {"busy for a compass", false, [](CKHkY6Hero& h) { h.m_ui8ActionState = 3; }, CKHeroInterface::HOLD_COMPASS},
        {"held, frozen since", true, [](CKHkY6Hero& h) { h.SetFlag(Hero::STATUS, 12, true); },
         CKHeroInterface::HOLD_CONTEST},
    };
    for (const Case& c : cases) {
        hero.ResetRuntime(false);
        // The "switched off" row sets this bit to get its refusal, so it is cleared for every row.
        // The last row needs a first hold that succeeds, and anything left from the rows before it
        // would refuse that one too.
        hero.m_ui32Flags &= ~CKEntity::kEnabledBit;
        first.m_Received.clear();
        // Taken before refuse runs, because the refusing state would turn this hold down as well.
        if (c.heldBefore) ASSERT_TRUE(hero.BeginHold(&first, CKHeroInterface::HOLD_CONTEST)) << c.name;
        c.refuse(hero);
        // The snapshot comes after refuse, so the bit that causes the refusal, such as STATUS 12,
        // is part of the expected state and only what BeginHold itself changes can make a
        // difference.
        const std::vector<uint32_t> before = Flags(hero);
        const uint32_t ui32Mode = hero.m_ui32HoldMode;
        EXPECT_FALSE(hero.BeginHold(&second, c.mode)) << c.name;
        EXPECT_EQ(hero.GetHolder(), c.heldBefore ? &first : nullptr) << c.name;
        EXPECT_EQ(hero.m_ui32HoldMode, ui32Mode) << c.name;
        EXPECT_EQ(Flags(hero), before) << c.name;
        EXPECT_TRUE(first.m_Received.empty()) << c.name;
        EXPECT_TRUE(second.m_Received.empty()) << c.name;
    }
    EXPECT_FALSE(hero.BeginHold(nullptr, CKHeroInterface::HOLD_CONTEST)) << "no holder";
}

// Gives a free hero everything a release would normally undo, which is flags, a changed probe
// radius and a collision body, and expects EndHold to return without touching them. The recording
// service stands in for the real one to catch collision calls, and the previous service goes back
// at the end because the recorder is a local.
TEST_F(HoldProtocolTest, EndHoldOnAFreeHeroDoesNothing) {
    testdata::RecordingCollision collision;
    CKService* pPrevious = CKYellowPages::GetSrvCollision();
    CKYellowPages::SetSrvCollision(&collision);
    CKBoundingSphere body;
    // Gives a collision restore something to act on, so that the empty record below means no
    // restore took place.
    Leader().m_ppCollisionBodies[0] = &body;
    CKHkY6Hero& hero = Leader();
    // Bit 0 is clear in each word, and in the HOLD word that bit marks a held hero. The other 31
    // bits are set, so a release that ran by mistake would show: clearing bit 3, for instance,
    // would leave 0xFFFFFFF6.
    for (uint32_t& ui32 : hero.m_aui32Flags) ui32 = 0xFFFFFFFEu;  // every bit but "held"
    hero.m_fProbeRadius = 9.0f;
    const std::vector<uint32_t> before = Flags(hero);
    hero.EndHold();
    EXPECT_EQ(Flags(hero), before);
    EXPECT_EQ(hero.m_fProbeRadius, 9.0f);
    EXPECT_TRUE(collision.m_Activations.empty()) << "not even the collision restore";
    CKYellowPages::SetSrvCollision(pPrevious);
}

// Switches on modes through their setters and further bits directly, then checks what one EndHold
// clears, what it keeps and in which order it hands the bodies back to the collision service.
TEST_F(HoldProtocolTest, EndHoldLeavesEveryModeAndOptionButTheGamesKeep) {
    testdata::RecordingCollision collision;
    CKService* pPrevious = CKYellowPages::GetSrvCollision();
    CKYellowPages::SetSrvCollision(&collision);
    CKBoundingSphere abBodies[8];
    CKHkY6Hero& hero = Leader();
    for (int i = 0; i < 8; ++i) hero.m_ppCollisionBodies[i] = &abBodies[i];
    Holder holder;
    ASSERT_TRUE(hero.BeginHold(&holder, CKHeroInterface::HOLD_CONTEST));
    // Drops whatever BeginHold recorded, so that entry i below is the one SetCollisionOff made for
    // body i.
    collision.m_Activations.clear();
    hero.SetAnimationDrivenByHolder(true);
    hero.SetSteeredByHolder(true);
    hero.SetExtraBit26(true);
    hero.SetCollisionOff(true);
    // All eight bodies are switched off in index order, including the two that the release does
    // not switch on again.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(collision.m_Activations[size_t(i)], (std::pair<CKObject*, bool>{&abBodies[i], false})) << i;
    EXPECT_TRUE(hero.TestFlag(Hero::STATUS, 16));
    // Written with SetFlag because not all of these bits have a setter in use here. Bit 2 is among
    // them on purpose: it is the one expected to survive the release.
    for (uint32_t ui32Bit : {0u, 1u, 2u, 3u, 6u, 15u, 21u, 28u}) hero.SetFlag(Hero::OPTION, ui32Bit, true);
    for (uint32_t ui32Bit : {22u, 29u}) hero.SetFlag(Hero::HOLD, ui32Bit, true);
    for (uint32_t ui32Bit : {7u, 8u, 14u, 15u, 20u}) hero.SetFlag(Hero::STATUS, ui32Bit, true);
    hero.SetFlag(Hero::EXTRA, 12, true);
    hero.m_fProbeRadius = 9.0f;
    // From here on the record holds only what EndHold causes.
    collision.m_Activations.clear();

    hero.EndHold();
    EXPECT_EQ(hero.GetHolder(), nullptr);
    EXPECT_EQ(hero.m_ui32HoldMode, 0u);
    // Bit 0 comes from BeginHold, bits 1 and 3 from the animation and steering setters, and bits
    // 22 and 29 were set directly above.
    for (uint32_t ui32Bit : {0u, 1u, 3u, 22u, 29u}) EXPECT_FALSE(hero.TestFlag(Hero::HOLD, ui32Bit)) << ui32Bit;
    for (uint32_t ui32Bit : {0u, 1u, 3u, 6u, 15u, 21u, 28u}) EXPECT_FALSE(hero.TestFlag(Hero::OPTION, ui32Bit)) << ui32Bit;
    for (uint32_t ui32Bit : {7u, 8u, 14u, 15u, 16u, 20u}) EXPECT_FALSE(hero.TestFlag(Hero::STATUS, ui32Bit)) << ui32Bit;
    for (uint32_t ui32Bit : {12u, 26u}) EXPECT_FALSE(hero.TestFlag(Hero::EXTRA, ui32Bit)) << ui32Bit;
    EXPECT_TRUE(hero.TestFlag(Hero::OPTION, 2)) << "the game's hold is not the holder's";
    EXPECT_EQ(hero.m_fProbeRadius, hero.GetRadius());
    // Back in the collision service, all but the attack volume; the bodies then take their
    // loaded sizes, which puts the same ones in again.
    std::vector<std::pair<CKObject*, bool>> expected;
    for (int i = 0; i < 7; ++i) expected.push_back({&abBodies[i], i != 6});
    for (int i = 0; i < 7; ++i) expected.push_back({&abBodies[i], i != 6});
    // The comparison covers order and length: two passes of seven entries, 14 in all, with bodies
    // 0 to 5 on and body 6 off in both. Body 7 was switched off with the rest but is in neither
    // pass, so an entry for it would fail here.
    EXPECT_EQ(collision.m_Activations, expected);
    EXPECT_TRUE(holder.m_Received.empty()) << "the holder ends the hold itself";
    CKYellowPages::SetSrvCollision(pPrevious);
}

// Calls the setters on a hero nobody holds and compares all flag words once at the end. A setter
// that does not check for a holder first leaves its bit behind and breaks the comparison.
TEST_F(HoldProtocolTest, ModesAndOptionsAreIgnoredWhileTheHeroIsFree) {
    CKHkY6Hero& hero = Leader();
    const std::vector<uint32_t> before = Flags(hero);
    hero.SetAnimationDrivenByHolder(true);
    hero.SetPlacedByHolder(true, nullptr, nullptr);
    hero.SetSteeredByHolder(true);
    hero.SetExtraBit26(true);
    hero.SetHoldOptionBit0(true);
    hero.SetHoldOptionBit1(true);
    hero.SetHoldOptionBit3(true);
    hero.SetHoldOptionBit21(true);
    hero.SetHoldOptionBit28(true);
    hero.SetExtraBit12(true);
    hero.SetStatusBit7(true);
    hero.SetStatusBit8(true);
    hero.SetStatusBit14(true);
    hero.SetStatusBit15(true);
    hero.SetCollisionOff(true);
    hero.SetAirborneWhilePlaced(true);
    hero.ResetToGround();
    EXPECT_EQ(Flags(hero), before);
    // Not a holder's option: the game keeps any hero.
    hero.SetHoldOptionBit2(true);
    // The getter answers for a free hero too, unlike the one for option bit 0, which is false
    // without a holder.
    EXPECT_TRUE(hero.GetHoldOptionBit2());
}

TEST_F(HoldProtocolTest, EachModeAndOptionSetsItsOwnBitWhileHeld) {
    // Pairs a setter with the word and bit it must change. The lambdas capture nothing, so they
    // convert to plain function pointers.
    struct Case {
        const char* name;
        void (*set)(CKHkY6Hero&, bool);
        Hero::EFlagWord word;
        uint32_t bit;
    };
    const Case cases[] = {
        {"animation", [](CKHkY6Hero& h, bool b) { h.SetAnimationDrivenByHolder(b); }, Hero::HOLD, 1},
        {"steering", [](CKHkY6Hero& h, bool b) { h.SetSteeredByHolder(b); }, Hero::HOLD, 3},
        {"acting", [](CKHkY6Hero& h, bool b) { h.SetExtraBit26(b); }, Hero::EXTRA, 26},
        {"option 0", [](CKHkY6Hero& h, bool b) { h.SetHoldOptionBit0(b); }, Hero::OPTION, 0},
        {"option 1", [](CKHkY6Hero& h, bool b) { h.SetHoldOptionBit1(b); }, Hero::OPTION, 1},
        {"option 3", [](CKHkY6Hero& h, bool b) { h.SetHoldOptionBit3(b); }, Hero::OPTION, 3},
        {"option 21", [](CKHkY6Hero& h, bool b) { h.SetHoldOptionBit21(b); }, Hero::OPTION, 21},
        {"option 28", [](CKHkY6Hero& h, bool b) { h.SetHoldOptionBit28(b); }, Hero::OPTION, 28},
        {"extra 12", [](CKHkY6Hero& h, bool b) { h.SetExtraBit12(b); }, Hero::EXTRA, 12},
        {"status 7", [](CKHkY6Hero& h, bool b) { h.SetStatusBit7(b); }, Hero::STATUS, 7},
        {"status 8", [](CKHkY6Hero& h, bool b) { h.SetStatusBit8(b); }, Hero::STATUS, 8},
        {"status 14", [](CKHkY6Hero& h, bool b) { h.SetStatusBit14(b); }, Hero::STATUS, 14},
        {"status 15", [](CKHkY6Hero& h, bool b) { h.SetStatusBit15(b); }, Hero::STATUS, 15},
    };
    Holder holder;
    CKHkY6Hero& hero = Leader();
    ASSERT_TRUE(hero.BeginHold(&holder, CKHeroInterface::HOLD_CONTEST));
    for (const Case& c : cases) {
        // Whole words are compared, so a setter that also touches a neighbouring bit fails. For
        // "animation" the HOLD word gains 1u << 1, which is 2, and loses it again, while bit 0
        // stays set because the hero is held. Each row leaves the flags as it found them. The
        // steering row relies on OPTION 6 and 7 being clear, since leaving steering clears them.
        std::vector<uint32_t> expected = Flags(hero);
        expected[c.word] |= 1u << c.bit;
        c.set(hero, true);
        EXPECT_EQ(Flags(hero), expected) << c.name;
        c.set(hero, false);
        expected[c.word] &= ~(1u << c.bit);
        EXPECT_EQ(Flags(hero), expected) << c.name;
    }
    EXPECT_TRUE(hero.GetHoldOptionBit0() == false && hero.GetHoldOptionBit1() == false);
    hero.SetHoldOptionBit0(true);
    EXPECT_TRUE(hero.GetHoldOptionBit0());
    hero.EndHold();
    // SetFlag writes the bit without asking for a holder, where SetHoldOptionBit0 would be
    // ignored. The bit is therefore set, and the getter still has to answer false.
    hero.SetFlag(Hero::OPTION, 0, true);
    EXPECT_FALSE(hero.GetHoldOptionBit0()) << "false while free";
}

// OPTION 6 and 7 hold the wait. Switching steering off clears them only on the change from steered
// to not steered; the first call finds the hero not steered and must leave them alone.
TEST_F(HoldProtocolTest, LeavingSteeringStopsTheWaitOnlyWhenTheHeroWasSteered) {
    Holder holder;
    CKHkY6Hero& hero = Leader();
    ASSERT_TRUE(hero.BeginHold(&holder, CKHeroInterface::HOLD_CONTEST));
    hero.SetFlag(Hero::OPTION, 6, true);
    hero.SetFlag(Hero::OPTION, 7, true);
    hero.SetSteeredByHolder(false);
    EXPECT_TRUE(hero.TestFlag(Hero::OPTION, 6) && hero.TestFlag(Hero::OPTION, 7));
    hero.SetSteeredByHolder(true);
    EXPECT_TRUE(hero.IsSteeredByHolder());
    hero.SetSteeredByHolder(false);
    EXPECT_FALSE(hero.TestFlag(Hero::OPTION, 6) || hero.TestFlag(Hero::OPTION, 7));
    EXPECT_FALSE(hero.IsSteeredByHolder());
}

TEST_F(HoldProtocolTest, PlacingDropsAPendingCatchUpAndReleasingPutsTheHeroWhereTheHolderSays) {
    Holder holder;
    CKHkY6Hero& hero = Leader();
    ASSERT_TRUE(hero.BeginHold(&holder, CKHeroInterface::HOLD_CONTEST));
    hero.SetFlag(Hero::HOLD, 19, true);
    hero.m_CatchUpOffset = {1.0f, 0.0f, 2.0f};
    // The change to placed (HOLD 2) clears the catch-up request in HOLD 19 together with its
    // offset. The null position and facing give the hero no new place.
    hero.SetPlacedByHolder(true, nullptr, nullptr);
    EXPECT_TRUE(hero.TestFlag(Hero::HOLD, 2));
    EXPECT_FALSE(hero.TestFlag(Hero::HOLD, 19));
    EXPECT_EQ(hero.m_CatchUpOffset.x, 0.0f);
    EXPECT_EQ(hero.m_CatchUpOffset.z, 0.0f);
    // Placed already: a catch-up asked since stays.
    hero.SetFlag(Hero::HOLD, 19, true);
    hero.m_CatchUpOffset = {1.0f, 0.0f, 2.0f};
    hero.SetPlacedByHolder(true, nullptr, nullptr);
    EXPECT_TRUE(hero.TestFlag(Hero::HOLD, 19));
    EXPECT_EQ(hero.m_CatchUpOffset.z, 2.0f);

    const CVector3 at{5.0f, 1.0f, -3.0f}, facing{-1.0f, 0.0f, 0.0f};
    // Ending the placement moves the hero to the given point and turns it to the given facing. The
    // call below finds HOLD 2 clear already, so x stays 5 and does not become 50.
    hero.SetPlacedByHolder(false, &at, &facing);
    EXPECT_FALSE(hero.TestFlag(Hero::HOLD, 2));
    EXPECT_EQ(hero.m_Position.x, 5.0f);
    EXPECT_EQ(hero.m_Position.z, -3.0f);
    EXPECT_EQ(hero.m_Facing.x, -1.0f);
    // Not placed: nothing moves.
    const CVector3 elsewhere{50.0f, 0.0f, 0.0f};
    hero.SetPlacedByHolder(false, &elsewhere, nullptr);
    EXPECT_EQ(hero.m_Position.x, 5.0f);
}

// Two conditions on a held hero: being put in the air needs the placement, and being put on the
// ground, which sets HOLD 5, needs the steering to be off. The same call is made on both sides of
// each condition.
TEST_F(HoldProtocolTest, AirAndGroundFollowThePlacementAndTheSteering) {
    Holder holder;
    CKHkY6Hero& hero = Leader();
    ASSERT_TRUE(hero.BeginHold(&holder, CKHeroInterface::HOLD_CONTEST));
    hero.SetAirborneWhilePlaced(true);
    EXPECT_FALSE(hero.IsAirborne()) << "only a placed hero";
    hero.SetPlacedByHolder(true, nullptr, nullptr);
    hero.SetAirborneWhilePlaced(true);
    EXPECT_TRUE(hero.IsAirborne());

    hero.SetSteeredByHolder(true);
    hero.ResetToGround();
    EXPECT_FALSE(hero.TestFlag(Hero::HOLD, 5)) << "a steered hero is not put on the ground";
    hero.SetSteeredByHolder(false);
    hero.ResetToGround();
    EXPECT_TRUE(hero.TestFlag(Hero::HOLD, 5));
}

// Makes the same three requests twice on a held hero. Without EXTRA 26 they leave no target and no
// bit; once the holder has set it, all three are kept. Being held is not enough by itself.
TEST_F(HoldProtocolTest, StrikeRequestsNeedAHolderThatLetsTheHeroAct) {
    Holder holder;
    KindObject target;
    CKHkY6Hero& hero = Leader();
    ASSERT_TRUE(hero.BeginHold(&holder, CKHeroInterface::HOLD_CONTEST));
    hero.SetExtraValue(&target);
    hero.SetExtraBit27();
    hero.SetExtraBit18();
    EXPECT_EQ(hero.m_pGivenTarget, nullptr);
    EXPECT_FALSE(hero.TestFlag(Hero::EXTRA, 27) || hero.TestFlag(Hero::EXTRA, 18));
    hero.SetExtraBit26(true);
    hero.SetExtraValue(&target);
    hero.SetExtraBit27();
    hero.SetExtraBit18();
    EXPECT_EQ(hero.m_pGivenTarget, &target);
    EXPECT_TRUE(hero.TestFlag(Hero::EXTRA, 27) && hero.TestFlag(Hero::EXTRA, 18));
}

TEST_F(HoldProtocolTest, AUseRequestWithoutAnObjectOrWithAnUnknownModeIsRefused) {
    KindObject lever;
    CKHeroUseRequest noObject(nullptr, CKHeroInterface::HOLD_COMPASS);
    CKHeroUseRequest badMode(&lever, static_cast<CKHeroInterface::EHoldMode>(4));
    // A parameter that is no use request at all. The handler receives only a void pointer and has
    // to find that out itself.
    int64_t i64Plain = 0x93e;
    // The casts give the list elements one type, which the braced list in a range-for needs. A
    // refusal answers 2 and leaves both the request bit, HOLD 14, and the stored object untouched.
    for (void* pParam : {static_cast<void*>(&noObject), static_cast<void*>(&badMode), static_cast<void*>(&i64Plain),
                         static_cast<void*>(nullptr)}) {
        EXPECT_EQ(Leader().HandleMessage(hero_msg::USE_REQUEST, pParam), 2);
        EXPECT_FALSE(Leader().TestFlag(Hero::HOLD, 14));
        EXPECT_EQ(Leader().m_pUseRequest, nullptr);
    }
    CKHeroUseRequest contest(&lever, CKHeroInterface::HOLD_CONTEST);
    EXPECT_EQ(Leader().HandleMessage(hero_msg::USE_REQUEST, &contest), 0);
    // What is kept is the object to use, not the request that carried it, so the request may be a
    // local of the sender.
    EXPECT_EQ(Leader().m_pUseRequest, &lever);
}

TEST_F(HoldProtocolTest, TheHeroAnswersTheGameplayInterfaceWithItsOwnHold) {
    Holder holder;
    // Bound to the interface type, so the calls below go through CKHeroInterface, while the flag
    // is then checked on the hero itself.
    CKHeroInterface& hero = Leader();
    EXPECT_TRUE(hero.CanBeHeldBy(&holder, CKHeroInterface::HOLD_BRIDGE));
    // Having no lives refuses the bridge mode only; the same holder may still take the hero for a
    // contest.
    m_Game.m_ui8Lives = 0;
    EXPECT_FALSE(hero.CanBeHeldBy(&holder, CKHeroInterface::HOLD_BRIDGE)) << "no lives, no bridge";
    EXPECT_TRUE(hero.CanBeHeldBy(&holder, CKHeroInterface::HOLD_CONTEST));
    ASSERT_TRUE(hero.BeginHold(&holder, CKHeroInterface::HOLD_CONTEST));
    EXPECT_EQ(hero.GetHolder(), &holder);
    hero.SetStatusBit8(true);
    EXPECT_TRUE(Leader().TestFlag(Hero::STATUS, 8));
    hero.EndHold();
    EXPECT_EQ(hero.GetHolder(), nullptr);
}

}  // namespace herotest::hold

// The crumbly zone seen from outside: the contacts it counts and the damage they do, its
// crumbling (in view only, linked zones with it), its shakes, its navigation areas, the
// messages that restore it and set its hero masks, and its record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "collision/service/CCollisionPairQuery.h"
#include "collision/service/CollisionPassRecords.h"
#include "core/objects/CKQueryBinding.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/scene/CAnimatedNode.h"
#include "platform/kit/anim/KitAnimation.h"
#include "puzzles/crumbly/CrumblyFixture.h"
#include "support/core/MapResolver.h"

namespace crumblytest {
namespace {

using ZoneTest = CrumblyFixture;
using Crumbly = CKHkCrumblyZone;

// Frames enough for a hero's contact to be forgotten (0.2 s).
constexpr int kAway = 6;

// Follows one life of 3 down to 0 through contacts alone: 3 to 2 on the long stand, 2 to 1 on the
// next landing, 1 to 0 on the last. Land delivers the contact before the zone's update in each
// frame, so a hero who stays keeps renewing a contact that is already known, and it takes nothing
// more.
TEST_F(ZoneTest, ThreeLandingsApartCrumbleItOnTheThirdAndAHeroStandingStillCountsOnce) {
    ASSERT_NO_FATAL_FAILURE(StartZone(Spec()));
    Crumbly& zone = Zone(0);
    ASSERT_TRUE(zone.IsIntact());
    EXPECT_TRUE(Shown(m_aModels[0]));
    EXPECT_FALSE(Shown(m_aRubble[0]));
    EXPECT_TRUE(m_aGrounds[0].IsEnabled());
    EXPECT_FALSE(m_aCrumbledGrounds[0].IsEnabled());

    // Standing a second on it is one landing.
    Land(0, 0, 20);
    EXPECT_EQ(zone.GetLife(), 2);
    EXPECT_EQ(Signals(zone.m_OnShaken), 1) << "each counted contact shakes it";
    // Without these idle frames the next contact would still belong to the long stand and take no
    // life.
    Frames(kAway);
    // Back sooner than 0.2 s after landing: the same landing.
    Land();
    // One frame is shorter than the zone's memory of the hero, so the contacts on either side of
    // it make one landing, and the life falls by 1 rather than 2.
    Frames(1);
    Land();
    EXPECT_EQ(zone.GetLife(), 1);
    Frames(1);
    Land();
    EXPECT_EQ(zone.GetLife(), 1) << "a second landing within 0.2 s counts nothing";
    Frames(kAway);
    EXPECT_EQ(Signals(zone.m_OnCrumbled), 0);
    Land();
    EXPECT_EQ(zone.GetLife(), 0) << "the third landing crumbles it";
    EXPECT_FALSE(zone.IsIntact());
    EXPECT_EQ(Signals(zone.m_OnCrumbled), 1);
    // The two shakes come from the landings that left life on the zone, 3 to 2 and 2 to 1. The
    // landing that takes the last point signals m_OnCrumbled instead.
    EXPECT_EQ(Signals(zone.m_OnShaken), 2) << "the crumbling landing does not shake it";
    EXPECT_FALSE(Shown(m_aModels[0]));
    EXPECT_TRUE(Shown(m_aRubble[0]));
    EXPECT_FALSE(m_aGrounds[0].IsEnabled());
    EXPECT_TRUE(m_aCrumbledGrounds[0].IsEnabled());
    Frames(kAway);
    // The wait before this contact makes it a new landing, so only the crumbled state can be what
    // turns it away.
    Land();
    EXPECT_EQ(Signals(zone.m_OnCrumbled), 1) << "a crumbled zone counts no contact";
}

// Shows that the landing which would take the last life depends on the view. The fake camera
// answers with the class the test sets and keeps the sphere it was asked about, so both the
// decision and the radius can be checked.
TEST_F(ZoneTest, OffScreenTheLastLandingDoesNothingAndTheViewSphereGrowsWithDistance) {
    testdata::CrumblyZoneSpec spec = Spec();
    // With a life of 2 the first landing leaves 1, which makes the next one the crumbling landing.
    spec.life = 2;
    spec.nearRadius = 1.0f;
    spec.nearDistance = 5.0f;
    spec.farRadius = 3.0f;
    spec.farDistance = 20.0f;
    ASSERT_NO_FATAL_FAILURE(StartZone(spec));
    Crumbly& zone = Zone(0);
    Land();
    Frames(kAway);
    m_Camera.m_ui8SphereClass = 1;  // the zone's sphere is cut by the view's edge
    // The camera differs from the model's place in z alone, so the distance is exactly 12.5,
    // between the near distance of 5 and the far distance of 20.
    m_Camera.m_Position = {ZoneX(0), 0.5f, kZoneAt[1] + 12.5f};
    Land();
    EXPECT_EQ(zone.GetLife(), 1) << "nothing happens";
    EXPECT_TRUE(zone.IsIntact());
    EXPECT_EQ(Signals(zone.m_OnShaken), 1) << "not even a shake";
    // 12.5 lies 7.5 past the near distance, in a span of 15, so the radius expected here is 1 +
    // 7.5 * 3 / 15 = 2.5.
    EXPECT_FLOAT_EQ(m_Camera.m_fLastRadius, 1.0f + 7.5f * 3.0f / 15.0f) << "between the distances";
    EXPECT_FLOAT_EQ(m_Camera.m_LastSphere.x, ZoneX(0));
    // The refused landing must be forgotten too, or the next contact could be taken for the same
    // one and prove nothing about the view.
    Frames(kAway);
    m_Camera.m_ui8SphereClass = 2;
    m_Camera.m_Position = {ZoneX(0), 0.5f, kZoneAt[1] + 30.0f};
    Land();
    EXPECT_FALSE(zone.IsIntact()) << "in view it crumbles";
    // At a distance of 30 the radius is held at the far value and no longer grows.
    EXPECT_FLOAT_EQ(m_Camera.m_fLastRadius, 3.0f) << "beyond the far distance";
}

// The links form a ring, 0 to 1 to 2 and back to 0. Crumbling has to follow it to the end and stop
// at the zone it began with, otherwise the signals and pieces would be counted twice or the walk
// would not end.
TEST_F(ZoneTest, AChainOfLinkedZonesCrumblesInOneGoAndALinkBackCrumblesNothingTwice) {
    for (int i = 0; i < 3; ++i) {
        testdata::CrumblyZoneSpec spec = Spec(i);
        // A zone may name one that is not loaded yet: SetUp has already registered the zone
        // objects with the resolver, so the reference resolves to an address that stays the same
        // through its load.
        spec.linked = {REF_ZONE + (i + 1) % 3};
        spec.options = Crumbly::kOptBlockCrumbled;
        spec.debrisLauncher = REF_PIECES;
        spec.hook.flags = 2u << Crumbly::kDebrisCountShift;
        spec.velocityBase = {0.0f, 2.0f, 0.0f};
        ASSERT_NO_FATAL_FAILURE(StartZone(spec, i));
    }
    // Starting at zone 1 gives the order 1, 2, 0. The link from 0 leads back to 1, which has
    // crumbled by then, so the chain ends.
    EXPECT_EQ(Zone(1).HandleMessage(Crumbly::MSG_CRUMBLE, nullptr), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Zone(i).IsIntact()) << i;
        EXPECT_EQ(Signals(Zone(i).m_OnCrumbled), 1) << i;
        // The probe lies 1.5 along +x, inside the crumbled ground (0 to 2 from the zone) and
        // outside the intact one (-1 to 1), so only the crumbled set can block it.
        EXPECT_TRUE(Blocked(ZoneX(i) + 1.5f, kZoneAt[1])) << "its crumbled set blocks paths " << i;
    }
    // Three zones with a debris count of 2 make 6 launches. A zone crumbling twice would add two
    // more.
    ASSERT_EQ(m_Pieces.m_Launches.size(), 6u) << "two pieces each";
    for (const testdata::RecordingProjectiles::Shot& launch : m_Pieces.m_Launches) {
        EXPECT_NE(launch.argument, nullptr) << "the model's matrix goes with every piece";
        EXPECT_NEAR(launch.direction.y, 2.0f, 1e-5f) << "the velocity base in the world";
    }
    EXPECT_EQ(m_Cpnt.GetChangeSignal(), CKCrumblyZoneCpnt::SIGNAL_CHANGED);
    // The message is still answered with 0 when there is nothing left to crumble, so the answer
    // does not tell whether the zone changed.
    EXPECT_EQ(Zone(0).HandleMessage(Crumbly::MSG_CRUMBLE, nullptr), 0);
    EXPECT_EQ(Signals(Zone(0).m_OnCrumbled), 1) << "a crumbled zone does not crumble again";
}

// Blocked cells keep no count of the zones that hold them: one zone freeing its cells also frees
// those of a zone sharing them. The component's signal repairs this, going from CHANGED to REFRESH
// to QUIET, and zones mark their areas again during REFRESH.
TEST_F(ZoneTest, OneFrameAfterAZoneChangesTheOthersMarkTheirAreasAgain) {
    // Both crumbled sets block the same cells.
    for (int i = 0; i < 2; ++i) {
        testdata::CrumblyZoneSpec spec = Spec(i);
        spec.options = Crumbly::kOptBlockCrumbled;
        // Zone 1 is given zone 0's crumbled ground in place of its own, which is what makes the
        // two sets overlap.
        spec.crumbledGround = REF_CRUMBLED_GROUND;
        ASSERT_NO_FATAL_FAILURE(StartZone(spec, i));
    }
    // For zone 0 at x = -4.5 this is x = -3, within the crumbled ground from -4.5 to -2.5 and
    // beyond the intact one, which ends at -3.5.
    const float fX = ZoneX(0) + 1.5f, fZ = kZoneAt[1];
    EXPECT_FALSE(Blocked(fX, fZ));
    for (int i = 0; i < 2; ++i) Zone(i).HandleMessage(Crumbly::MSG_CRUMBLE, nullptr);
    EXPECT_TRUE(Blocked(fX, fZ));
    // Two frames let the signal of the crumbling run out. Otherwise the CHANGED seen further down
    // could be left over from it rather than raised by the rebuild.
    Frames(2);
    EXPECT_EQ(m_Cpnt.GetChangeSignal(), CKCrumblyZoneCpnt::SIGNAL_QUIET);

    // The first comes back and frees its crumbled set's cells, which the second still holds.
    Zone(0).HandleMessage(Crumbly::MSG_REBUILD, nullptr);
    EXPECT_TRUE(Zone(0).IsIntact());
    EXPECT_FALSE(Blocked(fX, fZ)) << "freed by the one that came back";
    EXPECT_EQ(m_Cpnt.GetChangeSignal(), CKCrumblyZoneCpnt::SIGNAL_CHANGED);
    // The component updates before the zones within a frame, so it turns CHANGED into REFRESH
    // first and the zone still crumbled reads REFRESH in that same frame. With the order reversed
    // the cells would stay free a frame longer.
    Frames(1);
    EXPECT_TRUE(Blocked(fX, fZ)) << "marked again by the one still crumbled, a frame later";
    EXPECT_EQ(m_Cpnt.GetChangeSignal(), CKCrumblyZoneCpnt::SIGNAL_REFRESH);
    Frames(1);
    EXPECT_EQ(m_Cpnt.GetChangeSignal(), CKCrumblyZoneCpnt::SIGNAL_QUIET);
    // The marking has to outlast the signal: going QUIET must not free the cells.
    EXPECT_TRUE(Blocked(fX, fZ));
}

// Going out of play leaves the blocked cells alone, so the restore on activation must free them
// itself. Restoring the model and the life only would leave an invisible obstacle.
TEST_F(ZoneTest, AZoneRestoredOnActivationFreesItsRubblesCells) {
    testdata::CrumblyZoneSpec spec = Spec();
    spec.options = Crumbly::kOptBlockCrumbled;
    spec.options2 = Crumbly::kOpt2RestoreOnActivate;
    ASSERT_NO_FATAL_FAILURE(StartZone(spec));
    Crumbly& zone = Zone(0);
    const float fX = ZoneX(0) + 1.5f, fZ = kZoneAt[1];
    zone.HandleMessage(Crumbly::MSG_CRUMBLE, nullptr);
    ASSERT_TRUE(Blocked(fX, fZ));
    // The calls follow the order StartZone uses for activation: the inactive bit is cleared before
    // OnActivate, and on the way out it is set after OnDeactivate.
    zone.OnDeactivate();
    zone.m_ui32Flags |= CKEntity::kInactiveBit;
    EXPECT_TRUE(Blocked(fX, fZ)) << "the rubble's cells stay blocked while its sector is away";
    zone.m_ui32Flags &= ~CKEntity::kInactiveBit;
    zone.OnActivate();
    EXPECT_TRUE(zone.IsIntact());
    EXPECT_EQ(zone.GetLife(), 3);
    EXPECT_TRUE(Shown(m_aModels[0]));
    EXPECT_FALSE(Blocked(fX, fZ)) << "back intact, its rubble's cells are free";
}

// The hit's direction, taken from the contact's position relative to the zone, turns the quake's
// base so that its one swaying axis lies across the hit. Two hits a quarter turn apart show that
// the direction is worked out anew for the second shake.
TEST_F(ZoneTest, ADamageShakeSwaysTheModelAcrossTheHitAndStopsAtRest) {
    testdata::CrumblyZoneSpec spec = Spec();
    spec.shakeUpdater = REF_UPDATER;
    ASSERT_NO_FATAL_FAILURE(StartZone(spec));
    Crumbly& zone = Zone(0);
    const CMatrix* pModel = m_aModels[0].GetModellingMatrix();
    // Hit from +x, then from +z: the quake sways its base's right axis, across the hit.
    struct Hit {
        float dx, dz;
        bool alongX;
    };
    // The first hit lies at +1 in x and must sway the model in z. The second lies at -1 in z and
    // must sway it in x.
    for (const Hit& hit : {Hit{1.0f, 0.0f, false}, Hit{0.0f, -1.0f, true}}) {
        // OnContact is called directly, not through Land, so that the start of the shake can be
        // checked before a frame moves the model. The flag doubles as the hero index, so hero 0
        // makes the first hit and hero 1 the second.
        zone.OnContact(HeroContact(int(hit.alongX), CKContactInfo::kPress, hit.dx, hit.dz));
        ASSERT_TRUE(zone.IsShaking());
        ASSERT_TRUE(zone.IsDamageShake());
        float fWidest = 0.0f;
        int iFrames = 0;
        // The count goes up only while the zone still shakes, so after the loop it equals the
        // frames run. The limit of 40 turns a shake that does not end into a failed duration check
        // instead of a hang.
        while (zone.IsShaking() && iFrames++ < 40) {
            Frames(1);
            const float fAlong = hit.alongX ? pModel->m_Pos.x - ZoneX(0) : pModel->m_Pos.z - kZoneAt[1];
            const float fAcross = hit.alongX ? pModel->m_Pos.z - kZoneAt[1] : pModel->m_Pos.x - ZoneX(0);
            fWidest = std::fmax(fWidest, std::fabs(fAlong));
            EXPECT_NEAR(fAcross, 0.0f, 1e-5f) << "no sway along the hit";
            EXPECT_NEAR(pModel->m_Pos.y, 0.5f, 1e-5f);
        }
        // The lower bound proves that there was a real sway. Without it a model that stood still
        // would pass the checks on the other axes and on the amplitude.
        EXPECT_GT(fWidest, 0.03f);
        EXPECT_LE(fWidest, kQuakeAmplitude + 1e-5f);
        EXPECT_NEAR(iFrames * kStep, kQuakeDuration, 2.5f * kStep) << "as long as the quake";
        EXPECT_FALSE(zone.IsShaking());
        EXPECT_FALSE(m_Updater.IsRunning());
        // The comparison is exact on purpose: the saved place must be put back, since a remainder
        // from the last sway would add up over repeated shakes.
        EXPECT_EQ(pModel->m_Pos.x, ZoneX(0)) << "at rest in its place again";
        EXPECT_EQ(pModel->m_Pos.z, kZoneAt[1]);
        Frames(kAway);
    }
    // Two hits at a press damage of 1 take 3 down to 1. A third would crumble the zone and hide
    // the intact model.
    EXPECT_EQ(zone.GetLife(), 1);
}

// This shake is driven by the number of heroes standing on the zone's ground, not by contacts. It
// starts when that number changes, from 0 to 1 and again from 1 to 0, and not while it stays the
// same.
TEST_F(ZoneTest, HeroesStandingOnItJitterItAlongItsAxesForTheShakeDuration) {
    testdata::CrumblyZoneSpec spec = Spec();
    spec.options = Crumbly::kOptShakeOnCount | (Crumbly::AXES_X << Crumbly::kOptAxesShift);
    spec.shakeAmplitude = 0.2f;
    spec.shakeSpeed = 2.0f;
    spec.shakeDuration = 0.3f;
    ASSERT_NO_FATAL_FAILURE(StartZone(spec));
    Crumbly& zone = Zone(0);
    // Frames with nobody on the ground come first, to show that an unchanged count of 0 starts
    // nothing.
    Frames(2);
    EXPECT_FALSE(zone.IsShaking());
    // Stand ties the hero to the intact ground without sending a contact, which is why the life is
    // still 3 at the end.
    Stand(m_aHeroes[2], &m_aGrounds[0]);
    Frames(1);
    ASSERT_TRUE(zone.IsShaking()) << "a hero came on";
    EXPECT_FALSE(zone.IsDamageShake());
    EXPECT_EQ(zone.GetHeroesOn(), 1u);
    const CMatrix* pModel = m_aModels[0].GetModellingMatrix();
    float fWidest = 0.0f;
    int iFrames = 0;
    while (zone.IsShaking() && iFrames++ < 40) {
        Frames(1);
        fWidest = std::fmax(fWidest, std::fabs(pModel->m_Pos.x - ZoneX(0)));
        // Only the x axis is chosen in the options, so y and z are compared exactly: they must not
        // be touched at all, not even by a rounding error.
        EXPECT_EQ(pModel->m_Pos.y, 0.5f);
        EXPECT_EQ(pModel->m_Pos.z, kZoneAt[1]);
    }
    EXPECT_GT(fWidest, 0.0f);
    // An amplitude of 0.2 is the full width of the jitter, so the model strays at most 0.1 to
    // either side.
    EXPECT_LE(fWidest, 0.1f + 1e-5f) << "half the amplitude either way";
    EXPECT_NEAR(iFrames * kStep, 0.3f, 1.5f * kStep);
    EXPECT_EQ(pModel->m_Pos.x, ZoneX(0));
    // The hero is still there for these frames. A zone that looked at the count itself, rather
    // than at its change, would start to shake again here.
    Frames(4);
    EXPECT_FALSE(zone.IsShaking()) << "while the count stays";
    EXPECT_EQ(zone.GetLife(), 3) << "standing does no damage";
    Stand(m_aHeroes[2], nullptr);
    Frames(1);
    EXPECT_TRUE(zone.IsShaking()) << "and it left";
}

// Zones 0 and 3 on animated models, with two lists of two animations: the first long, the
// second (the damage animation) short.
class AnimatedModelTest : public CrumblyFixture {
public:
    // The two models take 190 and 191, as the second is addressed as REF_ANIMATED_MODEL + 1, so
    // the lists start at 192.
    enum AnimationRef : int32_t { REF_ANIMATED_MODEL = 190, REF_ZONE_LIST = 192, REF_OWN_LIST = 193 };
    static constexpr float kFirstDuration = 2.0f;
    static constexpr float kDamageDuration = 0.3f;
    // The two speeds differ so that the time a model gains in one frame tells which speed was
    // applied, and whether it was applied once or twice.
    static constexpr float kZoneSpeed = 0.7f;
    static constexpr float kOwnSpeed = 2.5f;

    void SetUp() override {
        CrumblyFixture::SetUp();
        m_aAnimations[0].m_fDuration = m_aAnimations[2].m_fDuration = kFirstDuration;
        m_aAnimations[1].m_fDuration = m_aAnimations[3].m_fDuration = kDamageDuration;
        // Entries 0 and 1 of the array go to the zone's list and 2 and 3 to the animated zone's
        // own. The animations differ by address, so a test can tell which list one came from even
        // though the durations match.
        FillList(m_ZoneList, &m_aAnimations[0]);
        FillList(m_OwnList, &m_aAnimations[2]);
        m_Resolver.m_Objects[REF_ZONE_LIST] = &m_ZoneList;
        m_Resolver.m_Objects[REF_OWN_LIST] = &m_OwnList;
        for (int i = 0; i < 2; ++i) {
            m_aAnimated[i].SetController(&m_aChannels[i]);
            PlaceNode(m_aAnimated[i], ZoneX(ModelZone(i)), 0.5f, kZoneAt[1]);
            m_Resolver.m_Objects[REF_ANIMATED_MODEL + i] = &m_aAnimated[i];
        }
    }
    void TearDown() override {
        CrumblyFixture::TearDown();
        // The channels are declared after the models and so are destroyed before them. The models
        // must let go of them here, once the base has released the zones that play on the models.
        for (CAnimatedNode& model : m_aAnimated) model.SetController(nullptr);
    }
    // Model 0 stands at zone 0 and model 1 at the last zone, the only one of the animated class.
    static int ModelZone(int a_iModel) { return a_iModel == 0 ? 0 : kZones - 1; }
    static void FillList(CAnimationDictionary& a_List, const KitAnimation* a_pAnimations) {
        a_List.m_ui32Rows = 1;
        a_List.m_ui32Columns = 2;
        a_List.m_pui32Handles = new uint32_t[2]{0, 1};
        // The list holds pointers into the fixture's array, which is declared before the lists and
        // therefore outlives them.
        a_List.m_ppAnimations = new const KitAnimation*[2]{&a_pAnimations[0], &a_pAnimations[1]};
    }
    float Time(const CAnimatedNode& a_Model) const { return a_Model.GetKeyFrameController()->m_fTime; }

    KitAnimation m_aAnimations[4];
    CAnimationDictionary m_ZoneList;
    CAnimationDictionary m_OwnList;
    CAnimatedNode m_aAnimated[2];
    CKAnmKeyFrameController m_aChannels[2];
};

// Checks which list and speed win, and that the time moves by one step a frame even for the
// animated zone, where the plain zone's list and a list of its own can both be present.
TEST_F(AnimatedModelTest, TheDamageAnimationPlaysOnceAndTheModelsTimeRunsOnceAFrameAtItsListsSpeed) {
    struct Case {
        const char* name;
        int model;  // 0: the plain zone's, 1: the animated zone's
        bool zoneList;
        bool ownList;
    };
    const Case cases[] = {{"a plain zone with its list", 0, true, false},
                          {"an animated zone with its own list", 1, false, true},
                          {"an animated zone with both lists", 1, true, true},
                          {"an animated zone with only the zone's list", 1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int iZone = ModelZone(c.model);
        // Zone 3 is loaded and started again for each of its three cases, which brings its life
        // back to 3, so the life of 2 after one landing holds in every case.
        testdata::CrumblyZoneSpec spec = Spec(iZone);
        spec.intactModel = REF_ANIMATED_MODEL + c.model;
        spec.options = Crumbly::kOptDamageAnimation;
        spec.animations = c.zoneList ? int32_t(REF_ZONE_LIST) : testdata::kNoRef;
        spec.animationSpeed = kZoneSpeed;
        const int32_t i32Own = c.ownList ? int32_t(REF_OWN_LIST) : testdata::kNoRef;
        ASSERT_NO_FATAL_FAILURE(StartZone(spec, iZone, i32Own, kOwnSpeed));
        // The animated zone's own list wins over the zone's.
        const CAnimationDictionary& list = c.ownList ? m_OwnList : m_ZoneList;
        // The speed goes with the list. In the last case the animated zone is still given
        // kOwnSpeed, but without a list of its own it must run at kZoneSpeed.
        const float fStep = kStep * (c.ownList ? kOwnSpeed : kZoneSpeed);
        const CAnimatedNode& model = m_aAnimated[c.model];
        ASSERT_EQ(model.GetAnimation(), list.GetAnimation(0u));
        Frames(1);
        EXPECT_FLOAT_EQ(Time(model), fStep);

        Land(0, iZone);
        ASSERT_EQ(Zone(iZone).GetLife(), 2);
        ASSERT_EQ(model.GetAnimation(), list.GetAnimation(1u)) << "the damage shake's animation";
        // The frame that changes the animation starts it at 0 and does not advance it. The same
        // holds when it turns back to the first one below.
        EXPECT_EQ(Time(model), 0.0f);
        Frames(1);
        EXPECT_FLOAT_EQ(Time(model), fStep) << "one step a frame";
        // Starts at 1 because one frame of the damage animation has already been run above.
        int iFrames = 1;
        while (model.GetAnimation() == list.GetAnimation(1u) && iFrames < 100) {
            Frames(1);
            ++iFrames;
        }
        EXPECT_EQ(model.GetAnimation(), list.GetAnimation(0u)) << "back to the first";
        // It ends within the frame that reaches its duration and turns back the frame after.
        EXPECT_EQ(iFrames, int(std::ceil(kDamageDuration / fStep)) + 1);
        EXPECT_EQ(Time(model), 0.0f);
        Frames(1);
        EXPECT_FLOAT_EQ(Time(model), fStep);
        EXPECT_EQ(model.GetAnimation(), list.GetAnimation(0u)) << "and stays there";
    }
}

// One message to the component restores its zones, whatever their class, but passes over those
// whose activation ties them to a sector. Those are expected to come back through their own
// activation.
TEST_F(ZoneTest, RestoreThroughTheComponentBringsBackPlainAndAnimatedZonesOutsideTheSectors) {
    ASSERT_NO_FATAL_FAILURE(StartZone(Spec(0), 0));
    testdata::CrumblyZoneSpec inSector = Spec(1);
    inSector.hook.activation = 2;
    ASSERT_NO_FATAL_FAILURE(StartZone(inSector, 1));
    ASSERT_NO_FATAL_FAILURE(StartZone(Spec(3), 3));
    ASSERT_TRUE(Zone(3).IsKindOf(CKHkCrumblyZoneAnimated::kClassId));
    for (int i : {0, 1, 3}) Zone(i).HandleMessage(Crumbly::MSG_CRUMBLE, nullptr);
    for (int i : {0, 1, 3}) ASSERT_FALSE(Zone(i).IsIntact()) << i;
    EXPECT_EQ(m_Cpnt.HandleMessage(CKCrumblyZoneCpnt::kMsgRestoreAll, nullptr), 0);
    for (int i : {0, 3}) {
        EXPECT_TRUE(Zone(i).IsIntact()) << i;
        EXPECT_EQ(Zone(i).GetLife(), 3) << i;
        EXPECT_TRUE(Shown(m_aModels[i])) << i;
        EXPECT_FALSE(Shown(m_aRubble[i])) << i;
        EXPECT_TRUE(m_aGrounds[i].IsEnabled()) << i;
    }
    EXPECT_FALSE(Zone(1).IsIntact()) << "a zone of a sector is left to its sector";
    // An answer of 1 means that the message was not handled, against the 0 given for the restore.
    EXPECT_EQ(m_Cpnt.HandleMessage(0x0901, nullptr), 1) << "other messages are not the component's";
}

// The masks have 32 bits, so 31 is the last index with a bit of its own. An index above it must be
// refused before the shift, since shifting a 32-bit value by 32 or more is undefined in C++.
TEST_F(ZoneTest, HeroMaskMessagesRefuseIndexesPastTheMasksBits) {
    testdata::CrumblyZoneSpec spec = Spec();
    spec.pressMask = spec.touchMask = 0;
    ASSERT_NO_FATAL_FAILURE(StartZone(spec));
    Crumbly& zone = Zone(0);
    struct Case {
        uint16_t message;
        uint8_t hero;
        int answer;
        uint32_t press, touch;
    };
    // The rows build on each other, so their order matters: each expects the masks left by the
    // rows before it. The row forbidding 33 comes while bit 1 is set, because 33 reduced to 5 bits
    // is 1 and would wrongly clear hero 1.
    const Case cases[] = {
        {Crumbly::MSG_ALLOW_PRESS, 1, 0, 0x2u, 0},
        {Crumbly::MSG_ALLOW_PRESS, 31, 0, 0x80000002u, 0},
        {Crumbly::MSG_ALLOW_PRESS, 32, Crumbly::kRefused, 0x80000002u, 0},
        {Crumbly::MSG_ALLOW_TOUCH, 255, Crumbly::kRefused, 0x80000002u, 0},
        {Crumbly::MSG_ALLOW_TOUCH, 0, 0, 0x80000002u, 0x1u},
        {Crumbly::MSG_FORBID_PRESS, 31, 0, 0x2u, 0x1u},
        {Crumbly::MSG_FORBID_PRESS, 33, Crumbly::kRefused, 0x2u, 0x1u},
        {Crumbly::MSG_FORBID_TOUCH, 0, 0, 0x2u, 0},
        {Crumbly::MSG_FORBID_TOUCH, 200, Crumbly::kRefused, 0x2u, 0},
    };
    for (const Case& c : cases) {
        uint32_t ui32Param = c.hero;
        EXPECT_EQ(zone.HandleMessage(c.message, &ui32Param), c.answer) << std::hex << c.message << " " << int(c.hero);
        EXPECT_EQ(zone.m_ui32HeroPressMask, c.press) << std::hex << c.message << " " << int(c.hero);
        EXPECT_EQ(zone.m_ui32HeroTouchMask, c.touch) << std::hex << c.message << " " << int(c.hero);
    }
    // Only hero 1 presses it now.
    zone.OnContact(HeroContact(0));
    Frames(1);
    EXPECT_EQ(zone.GetLife(), 3);
    zone.OnContact(HeroContact(1));
    EXPECT_EQ(zone.GetLife(), 2);
    zone.ResetToInitial();
    // Hero 1 was allowed by message only, so going back to the loaded mask of 0 takes that
    // permission away.
    EXPECT_EQ(zone.m_ui32HeroPressMask, 0u) << "the level's start brings back the loaded masks";
}

// A contact is judged by its type, its press and touch bits, and the switches or hero masks for
// that type. A press that counts goes before a touch, and a touch is used when the press does not
// count.
TEST_F(ZoneTest, WhichContactsCountAndHowMuchTheyTake) {
    struct Case {
        const char* what;
        uint8_t type;
        uint16_t flags;
        uint32_t options, entityFlags, pressMask, touchMask;
        uint8_t hero;
        int lifeLost;
    };
    constexpr uint16_t kPress = CKContactInfo::kPress, kTouch = CKContactInfo::kTouch;
    constexpr uint8_t kHero = CKContactInfo::TYPE_HERO;
    // Press damage is 1 and touch damage 4, so the life lost names the reaction as well as its
    // presence. Among the masks, 0x7 lets even index 9 through, while 0x10 does not let index 4
    // through although bit 4 is set. The row with only the run bit loses nothing because the start
    // overwrites that bit from its start bit.
    const Case cases[] = {
        {"neither bit", kHero, 0x10, 0, 0, ~0u, ~0u, 0, 0},
        {"hero press", kHero, kPress, 0, 0, ~0u, ~0u, 0, 1},
        {"hero touch", kHero, kTouch, 0, 0, ~0u, ~0u, 0, 4},
        {"both bits: a press", kHero, kPress | kTouch, 0, 0, ~0u, ~0u, 0, 1},
        {"both bits, its presses not counted: a touch", kHero, kPress | kTouch, 0, 0, 0x2, ~0u, 0, 4},
        {"a hero not in the mask", kHero, kPress, 0, 0, 0x2, ~0u, 0, 0},
        {"every slot in the mask: any index", kHero, kPress, 0, 0, 0x7, 0, 9, 1},
        {"an index past the group's heroes", kHero, kPress, 0, 0, 0x10, 0, 4, 0},
        {"type 1 press, not counted", CKContactInfo::TYPE_1, kPress, 0, 0, ~0u, ~0u, 0, 0},
        {"type 1 press, counted by the run bit only", CKContactInfo::TYPE_1, kPress, Crumbly::kOptType1Press, 0, ~0u, ~0u, 0, 0},
        {"type 1 press", CKContactInfo::TYPE_1, kPress, Crumbly::kOptType1PressAtStart, 0, ~0u, ~0u, 0, 1},
        {"type 2 touch", CKContactInfo::TYPE_2, kTouch, Crumbly::kOptType2TouchAtStart, 0, ~0u, ~0u, 0, 4},
        {"type 2 press, touches counted", CKContactInfo::TYPE_2, kPress, Crumbly::kOptType2TouchAtStart, 0, ~0u, ~0u, 0, 0},
        {"type 5 press", CKContactInfo::TYPE_5, kPress, 0, Crumbly::kType5PressAtStart, ~0u, ~0u, 0, 1},
        {"type 5 touch", CKContactInfo::TYPE_5, kTouch, 0, Crumbly::kType5TouchAtStart, ~0u, ~0u, 0, 4},
        {"another type", 4, kPress, Crumbly::kOptType1PressAtStart | Crumbly::kOptType2PressAtStart,
         Crumbly::kType5PressAtStart, ~0u, ~0u, 0, 0},
    };
    // The level's start takes the switches from their start bits (ResetToInitial).
    for (const Case& c : cases) {
        testdata::CrumblyZoneSpec spec = Spec();
        spec.life = 10;
        spec.touchDamage = 4;
        spec.options = c.options;
        // The switches for type 5 sit in the entity flags, not in the options, so they travel
        // through the hook part of the record.
        spec.hook.flags = c.entityFlags;
        spec.pressMask = c.pressMask;
        spec.touchMask = c.touchMask;
        ASSERT_NO_FATAL_FAILURE(StartZone(spec));
        CKContactInfo contact = HeroContact(0, c.flags);
        contact.m_ui8Type = c.type;
        contact.m_ui8HeroIndex = c.hero;
        Zone(0).OnContact(contact);
        EXPECT_EQ(10 - Zone(0).GetLife(), c.lifeLost) << c.what;
        // When the first contact was not counted, the frame's one reaction is still free. The
        // contact below could then take life, so such rows stop here.
        if (c.lifeLost == 0) continue;
        // No frame is run between the two contacts. A different hero is used so that the memory of
        // the first hero's landing cannot be the reason for the refusal.
        Zone(0).OnContact(HeroContact(1));
        EXPECT_EQ(10 - Zone(0).GetLife(), c.lifeLost) << c.what << ": one reaction a frame";
    }
}

// Separates two ways of losing no life. The indestructible flag protects against contacts but not
// against the crumble message, while a damage of 0 lets the contact count and shake with nothing
// to subtract.
TEST_F(ZoneTest, AnIndestructibleZoneOnlyShakesUnderContactsAndCrumblesOnRequest) {
    testdata::CrumblyZoneSpec spec = Spec();
    // With a life of 1 the very first landing would crumble the zone if the flag were not
    // respected.
    spec.life = 1;
    spec.hook.flags = Crumbly::kIndestructible;
    ASSERT_NO_FATAL_FAILURE(StartZone(spec));
    Crumbly& zone = Zone(0);
    for (int i = 0; i < 3; ++i) {
        Land();
        Frames(kAway);
    }
    EXPECT_TRUE(zone.IsIntact());
    EXPECT_EQ(Signals(zone.m_OnShaken), 3);
    zone.HandleMessage(Crumbly::MSG_CRUMBLE, nullptr);
    EXPECT_FALSE(zone.IsIntact());
    // Damage 0 shakes a zone without taking from its life.
    testdata::CrumblyZoneSpec soft = Spec(1);
    soft.pressDamage = 0;
    ASSERT_NO_FATAL_FAILURE(StartZone(soft, 1));
    Land(0, 1);
    EXPECT_EQ(Zone(1).GetLife(), 3);
    EXPECT_EQ(Signals(Zone(1).m_OnShaken), 1);
}

// A report holds a pair of volumes, and the zone has to read the one that is not its own. The
// other volume's owner, kind and hit flags then play the part of the contact's object, type and
// flags.
TEST_F(ZoneTest, TheCollisionServicesReportsCountThroughTheOtherVolume) {
    ASSERT_NO_FATAL_FAILURE(StartZone(Spec()));
    CKBoundingSphere zoneVolume;
    zoneVolume.m_pOwner = &Zone(0);
    m_Volume.m_pOwner = &m_aHeroes[1];
    m_Volume.m_ui8Kind = CKContactInfo::TYPE_HERO;
    m_Volume.m_ui16HitFlags = CKContactInfo::kPress;
    CKCollisionPair pair{};
    // The zone's volume is put first, so taking the first volume blindly would make the zone its
    // own contact.
    pair.m_pFirst = &zoneVolume;
    pair.m_pSecond = &m_Volume;
    CCollisionPairQuery report;
    report.m_pPair = &pair;
    EXPECT_EQ(Zone(0).HandleMessage(Crumbly::MSG_CONTACT_PAIRS, &report), 0);
    EXPECT_EQ(Zone(0).GetLife(), 2) << "the hero's volume pressed";
    // Lets the first press be forgotten, so that the second report can fail only because of its
    // flags.
    Frames(kAway);
    m_Volume.m_ui16HitFlags = 0x110;
    // The other contact message takes the same kind of report and follows the same rules.
    Zone(0).HandleMessage(Crumbly::MSG_CONTACTS, &report);
    EXPECT_EQ(Zone(0).GetLife(), 2) << "a body that neither presses nor touches";
    zoneVolume.Release();
}

// The zone does not start the burst itself. It queues a request with the component's emitter, and
// the component plays one request a frame, so bursts asked for together do not overwrite each
// other on the one emitter.
TEST_F(ZoneTest, CrumbleDustIsQueuedOnTheComponentAndBurstsAFrameLater) {
    testdata::CrumblyZoneSpec spec = Spec();
    spec.hook.flags = Crumbly::DUST_COMPONENT << Crumbly::kCrumbleDustShift;
    spec.crumbleEmitter = 0;
    spec.pieceSpread = {0.5f, 0.25f, 0.5f};
    ASSERT_NO_FATAL_FAILURE(StartZone(spec));
    Zone(0).HandleMessage(Crumbly::MSG_CRUMBLE, nullptr);
    EXPECT_EQ(m_Cpnt.GetPendingCount(0), 1u);
    // Restoring in between is needed because a crumbled zone ignores a second crumble message. It
    // does not withdraw the burst already queued.
    Zone(0).HandleMessage(Crumbly::MSG_RESTORE, nullptr);
    Zone(0).HandleMessage(Crumbly::MSG_CRUMBLE, nullptr);
    EXPECT_EQ(m_Cpnt.GetPendingCount(0), 2u) << "bursts of one frame wait their turn";
    // Cleared so that the burst bit found after the frame must have been set during it.
    m_Dust.m_ui32Flags = 0;
    Frames(1);
    EXPECT_EQ(m_Cpnt.GetPendingCount(0), 1u) << "one burst a frame";
    EXPECT_NE(m_Dust.m_ui32Flags & CParticlesNodeFx::kBurst, 0u);
    // The match is exact although the piece spread is not zero, so the spread does not shift the
    // burst in x.
    EXPECT_EQ(m_Dust.GetModellingMatrix()->m_Pos.x, ZoneX(0)) << "at the debris origin";
    Frames(1);
    EXPECT_EQ(m_Cpnt.GetPendingCount(0), 0u);
}

// The life can be read by message and by query, and changed by command. One landing first makes
// the current life, 2, differ from the starting life, 3, so an answer giving the wrong one would
// show.
TEST_F(ZoneTest, ItsQueriesAndLifeMessageAnswerItsLife) {
    ASSERT_NO_FATAL_FAILURE(StartZone(Spec()));
    Crumbly& zone = Zone(0);
    Land();
    // The message writes two 16-bit values, the current life and then the starting life, so the
    // caller must pass room for both.
    uint16_t aui16Life[2] = {0, 0};
    EXPECT_EQ(zone.HandleMessage(Crumbly::MSG_LIFE, aui16Life), 0);
    EXPECT_EQ(aui16Life[0], 2);
    EXPECT_EQ(aui16Life[1], 3);
    CKQueryBinding life, intact, crumbled;
    life.m_ui32QueryId = Crumbly::QUERY_LIFE;
    intact.m_ui32QueryId = Crumbly::QUERY_INTACT;
    crumbled.m_ui32QueryId = Crumbly::QUERY_CRUMBLED;
    // A query has to be bound before it is read, as the evaluations below rely on what the binding
    // set up.
    for (CKQueryBinding* pBinding : {&life, &intact, &crumbled}) ASSERT_EQ(zone.BindQuery(pBinding, 0), 0);
    EXPECT_EQ(life.GetInt(&zone, 0), 2);
    EXPECT_TRUE(intact.Evaluate(&zone, 0));
    EXPECT_FALSE(crumbled.Evaluate(&zone, 0));
    // A switch command with a value crumbles the life away; 0 brings it back.
    CKHook::Command command{CKHook::kSwitchCommand, 1};
    EXPECT_EQ(zone.OnCommand(&command), 1);
    EXPECT_TRUE(crumbled.Evaluate(&zone, 0));
    command.m_i32Value = 0;
    zone.OnCommand(&command);
    EXPECT_EQ(life.GetInt(&zone, 0), 3);
}

// ---------------------------------------------------------------- the record

testdata::CrumblyZoneSpec FullSpec() {
    // Fills the record with lists of several lengths and values that mostly differ between
    // neighbours, such as far radius 4 and near radius 1, so that a dropped or swapped field
    // changes the saved bytes.
    testdata::CrumblyZoneSpec spec = CrumblyFixture::Spec();
    spec.hook.flags = 0x8a5f0038u;
    spec.hook.activation = 0;
    spec.debrisLauncher = CrumblyFixture::REF_PIECES;
    spec.crumbleParticles = spec.shakeParticles = CrumblyFixture::REF_DUST;
    spec.pieceSpread = {0.5f, 0.25f, 0.75f};
    spec.debrisOrigin = {0.0f, 1.0f, 0.5f};
    spec.navigationNode = 3;
    spec.onCrumbled.refs = {CrumblyFixture::REF_OPERAND, CrumblyFixture::REF_OPERAND};
    spec.options = 0x8ff80077u;
    spec.options2 = 0x00003c00u;
    spec.pressMask = 0x5;
    spec.touchMask = 0x3;
    spec.dustSpeed = 2.5f;
    spec.groundValues = {1.0f, 2.0f, 3.0f};
    spec.groundByte = 7;
    spec.intactColliders = {CrumblyFixture::REF_GROUND + 1, CrumblyFixture::REF_GROUND + 2};
    spec.crumbledColliders = {CrumblyFixture::REF_CRUMBLED_GROUND + 1};
    spec.crumbleEmitter = 0;
    spec.shakeEmitter = 0;
    spec.unusedBytes = {1, 2, 3, 4};
    spec.unusedFloats = {0.5f, -1.5f};
    spec.animationSpeed = 1.5f;
    spec.shrinkX = 0.5f;
    spec.shrinkZ = 0.75f;
    spec.life = 9;
    spec.touchDamage = 2;
    spec.pressDamage = 3;
    spec.farRadius = 4.0f;
    spec.farDistance = 30.0f;
    spec.nearRadius = 1.0f;
    spec.nearDistance = 5.0f;
    spec.points = {CrumblyFixture::REF_OPERAND};
    spec.velocityBase = {0.0f, 3.0f, 1.0f};
    spec.velocitySpread = {1.0f, 0.5f, 1.0f};
    spec.linked = {CrumblyFixture::REF_ZONE + 1, CrumblyFixture::REF_ZONE + 2};
    spec.unusedRef = CrumblyFixture::REF_OPERAND;
    spec.shakeUpdater = CrumblyFixture::REF_UPDATER;
    spec.launchers = {CrumblyFixture::REF_PIECES, CrumblyFixture::REF_PIECES};
    // The first number of a debris point is an index into the launchers. Two launchers are given
    // above, so both 1 and 0 are valid.
    spec.debrisPoints = {{1, testdata::kNoRef}, {0, testdata::kNoRef}};
    spec.volumes = {{CrumblyFixture::REF_VOLUME, {0.0f, 0.5f, 0.0f}}};
    return spec;
}

// Goes round twice: the record is loaded into zone 0 and saved, and those bytes are loaded into
// zone 1 and saved again. Comparing whole records also covers the fields that no other test reads.
TEST_F(ZoneTest, ItsRecordSavesAsItLoadedWithItsEventListsAndLoadsAgain) {
    // One word for each object, so that the references write back as they were read.
    m_Resolver.m_Objects.erase(REF_NOT_A_STONE);
    const testdata::MapRefWriter writer(m_Resolver);
    const std::vector<uint8_t> record = testdata::RecordData(testdata::CrumblyZoneRecord(FullSpec()));
    ASSERT_TRUE(Load(Zone(0), testdata::CrumblyZoneRecord(FullSpec())));
    EXPECT_EQ(Zone(0).m_OnCrumbled.m_ui32Count, 2u);
    const std::vector<uint8_t> saved = scenetest::SavedRecord(&Zone(0), const_cast<testdata::MapRefWriter*>(&writer));
    EXPECT_EQ(saved, record) << "what it saves is what it read";
    ASSERT_TRUE(scenetest::LoadRecord(&Zone(1), saved, &m_Resolver)) << LastRecordError();
    EXPECT_EQ(scenetest::SavedRecord(&Zone(1), const_cast<testdata::MapRefWriter*>(&writer)), record);
    EXPECT_EQ(Zone(1).m_DebrisPoints.Count(), 2u);
    EXPECT_EQ(Zone(1).m_LinkedZones.Count(), 2u);

    // The animated zone adds a list reference and a speed to the plain record. Here the list is
    // absent, which must also write back as it was read.
    const testdata::Record animated = testdata::AnimatedCrumblyZoneRecord(FullSpec(), testdata::kNoRef, 0.25f);
    ASSERT_TRUE(Load(m_Animated, animated));
    EXPECT_EQ(scenetest::SavedRecord(&m_Animated, const_cast<testdata::MapRefWriter*>(&writer)),
              testdata::RecordData(animated));
    EXPECT_EQ(scenetest::SavedRecord(&m_Cpnt, const_cast<testdata::MapRefWriter*>(&writer)),
              testdata::RecordData(testdata::CrumblyCpntRecord({REF_DUST})));
}

// A refused load must leave the zone untouched, so everything has to be checked before the first
// field is replaced. The zone holds a good record for zone 0, and the bad ones are built for zone
// 2, so any part taken over would show as another node or model.
TEST_F(ZoneTest, BadRecordsAreRefusedWithTheZoneAsItWas) {
    ASSERT_TRUE(Load(Zone(0), testdata::CrumblyZoneRecord(Spec())));
    struct Case {
        const char* what;
        void (*change)(testdata::CrumblyZoneSpec&);
    };
    // The rows cover counts larger than the data that follows, references to objects of the wrong
    // class, and numbers out of range. The counts are written apart from the lists, so a record
    // can claim more entries than it holds.
    const Case cases[] = {
        {"intact colliders past the record", [](testdata::CrumblyZoneSpec& s) { s.intactColliderCount = 100000; }},
        {"crumbled colliders past the record", [](testdata::CrumblyZoneSpec& s) { s.crumbledColliderCount = 0xFFFFFFFFu; }},
        {"point objects past the record", [](testdata::CrumblyZoneSpec& s) { s.pointCount = 50000; }},
        {"linked zones past the record", [](testdata::CrumblyZoneSpec& s) { s.linkedCount = 200; }},
        {"launchers past the record", [](testdata::CrumblyZoneSpec& s) { s.launcherCount = 70000; }},
        {"debris points past the record", [](testdata::CrumblyZoneSpec& s) { s.debrisPointCount = 9000; }},
        {"volumes past the record", [](testdata::CrumblyZoneSpec& s) { s.volumeCount = 3000; }},
        {"a debris point past the launchers",
         [](testdata::CrumblyZoneSpec& s) {
             // With a single launcher the only valid index is 0, so 1 is the smallest one that
             // must fail.
             s.launchers = {REF_PIECES};
             s.debrisPoints = {{1, testdata::kNoRef}};
         }},
        {"an event list past the record", [](testdata::CrumblyZoneSpec& s) { s.onShaken.count = 1000000; }},
        {"a linked zone that is a ground", [](testdata::CrumblyZoneSpec& s) { s.linked = {REF_GROUND}; }},
        {"a piece launcher that is a node", [](testdata::CrumblyZoneSpec& s) { s.launchers = {REF_MODEL}; }},
        {"a shake updater that is a quake", [](testdata::CrumblyZoneSpec& s) { s.shakeUpdater = REF_QUAKE; }},
        {"a duration that is not a number", [](testdata::CrumblyZoneSpec& s) { s.shakeDuration = NAN; }},
        {"a negative far radius", [](testdata::CrumblyZoneSpec& s) { s.farRadius = -1.0f; }},
        {"a shrink above 1", [](testdata::CrumblyZoneSpec& s) { s.shrinkX = 1.5f; }},
        {"a life of 0", [](testdata::CrumblyZoneSpec& s) { s.life = 0; }},
    };
    for (const Case& c : cases) {
        testdata::CrumblyZoneSpec spec = Spec(2);
        c.change(spec);
        // Cleared before each load, or the message left by the previous case would satisfy the
        // check on the text.
        ClearLastRecordError();
        EXPECT_FALSE(Load(Zone(0), testdata::CrumblyZoneRecord(spec))) << c.what;
        EXPECT_NE(std::string(LastRecordError()).find("crumbly zone"), std::string::npos) << c.what;
        EXPECT_EQ(Zone(0).GetNode(), &m_aZoneNodes[0]) << c.what << ": the hook as it was";
        EXPECT_EQ(Zone(0).m_pIntactModel, &m_aModels[0]) << c.what;
    }
    // A cut record.
    std::vector<uint8_t> cut = testdata::RecordData(testdata::CrumblyZoneRecord(Spec(2)));
    // The counts and values are all good here. Only the end is missing, so the loader has to
    // notice it while reading.
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(scenetest::LoadRecord(&Zone(0), cut, &m_Resolver));
    EXPECT_EQ(Zone(0).GetNode(), &m_aZoneNodes[0]);

    CKCrumblyZoneCpnt cpnt;
    // One emitter is really in the record, so 2 is the smallest count that is too large, and -1
    // must not pass as a small number in a signed comparison.
    for (int32_t i32Count : {-1, 2, 1000000}) {
        ClearLastRecordError();
        EXPECT_FALSE(Load(cpnt, testdata::CrumblyCpntRecord({REF_DUST}, i32Count))) << i32Count;
        EXPECT_NE(std::string(LastRecordError()).find("crumbly zone component"), std::string::npos);
    }
    EXPECT_FALSE(Load(cpnt, testdata::CrumblyCpntRecord({REF_MODEL}))) << "an emitter that is no particle node";
    // The component is a fresh one, so a count of 0 shows that none of the refused loads left an
    // emitter behind.
    EXPECT_EQ(cpnt.GetEmitterCount(), 0);
    cpnt.Release();
}

}  // namespace
}  // namespace crumblytest

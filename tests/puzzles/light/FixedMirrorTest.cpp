// The fixed mirror: the largest incidence angle, two lights and a third, the second light
// taking over the first ray, the aim target, its own rays, and the glow curve.
#include <cmath>
#include <string>

#include "LightFixture.h"
#include "graphics/render/CGeometry.h"

using namespace lighttest;

namespace {

// Most tests here hand light to the mirror directly: Incoming builds a ray that is switched off,
// sets the end of its light by hand, and Contact delivers an arrival, a forced acceptance or a
// departure. With no delay the mirror answers and switches its own rays within that call, so a
// frame is needed only where a ray has to be placed or an accepted light measured again. Other
// tests build a second mirror and let a shining ray find it. A contact answers 0 when taken, 1
// when refused, and kBothRaysBusy when two lights are already held.
class FixedMirrorTest : public LightFixture {
protected:
    // A mirror at (5, 1, 0) turning light along +x toward +z, with no delay; rays come to
    // it from the west.
    void SetUp() override {
        // The base comes first: the component and the mirror are built on what it sets up.
        LightFixture::SetUp();
        LoadComponent();
        m_Mirror = FixedMirror({5, 1, 0}, {1, 0, 0}, {0, 0, 1}, 0.0f, 50.0f);
    }
    // A ray (not shining) whose light ends on the mirror's hot spot, coming from the angle
    // (degrees, about the vertical) off the x axis.
    CKHkLightRay* Incoming(float a_fDegrees) {
        const float r = a_fDegrees * 0.01745329f;
        const CVector3 along{std::cos(r), 0, std::sin(r)};
        // The ray starts 4 units back along its own direction, so its line passes through the
        // mirror at any angle. At 0 degrees it starts at (1, 1, 0).
        CKHkLightRay* pRay = Ray({5 - 4 * along.x, 1, -4 * along.z}, along);
        pRay->SetOn(false);
        SyncScene();
        // Set by hand because the ray is off. An arriving light is accepted only if this point
        // lies near enough to the hot spot.
        pRay->m_vLightEnd = m_Mirror.m_pMirror->HotSpotPosition();
        return pRay;
    }
    int Contact(CKHkLightRay* a_pRay, uint8_t a_ui8Kind) {
        return CKHkLightBase::SendContact(m_Mirror.m_pMirror, a_ui8Kind, a_pRay);
    }
    float Incidence(CKHkLightRay* a_pRay) {
        CVector3 origin{}, up{};
        // The second vector returned is the direction of the beam, which is what the mirror
        // measures against its normal.
        a_pRay->BeamOrigin(&origin, &up);
        return m_Mirror.m_pMirror->GetIncidenceAngle(up);
    }
    Mirror m_Mirror{};
};

}  // namespace

TEST_F(FixedMirrorTest, LightAtExactlyTheLargestIncidenceIsRefusedAndJustBelowItIsTaken) {
    CKHkFixedMirror* pMirror = m_Mirror.m_pMirror;
    CKHkLightRay* pRay = Incoming(20.0f);
    const float fAngle = Incidence(pRay);
    // The normal lies halfway between -x and +z, so light along +x meets it at 45 degrees, and
    // turning the light toward +z adds to that.
    ASSERT_NEAR(fAngle, 45.0f + 20.0f, 1e-3f);
    // The limit is set from the measured angle, not from 65, so rounding cannot blur the border.
    // An angle equal to the limit is refused; raising the limit by the smallest float step lets
    // the same light in, and forcing it makes no difference.
    const struct {
        float limit;
        uint8_t kind;
        int answer;
    } cases[] = {{fAngle, CKLightContact::ARRIVED, 1},
                 {fAngle, CKLightContact::FORCED, 1},
                 {std::nextafter(fAngle, 90.0f), CKLightContact::ARRIVED, 0},
                 {std::nextafter(fAngle, 90.0f), CKLightContact::FORCED, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + " kind " + std::to_string(c.kind));
        pMirror->m_fMaxIncidence = c.limit;
        EXPECT_EQ(Contact(pRay, c.kind), c.answer);
        EXPECT_EQ(pMirror->IsActivated(), c.answer == 0);
        EXPECT_EQ(m_Mirror.m_apRays[0]->IsEmitting(), c.answer == 0);
        if (c.answer == 0) {
            // Takes the light away again, so that the next case starts with a dark mirror and a
            // free first ray.
            EXPECT_EQ(Contact(pRay, CKLightContact::LEFT), 0);
        }
        EXPECT_FALSE(pMirror->IsActivated());
    }
}

TEST_F(FixedMirrorTest, ArrivingLightMustEndWithinTheCaptureRadius) {
    CKHkLightRay* pRay = Incoming(0.0f);
    // One percent beyond the radius, straight up, so the angle of incidence stays the same and
    // only the distance can cause the refusal.
    pRay->m_vLightEnd.y += m_Mirror.m_pMirror->m_fCaptureRadius * 1.01f;
    EXPECT_EQ(Contact(pRay, CKLightContact::ARRIVED), 1);
    // The forced acceptance skips that test.
    EXPECT_EQ(Contact(pRay, CKLightContact::FORCED), 0);
    EXPECT_TRUE(m_Mirror.m_pMirror->IsActivated());
}

TEST_F(FixedMirrorTest, AThirdLightIsAnsweredBusyAndTheSecondTakesOverWhenTheFirstLeaves) {
    CKHkFixedMirror* pMirror = m_Mirror.m_pMirror;
    // Negative angles turn the light toward the normal: the three arrive at 45, 35 and 25 degrees
    // of incidence.
    CKHkLightRay* apIn[3] = {Incoming(0.0f), Incoming(-10.0f), Incoming(-20.0f)};
    EXPECT_EQ(Contact(apIn[0], CKLightContact::ARRIVED), 0);
    EXPECT_EQ(Contact(apIn[1], CKLightContact::ARRIVED), 0);
    EXPECT_TRUE(m_Mirror.m_apRays[0]->IsEmitting());
    EXPECT_TRUE(m_Mirror.m_apRays[1]->IsEmitting());
    // Each accepted light fires the list, so two lights give two.
    EXPECT_EQ(Fired(pMirror->m_OnActivated), 2);

    // The third light is turned away without being remembered: both slots and the fired count stay
    // as they were.
    EXPECT_EQ(Contact(apIn[2], CKLightContact::ARRIVED), CKHkLightBase::kBothRaysBusy);
    EXPECT_EQ(pMirror->m_pPrimaryIn, apIn[0]);
    EXPECT_EQ(pMirror->m_pSecondaryIn, apIn[1]);
    EXPECT_EQ(Fired(pMirror->m_OnActivated), 2);

    // The first light leaves: the second ray goes off and the first keeps shining, fed by the second light.
    EXPECT_EQ(Contact(apIn[0], CKLightContact::LEFT), 0);
    EXPECT_TRUE(m_Mirror.m_apRays[0]->IsEmitting());
    EXPECT_FALSE(m_Mirror.m_apRays[1]->IsEmitting());
    // The remaining light moves up into the first slot, which leaves the second slot free for
    // another one.
    EXPECT_EQ(pMirror->m_pPrimaryIn, apIn[1]);
    EXPECT_EQ(pMirror->m_pSecondaryIn, nullptr);
    EXPECT_TRUE(pMirror->IsActivated());
    // The mirror was lit throughout the change, so nothing may be told that it went dark.
    EXPECT_EQ(Fired(pMirror->m_OnDeactivated), 0);

    // The first ray now follows the second light's reflection: coming 10 degrees off x toward -z,
    // it leaves 10 degrees off z toward -x.
    Frame();
    CVector3 origin{}, up{};
    ASSERT_TRUE(m_Mirror.m_apRays[0]->BeamOrigin(&origin, &up));
    // This mirror swaps the x and z parts of a direction. The light comes along (cos 10, 0, -sin
    // 10) and so leaves along (-sin 10, 0, cos 10), about (-0.174, 0, 0.985).
    EXPECT_NEAR(up.x, std::sin(-10.0f * 0.01745329f), 1e-4f);
    EXPECT_NEAR(up.z, std::cos(10.0f * 0.01745329f), 1e-4f);
}

TEST_F(FixedMirrorTest, AnAcceptedLightTurnedPastTheLimitIsDroppedButJustShortOfItKept) {
    CKHkFixedMirror* pMirror = m_Mirror.m_pMirror;
    CKHkLightRay* pRay = Incoming(0.0f);
    ASSERT_EQ(Contact(pRay, CKLightContact::ARRIVED), 0);
    // With a limit of 50, 4 degrees make 49 and are kept, 6 degrees make 51 and are dropped. The
    // kept turn has to come first, since no contact is sent again after the drop.
    const struct {
        float degrees;  // off the x axis: the incidence is 45 more
        bool kept;
    } turns[] = {{4.0f, true}, {6.0f, false}};
    pMirror->m_fMaxIncidence = 50.0f;
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.degrees);
        const float r = turn.degrees * 0.01745329f;
        // The ray is turned about its own place without a new contact, so the mirror itself has to
        // measure the accepted light again in its frame.
        Orient(pRay->GetNode(), pRay->GetNode()->GetModellingMatrix()->m_Pos, {std::cos(r), 0, std::sin(r)},
               CVector3::ZAxis);
        Frame();
        EXPECT_EQ(pMirror->IsActivated(), turn.kept);
        EXPECT_EQ(pMirror->m_pPrimaryIn, turn.kept ? pRay : nullptr);
        EXPECT_EQ(m_Mirror.m_apRays[0]->IsEmitting(), turn.kept);
    }
    EXPECT_EQ(Fired(pMirror->m_OnDeactivated), 1);
}

TEST_F(FixedMirrorTest, AnAimedMirrorPointsAtItsTargetButStillRefusesSteepLight) {
    CKHkLightReceptacle* pGoal = Receptacle({8, 1, 4}, 0, 0.5f);
    testdata::FixedMirrorSpec spec;
    spec.aimTarget = Name(pGoal);
    // Ten units away from the fixture's mirror in z, so the beams of this test do not meet that
    // one.
    Mirror aimed = FixedMirror({5, 1, -10}, {1, 0, 0}, {0, 0, 1}, 0.0f, 50.0f, &spec);
    ASSERT_EQ(aimed.m_pMirror->m_pAimTarget, pGoal);
    // This light runs 60 degrees off the x axis, 105 degrees from the mirror's normal. Having a
    // target fixes where the light goes, not which light is accepted.
    CKHkLightRay* pSteep = Ray({5 - 4 * 0.5f, 1, -10 - 4 * 0.866f}, {0.5f, 0, 0.866f});
    pSteep->SetOn(false);
    SyncScene();
    pSteep->m_vLightEnd = aimed.m_pMirror->HotSpotPosition();
    EXPECT_EQ(CKHkLightBase::SendContact(aimed.m_pMirror, CKLightContact::ARRIVED, pSteep), 1);

    CKHkLightRay* pRay = Ray({0, 1, -10}, {1, 0, 0});
    RunFor(0.25f);
    ASSERT_TRUE(aimed.m_pMirror->IsActivated());
    CVector3 origin{}, up{};
    ASSERT_TRUE(aimed.m_apRays[0]->BeamOrigin(&origin, &up));
    // From the mirror to the target is (3, 0, 14), of length sqrt(205), so the beam points along
    // about (0.210, 0, 0.978). A plain reflection of light along +x would leave along +z.
    EXPECT_NEAR(up.x, 3.0f / std::sqrt(9.0f + 196.0f), 1e-4f);
    EXPECT_NEAR(up.z, 14.0f / std::sqrt(9.0f + 196.0f), 1e-4f);
    EXPECT_EQ(aimed.m_apRays[0]->m_pLitTarget, pGoal);
    EXPECT_EQ(pRay->m_pLitTarget, aimed.m_pMirror);
}

TEST_F(FixedMirrorTest, AMirrorsOwnRayNeverLightsItsMirror) {
    CKHkFixedMirror* pMirror = m_Mirror.m_pMirror;
    CKHkLightRay* pOwn = m_Mirror.m_apRays[0];
    // Turned on by hand and pointing straight through the mirror's own hot spot.
    pOwn->HandleMessage(CKHkLightBase::MSG_LIGHT_ON, nullptr);
    Orient(pOwn->GetNode(), {0, 0, -2}, {0, 0, 1}, CVector3::XAxis);
    RunFor(0.5f);
    EXPECT_EQ(pOwn->m_pLitTarget, nullptr);
    // The mirror must not even become a candidate: its own ray has to be passed over in the
    // search, not merely refused on contact.
    EXPECT_EQ(pOwn->m_pCandidate, nullptr);
    EXPECT_EQ(pMirror->m_bLightArriving, 0);
}

TEST(LightCurve, TheLastKeyAtOrBelowGivesTheValueInterpolatedTowardTheNext) {
    CKLightCurve::SKey keys[] = {{0.0f, 0.2f}, {0.5f, 0.6f}, {1.0f, 1.0f}};
    CKLightCurve curve;
    curve.m_pKeys = keys;
    curve.m_ui32Count = 3;
    const struct {
        // At 0.25 the value is 0.2 + 0.5 * (0.6 - 0.2) = 0.4. Past the last key its value holds.
        // Before the first key there is none at or below, and the result is 1, not the first key's
        // 0.2.
        float at, value;
    } cases[] = {{-0.1f, 1.0f}, {0.0f, 0.2f}, {0.25f, 0.4f}, {0.5f, 0.6f}, {0.75f, 0.8f}, {1.0f, 1.0f}, {3.0f, 1.0f}};
    for (const auto& c : cases) EXPECT_NEAR(curve.Evaluate(c.at), c.value, 1e-6f) << c.at;
    // The key pointer is still set here, so it is the count that makes a curve empty.
    curve.m_ui32Count = 0;
    EXPECT_EQ(curve.Evaluate(0.5f), 1.0f) << "an empty curve gives full opacity";
    // The keys belong to this function's array, so the curve lets go of them before it is
    // destroyed.
    curve.m_pKeys = nullptr;
}

TEST_F(FixedMirrorTest, BadMirrorRecordsAreRefused) {
    const struct {
        const char* what;
        void (*shape)(testdata::FixedMirrorSpec*);
        const char* message;
    } cases[] = {
        {"a right angle", [](testdata::FixedMirrorSpec* s) { s->maxIncidence = 90.0f; }, "incidence"},
        {"a curve longer than the record", [](testdata::FixedMirrorSpec* s) { s->curveCount = 1000000; }, "glow curve"},
        {"a key not a number", [](testdata::FixedMirrorSpec* s) { s->glowCurve = {{0.0f, std::nanf("")}}; },
         "glow curve"},
        {"no first ray", [](testdata::FixedMirrorSpec* s) { s->primaryRay = testdata::kNoRef; }, "no first ray"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testdata::FixedMirrorSpec spec;
        spec.base = Base(Node({0, 0, 0}), CKHkLightBase::kTarget);
        // Borrows an existing ray so that the record is valid until the case bends it.
        spec.primaryRay = Name(m_Mirror.m_apRays[0]);
        c.shape(&spec);
        CKHkFixedMirror* pMirror = NewHook<CKHkFixedMirror>();
        EXPECT_FALSE(Load(*pMirror, testdata::FixedMirrorRecord(spec)));
        EXPECT_NE(std::string(LastRecordError()).find(c.message), std::string::npos) << LastRecordError();
        // A refused record must leave nothing behind: neither keys from a curve read halfway nor a
        // node.
        EXPECT_EQ(pMirror->m_GlowCurve.m_pKeys, nullptr);
        EXPECT_EQ(pMirror->GetNode(), nullptr);
    }
    // An empty curve is fine.
    testdata::FixedMirrorSpec spec;
    spec.base = Base(Node({0, 0, 0}), CKHkLightBase::kTarget);
    spec.primaryRay = Name(m_Mirror.m_apRays[0]);
    EXPECT_TRUE(Load(*NewHook<CKHkFixedMirror>(), testdata::FixedMirrorRecord(spec)));
}

TEST_F(FixedMirrorTest, TheGlowFadesInAlongItsCurveWhileTheLightArrives) {
    // Shown at opacity 0 when the light arrives; the fade starts with the mirror's next frame.
    const struct {
        std::vector<std::pair<float, float>> curve;
        // Full opacity shows as 254 and half as 127. Without a curve the glow goes to full as soon
        // as the fade starts, but both cases begin at 0.
        int at0, atHalf, atFull;
    } cases[] = {{{{0.0f, 0.0f}, {1.0f, 1.0f}}, 0, 127, 254}, {{}, 0, 254, 254}};
    float fRow = 10.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curve.size());
        CNode* pGlow = Node({0, 0, 0});
        CGeometry* pGeometry = Make<CGeometry>();
        pGeometry->m_pAtomic = KitAtomicCreate();
        pGlow->m_pFirstRenderable = pGeometry;
        testdata::FixedMirrorSpec spec;
        spec.glow = Name(pGlow);
        spec.glowCurve = c.curve;
        Mirror mirror = FixedMirror({5, 1, fRow}, {1, 0, 0}, {0, 0, 1}, 1.0f, 50.0f, &spec);
        Ray({0, 1, fRow}, {1, 0, 0});
        // The next pass gets its own row, so its ray cannot reach this pass's mirror.
        fRow += 10.0f;
        EXPECT_FALSE(Shown(pGlow));
        Frame();
        // The light is still arriving and the 1 s delay has just begun, so the glow shows before
        // the mirror is activated.
        ASSERT_EQ(mirror.m_pMirror->m_bLightArriving, 1);
        EXPECT_TRUE(Shown(pGlow));
        EXPECT_EQ(pGeometry->m_Colour.a, c.at0);
        RunFor(0.5f);
        EXPECT_EQ(pGeometry->m_Colour.a, c.atHalf);
        // One step beyond the full second, so the delay has run out and the last value of the
        // curve is reached.
        RunFor(0.5f + kStep);
        ASSERT_TRUE(mirror.m_pMirror->IsActivated());
        EXPECT_EQ(pGeometry->m_Colour.a, c.atFull);
        // Takes the geometry off the node again before the next pass and the end of the test.
        pGlow->m_pFirstRenderable = nullptr;
    }
}

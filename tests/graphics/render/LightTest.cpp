// Lights seen from outside: what the load records build (and refuse), how a light set
// weighs and blends the scene lights that reach it across a frame, and what the light
// manager puts into the device lights for a renderable.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "graphics/render/CLightComponent.h"
#include "graphics/render/CLightManager.h"
#include "graphics/render/CLightSet.h"
#include "graphics/scene/nodes/CSGLight.h"
#include "platform/kit/KitDevice.h"
#include "platform/kit/KitRenderState.h"
#include "graphics/SceneFixture.h"
#include "writers/graphics/GraphicsRecords.h"

using namespace scenetest;
using testdata::LightBox;

namespace {

using LightRgba = std::array<uint8_t, 4>;

// A record is a callable that writes its own fields, so running it into a fresh writer yields
// exactly the bytes that LoadRecord is given.
std::vector<uint8_t> RecordBytes(const testdata::Record& a_Record) {
    testdata::ByteWriter out;
    a_Record(out);
    return out.bytes;
}

// The minimum corner comes first, then the maximum. Equal minimum and maximum on an axis are
// allowed and make the flat and point boxes that the overlap tests need.
LightBox Bounds(float a_fMinX, float a_fMinY, float a_fMinZ, float a_fMaxX, float a_fMaxY, float a_fMaxZ) {
    LightBox box;
    box.min = {a_fMinX, a_fMinY, a_fMinZ};
    box.max = {a_fMaxX, a_fMaxY, a_fMaxZ};
    return box;
}

// Record specs hold a box as indexable corners while the engine uses CVector3 members. Converting
// here lets a test hand the same box to OverlapWeight or write it straight into m_LocalBox.
CAxisAlignedBox AsBox(const LightBox& a_Box) {
    CAxisAlignedBox box;
    box.m_Max = CVector3{a_Box.max[0], a_Box.max[1], a_Box.max[2]};
    box.m_Min = CVector3{a_Box.min[0], a_Box.min[1], a_Box.min[2]};
    return box;
}

// Channels are compared exactly, so an expected value has to include the truncation to whole
// bytes, such as 127 for 127.5. The checks are not fatal, so one wrong colour reports all of its
// channels at once.
void ExpectLightColour(const CColor& a_Colour, LightRgba a_Expected, const std::string& a_Why) {
    EXPECT_EQ(a_Colour.r, a_Expected[0]) << a_Why;
    EXPECT_EQ(a_Colour.g, a_Expected[1]) << a_Why;
    EXPECT_EQ(a_Colour.b, a_Expected[2]) << a_Why;
    EXPECT_EQ(a_Colour.a, a_Expected[3]) << a_Why;
}

// Fixture that builds components, sets and lights from written records and then runs whole frames
// over them. Objects refer to each other by index in the resolver's table, so whatever a record
// names must be added before that record is loaded.
class LightTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        m_pManager = Make<CLightManager>();
        m_pManager->Init();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // manager other than the one whose set list it fills.
        ASSERT_EQ(CLightManager::GetInstance(), m_pManager);
        // The last error text is kept outside the fixture, so it is emptied here lest a message
        // from an earlier test be read as this one's.
        ClearLastRecordError();
    }

    // Loads a_pObject from a record through the resolver's table; answers whether it held.
    bool Load(CKObject* a_pObject, const testdata::Record& a_Record, int a_iKind = 0) {
        return LoadRecord(a_pObject, RecordBytes(a_Record), &m_Resolver, a_iKind);
    }
    // The returned index is what a record stores as a reference. Entries are appended and not
    // removed, so earlier indices stay valid; adding the same object twice gives it two indices.
    int32_t Add(CKObject* a_pObject) {
        m_Resolver.m_Objects.push_back(a_pObject);
        return static_cast<int32_t>(m_Resolver.m_Objects.size() - 1);
    }
    // The default flags hold 0x10, the bit that lets a component contribute its colour; passing 0
    // clears it. The load check is not fatal, so the component is returned even after a failed
    // load.
    CLightComponent* Component(LightRgba a_Colour, std::array<float, 3> a_Direction = {0, 0, 1}, uint32_t a_ui32Flags = 0x10) {
        testdata::LightComponentSpec spec;
        spec.colour = a_Colour;
        spec.direction = a_Direction;
        spec.flags = a_ui32Flags;
        CLightComponent* p = Make<CLightComponent>();
        EXPECT_TRUE(Load(p, testdata::LightComponentRecord(spec)));
        return p;
    }
    // A set of five fresh components, registered with the manager.
    CLightSet* Set(uint32_t a_ui32Mode, LightBox a_Box) {
        testdata::LightSetSpec spec;
        spec.flags = a_ui32Mode;
        spec.box = a_Box;
        // Each of the set's slots gets a component of its own, so the blended result of one slot
        // cannot overwrite another's. They start as opaque black, the colour a slot shows when no
        // light reaches it.
        for (int32_t& r : spec.components) r = Add(Component({0, 0, 0, 255}));
        CLightSet* p = Make<CLightSet>();
        EXPECT_TRUE(Load(p, testdata::LightSetRecord(spec)));
        m_pManager->m_LightSets.Append(p);
        return p;
    }
    // A bank-0 light at the origin with one component per colour, reaching a_pSet.
    CSGLight* Light(CLightSet* a_pSet, uint32_t a_ui32Row, LightBox a_Box, std::vector<CLightComponent*> a_Components,
                    uint32_t a_ui32Bank = 0) {
        testdata::SceneLightSpec spec;
        spec.bank = a_ui32Bank;
        spec.row = a_ui32Row;
        spec.box = a_Box;
        // The order of a_Components is the order within the bank: for bank 0 the first one feeds
        // slot 0 of the set, for bank 1 it feeds slot 3.
        for (CLightComponent* pComponent : a_Components) spec.components.push_back(Add(pComponent));
        spec.sets = {Add(a_pSet)};
        CSGLight* p = Make<CSGLight>();
        EXPECT_TRUE(Load(p, testdata::SceneLightRecord(spec)));
        // AfterLoad ties the components to the light's frame, and UpdateTransform then brings the
        // node up to date, so the light is ready before its first Update.
        p->AfterLoad(0);
        p->UpdateTransform(true);
        // Frame walks this list, so a light left out of it is never updated there. Tests that run
        // several cases clear it between them.
        m_Lights.push_back(p);
        return p;
    }
    // One frame as the renderer runs it: sets emptied, lights collected, sets blended.
    void Frame(float a_fDelta = 0.0f) {
        NextFrame();
        m_Timer.Set(0.0f, a_fDelta);
        m_pManager->PreUpdate(&m_Timer);
        // The lights have to run between the two manager calls: one updated before PreUpdate would
        // be emptied out again, and one updated after Update would miss this frame's blend.
        for (CSGLight* p : m_Lights) p->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0.0f);
        m_pManager->Update(m_Lists.Get(), &m_Timer, nullptr, 0, 0.0f);
    }
    // The three floats are copied into a vector so that a test can compare the whole ambient
    // colour with one EXPECT_EQ.
    static std::vector<float> DeviceAmbient() {
        float af[3];
        KitDeviceGetAmbient(af);
        return {af[0], af[1], af[2]};
    }

    CLightManager* m_pManager = nullptr;
    // Table behind the references in the records; a stored index picks the object at that
    // position.
    TableResolver m_Resolver;
    std::vector<CSGLight*> m_Lights;
};

// The box has side 2 and volume 8, so a light that reaches in by 1 on one axis covers exactly half
// of it, and by 1 on all three axes one eighth.
const LightBox kUnitBox = Bounds(0, 0, 0, 2, 2, 2);

}  // namespace

// The weight is the product of the covered shares on the three axes, measured against the set's
// box and not the light's. An axis on which the set has no extent counts as wholly covered when it
// lies within the light.
TEST_F(LightTest, OverlapWeightIsTheShareOfTheSetsBoxTheLightCovers) {
    struct Case {
        const char* name;
        LightBox set, light;
        float weight;
    };
    // The light inside the set spans 0.5 to 1.5 of 0 to 2 on each axis, so 0.5 x 0.5 x 0.5 gives
    // 0.125. The flat set has no y extent, so its half on x stays 0.5.
    const Case cases[] = {
        {"covers all", kUnitBox, Bounds(-1, -1, -1, 3, 3, 3), 1.0f},
        {"half on x", kUnitBox, Bounds(1, -1, -1, 3, 3, 3), 0.5f},
        {"half on x and on y", kUnitBox, Bounds(-1, 1, -1, 1, 3, 3), 0.25f},
        {"inside the set", kUnitBox, Bounds(0.5f, 0.5f, 0.5f, 1.5f, 1.5f, 1.5f), 0.125f},
        {"flat set, half on x", Bounds(0, 1, 0, 2, 1, 2), Bounds(1, 0, -1, 3, 2, 3), 0.5f},
        {"flat set inside", Bounds(0, 1, 0, 2, 1, 2), Bounds(-1, 0, -1, 3, 2, 3), 1.0f},
        {"point set", Bounds(1, 1, 1, 1, 1, 1), Bounds(0, 0, 0, 3, 3, 3), 1.0f},
    };
    for (const Case& c : cases) {
        CLightSet* pSet = Set(1, c.set);
        // The set is asked directly, with no scene light and no full frame, so that only the
        // overlap arithmetic is tested.
        pSet->PrepareFrame();
        const CAxisAlignedBox light = AsBox(c.light);
        const float fWeight = pSet->OverlapWeight(&light);
        // Dividing by the zero extent of a flat axis would give infinity or NaN, so finiteness is
        // checked by itself and a failure names its cause.
        EXPECT_TRUE(std::isfinite(fWeight)) << c.name;
        EXPECT_FLOAT_EQ(fWeight, c.weight) << c.name;
    }
}

// A set with flags 0 has no bounds: lights reach it at full weight wherever their boxes are. At
// full weight the highest row that holds a light hides those below it completely.
TEST_F(LightTest, GlobalSetShowsOnlyItsHighestRow) {
    CLightSet* pSet = Set(0, kUnitBox);
    // Both light boxes lie far outside the set's box of 0 to 2, so a set that tested its bounds
    // here would stay black.
    Light(pSet, 0, Bounds(50, 50, 50, 51, 51, 51), {Component({200, 0, 0, 255})});
    Light(pSet, 2, Bounds(50, 50, 50, 51, 51, 51), {Component({0, 0, 90, 255})});
    Frame();
    ExpectLightColour(pSet->m_apComponents[0]->m_Colour, {0, 0, 90, 255}, "row 2 hides row 0");
    // Ten rows are reported although just rows 0 and 2 hold a light, so the count does not follow
    // the highest row in use.
    EXPECT_EQ(pSet->RowCount(), 10u);
}

// Rows are laid over each other from the lowest up, and a row's weight decides how much of the
// result below still shows through.
TEST_F(LightTest, HalfCoveringRowShowsHalfOverTheRowsBelow) {
    CLightSet* pSet = Set(1, kUnitBox);
    Light(pSet, 0, Bounds(-1, -1, -1, 3, 3, 3), {Component({200, 0, 0, 255})});
    // On x the light covers 1 to 2 of the set's 0 to 2, and on y and z the whole extent, so its
    // row has a weight of 0.5.
    Light(pSet, 1, Bounds(1, -1, -1, 3, 3, 3), {Component({0, 0, 200, 255})});
    Frame();
    // 200 red x 0.5, then 0.5 x 200 blue; alpha 255 x 0.5 truncated, plus 127.
    ExpectLightColour(pSet->m_apComponents[0]->m_Colour, {100, 0, 100, 254}, "half over half");
}

// Within one row the lights are averaged by weight instead of hiding each other. Full intensity
// gives 255 x 1 / 1.5 = 170 red and 255 x 0.5 / 1.5 = 85 blue. The dim light gives 255 x 0.4 = 102
// green, then 102 x 0.5 / 1.5 = 34. The alpha stays 255 in both cases, so a light's own alpha is
// not averaged into it.
TEST_F(LightTest, LightsOfOneRowAverageByWeightAndIntensity) {
    struct Case {
        const char* name;
        LightRgba first, second;
        LightRgba expected;
    };
    // Weights 1.0 and 0.5: colours 2 to 1; an alpha of 102 scales a light's colour by 0.4.
    const Case cases[] = {
        {"full intensity", {255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}},
        {"dim second", {0, 0, 0, 255}, {0, 255, 0, 102}, {0, 34, 0, 255}},
    };
    for (const Case& c : cases) {
        CLightSet* pSet = Set(1, kUnitBox);
        // The lights of the case before are dropped from the walk, so this frame updates just the
        // two made below.
        m_Lights.clear();
        Light(pSet, 3, Bounds(-1, -1, -1, 3, 3, 3), {Component(c.first)});
        Light(pSet, 3, Bounds(1, -1, -1, 3, 3, 3), {Component(c.second)});
        Frame();
        ExpectLightColour(pSet->m_apComponents[0]->m_Colour, c.expected, c.name);
    }
}

// Clearing the colour bit takes away a component's colour but not its weight or its direction. Two
// lights of weight 1 share slot 0 here, so the red comes out as 255 / 2, truncated to 127.
TEST_F(LightTest, ComponentWithoutColourBitStillSteersAndWeighs) {
    CLightSet* pSet = Set(0, kUnitBox);
    Light(pSet, 0, kUnitBox, {Component({255, 0, 0, 255}), Component({0, 0, 0, 255}, {1, 0, 0})});
    Light(pSet, 0, kUnitBox, {Component({0, 255, 0, 255}, {0, 0, 1}, 0), Component({0, 0, 0, 255}, {0, 0, 1}, 0)});
    Frame();
    ExpectLightColour(pSet->m_apComponents[0]->m_Colour, {127, 0, 0, 255}, "green adds weight, no colour");
    // Slot 1 is steered along x by one light and along z by the other. Their sum (1, 0, 1) is
    // normalised, which leaves the square root of one half on both axes.
    const CVector3& d = pSet->m_apComponents[1]->m_Direction;
    EXPECT_NEAR(d.x, std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(d.y, 0.0f, 1e-3f);
    EXPECT_NEAR(d.z, std::sqrt(0.5f), 1e-3f);
}

// The two banks split the five slots of a set: bank 0 starts at slot 0 and bank 1 at slot 3. A
// slot that no light feeds ends the frame black and pointing up, so its direction is still a unit
// vector.
TEST_F(LightTest, BanksFeedTheirOwnComponentsAndUnlitDirectionsPointUp) {
    CLightSet* pSet = Set(0, kUnitBox);
    Light(pSet, 0, kUnitBox, {Component({10, 20, 30, 255})}, 0);
    // The direction has length 2 on purpose: a result of -1 on y shows that the blend normalises
    // it.
    Light(pSet, 0, kUnitBox, {Component({40, 50, 60, 255}, {0, -2, 0}), Component({70, 80, 90, 255})}, 1);
    Frame();
    ExpectLightColour(pSet->m_apComponents[0]->m_Colour, {10, 20, 30, 255}, "bank 0, component 0");
    ExpectLightColour(pSet->m_apComponents[3]->m_Colour, {40, 50, 60, 255}, "bank 1, component 3");
    ExpectLightColour(pSet->m_apComponents[4]->m_Colour, {70, 80, 90, 255}, "bank 1, component 4");
    ExpectLightColour(pSet->m_apComponents[1]->m_Colour, {0, 0, 0, 255}, "no light for component 1");
    EXPECT_NEAR(pSet->m_apComponents[3]->m_Direction.y, -1.0f, 1e-3f) << "normalised";
    EXPECT_FLOAT_EQ(pSet->m_apComponents[1]->m_Direction.y, 1.0f) << "no direction: up";
    // A light outside the box of a bounded set reaches nothing the next frame.
    pSet->m_ui32Flags = 1;
    // The new box shares no point with the lights' box of 0 to 2. Flags and box are written
    // straight into the set, so the test relies on the next frame reading them afresh.
    pSet->m_LocalBox = AsBox(Bounds(10, 10, 10, 11, 11, 11));
    Frame();
    // The colours of the frame before must be gone from the five slots; a set that kept its old
    // blend when no light reached it would still show 10, 20, 30 in slot 0.
    for (CLightComponent* p : pSet->m_apComponents) ExpectLightColour(p->m_Colour, {0, 0, 0, 255}, "missed");
}

// Runs set boxes without volume through the whole blend, where the test above asks for the weight
// alone. The flat set gets 0.5, which turns 200, 100, 50 into 100, 50, 25, and its alpha is 127 +
// 127. The point lies on the light's face at x = 1, so touching counts as covered.
TEST_F(LightTest, FlatSetBoxBlendsWithoutInfinityOrNan) {
    struct Case {
        const char* name;
        LightBox set;
        LightRgba expected;
    };
    // The light covers half of the flat box's x extent and all of the point.
    const Case cases[] = {{"flat", Bounds(0, 1, 0, 2, 1, 2), {100, 50, 25, 254}},
                          {"point", Bounds(1, 1, 1, 1, 1, 1), {200, 100, 50, 255}}};
    for (const Case& c : cases) {
        CLightSet* pSet = Set(1, c.set);
        m_Lights.clear();
        Light(pSet, 0, Bounds(1, 0, 0, 3, 2, 2), {Component({200, 100, 50, 255}, {1, 0, 0})});
        Frame();
        ExpectLightColour(pSet->m_apComponents[0]->m_Colour, c.expected, c.name);
        for (CLightComponent* p : pSet->m_apComponents) {
            EXPECT_TRUE(std::isfinite(p->m_Direction.x) && std::isfinite(p->m_Direction.y) &&
                        std::isfinite(p->m_Direction.z))
                << c.name;
            // Even the slot lit at half weight must hold a unit direction, so the weight may not
            // remain in its length; the unlit slots pass through their upward default.
            EXPECT_NEAR(Vector3Length(&p->m_Direction), 1.0f, 1e-3f) << c.name;
        }
    }
}

// Key times are fractions of the duration: after 1 second of 2 the curve stands at 0.5, between
// black and white, and 127.5 is truncated to 127. The clock's second value, the frame's delta,
// drives the animation.
TEST_F(LightTest, AnimatedComponentLoopsBackToItsFirstKey) {
    testdata::LightComponentSpec spec;
    // The bit 0x8 joins the colour bit 0x10 here; the component loaded from this record is
    // expected to own an animation with the keys below.
    spec.flags = 0x18;
    spec.duration = 2.0f;
    spec.keys = {{0.0f, {0, 0, 0, 255}}, {1.0f, {255, 255, 255, 255}}};
    CLightComponent* p = Make<CLightComponent>();
    ASSERT_TRUE(Load(p, testdata::LightComponentRecord(spec)));
    ASSERT_NE(p->m_pAnimation, nullptr);
    m_Timer.Set(0.0f, 1.0f);
    p->UpdateColour(&m_Timer);
    ExpectLightColour(p->m_Colour, {127, 127, 127, 255}, "half way");
    // The time would reach 1 + 1.5 = 2.5, past the duration of 2. It restarts at 0 and the excess
    // is dropped: carrying 0.5 over would show a grey of 63 instead of black.
    m_Timer.Set(0.0f, 1.5f);
    p->UpdateColour(&m_Timer);
    ExpectLightColour(p->m_Colour, {0, 0, 0, 255}, "past the duration: back to 0");
    // A frame without a clock lets no time pass.
    m_Timer.Set(0.0f, 1.0f);
    // This second brings the restarted time from 0 to 1. The call without a clock must then leave
    // both the time and the colour where they are.
    p->UpdateColour(&m_Timer);
    p->UpdateColour(nullptr);
    EXPECT_FLOAT_EQ(p->m_pAnimation->m_fTime, 1.0f);
    ExpectLightColour(p->m_Colour, {127, 127, 127, 255}, "no clock: still half way");
}

// Colours are written straight into the components and no frame is run, so this covers just the
// step from set to device. Slot 0 becomes the ambient light, and the lit ones among the later
// slots become directional lights, packed without gaps.
TEST_F(LightTest, ManagerPutsTheSetIntoTheDeviceLights) {
    CLightSet* pSet = Set(0, kUnitBox);
    pSet->m_apComponents[0]->m_Colour = CColor{51, 102, 0, 255};
    pSet->m_apComponents[2]->m_Colour = CColor{255, 0, 0, 255};
    pSet->m_apComponents[2]->m_Direction = CVector3{0, 0, -1};
    pSet->m_apComponents[4]->m_Colour = CColor{0, 0, 153, 255};
    // Held by reference, so the checks after each ApplyLightSet see the device as that call left
    // it.
    const kitdevice::States& device = kitdevice::RenderStates();

    m_pManager->ApplyLightSet(pSet, 0);
    EXPECT_NEAR(DeviceAmbient()[0], 0.2f, 1e-4f);
    EXPECT_NEAR(DeviceAmbient()[1], 0.4f, 1e-4f);
    ASSERT_EQ(device.m_i32Lights, 2) << "black components stay out of the world";
    // Device light 0 comes from slot 2 and device light 1 from slot 4, since the black slots 1 and
    // 3 take no place.
    EXPECT_FLOAT_EQ(device.m_aLights[0].m_afColour[0], 1.0f);
    EXPECT_FLOAT_EQ(device.m_aLights[0].m_afDirection[2], -1.0f);
    EXPECT_NEAR(device.m_aLights[1].m_afColour[2], 0.6f, 1e-4f);
    // IsInWorld counts from the first directional slot and not by device light: index 1 is the red
    // slot 2, index 0 the black slot 1.
    EXPECT_TRUE(m_pManager->IsInWorld(1));
    EXPECT_FALSE(m_pManager->IsInWorld(0));

    // Ambient only: the plain average of the three lit components, no directional light.
    m_pManager->ApplyLightSet(pSet, 0x101);
    EXPECT_TRUE(m_pManager->IsAmbientOnly());
    EXPECT_EQ(device.m_i32Lights, 0);
    // The division is by the three lit components, not by five, and is done in whole bytes: (51 +
    // 255) / 3 = 102, which is 0.4 on the device. The ambient slot takes part in this average too.
    EXPECT_NEAR(DeviceAmbient()[0], (51 + 255) / 3 / 255.0f, 1e-4f);
    EXPECT_NEAR(DeviceAmbient()[1], 102 / 3 / 255.0f, 1e-4f);
    EXPECT_NEAR(DeviceAmbient()[2], 153 / 3 / 255.0f, 1e-4f);

    // All black: a black ambient.
    for (CLightComponent* p : pSet->m_apComponents) p->m_Colour = CColor::Black;
    // No component is lit now, so an average over the lit ones has nothing to divide by; the
    // result must still be a plain black.
    m_pManager->ApplyLightSet(pSet, 1);
    EXPECT_EQ(DeviceAmbient(), (std::vector<float>{0, 0, 0}));

    // Slot 0 is made white again so that the black ambient below can come only from the null set
    // and not from reading the former set once more.
    pSet->m_apComponents[0]->m_Colour = CColor{255, 255, 255, 255};
    m_pManager->ApplyLightSet(nullptr, 0);
    EXPECT_EQ(DeviceAmbient(), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(device.m_i32Lights, 0);
    EXPECT_EQ(m_pManager->GetCurrentLightSet(), nullptr);
}

// Counts follow the references in the record, not the distinct objects: one component named twice
// counts as two, and one set named three times as three.
TEST_F(LightTest, RecordsLoadWhatTheyCarry) {
    CLightSet* pSet = Set(1, kUnitBox);
    CLightComponent* pComponent = Component({1, 2, 3, 4}, {0, 1, 0});
    testdata::SceneLightSpec spec;
    spec.bank = 1;
    spec.row = 5;
    spec.node.flags = CSGLight::kFlagMoving;
    spec.box = Bounds(-2, -2, -2, 2, 2, 2);
    spec.components = {Add(pComponent), Add(pComponent)};
    spec.sets = {Add(pSet), Add(pSet), Add(pSet)};
    CSGLight* pLight = Make<CSGLight>();
    ASSERT_TRUE(Load(pLight, testdata::SceneLightRecord(spec)));
    EXPECT_EQ(pLight->m_ui32Bank, 1u);
    EXPECT_EQ(pLight->m_ui32Row, 5u);
    EXPECT_EQ(pLight->m_ui32ComponentCount, 2u);
    EXPECT_EQ(pLight->m_LightSets.Count(), 3u);
    EXPECT_EQ(pLight->m_LocalBox.m_Min.x, -2.0f);
    pLight->AfterLoad(0);
    // The component learns its frame from AfterLoad, which is why the helper for scene lights
    // calls that before it runs any frame.
    EXPECT_EQ(pComponent->m_pFrame, pLight->GetFrame());

    CLightManager* pManager = Make<CLightManager>();
    // A reference of -1 names no object. It keeps its place in the list as a null entry, so code
    // that walks m_LightSets has to expect one.
    ASSERT_TRUE(Load(pManager, testdata::LightManagerRecord({Add(pSet), -1})));
    ASSERT_EQ(pManager->m_LightSets.Count(), 2u);
    EXPECT_EQ(pManager->m_LightSets[0], pSet);
    EXPECT_EQ(pManager->m_LightSets[1], nullptr);
}

// A refused record must leave a new object empty and an object loaded earlier just as it was. The
// error text has to start with the kind of record and, for scene lights, contain the value that
// was refused.
TEST_F(LightTest, BadRecordsAreRefusedAndLeaveNothingHalfBuilt) {
    CLightSet* pSet = Set(1, kUnitBox);
    const int32_t i32Component = Add(Component({1, 2, 3, 255}));
    const int32_t i32Set = Add(pSet);
    struct Case {
        const char* name;
        uint32_t bank;
        std::vector<int32_t> components;
        // A count other than -1 is what the record claims to hold, whatever the single reference
        // in sets says.
        int32_t setCount;
        uint32_t row;
        const char* says;
    };
    // One component too many for either bank: with bank 1 starting at slot 3 of five, bank 0 has
    // three slots and bank 1 two.
    const std::vector<int32_t> four(4, i32Component), three(3, i32Component);
    // The huge set count is chosen for its size: 0x40000000 references of four bytes need 2 to the
    // 32nd bytes, which wraps to 0 in 32-bit arithmetic and would slip past a length check done
    // that way.
    const Case cases[] = {
        {"bank 2", 2, {i32Component}, -1, 0, "bank 2"},
        {"bank 0 with 4 components", 0, four, -1, 0, "4 components"},
        {"bank 1 with 3 components", 1, three, -1, 0, "3 components"},
        {"set count beyond the record", 0, {i32Component}, 1000, 0, "1000 light sets"},
        {"huge set count", 0, {i32Component}, 0x40000000, 0, "1073741824 light sets"},
        {"row beyond the rows", 0, {i32Component}, -1, 64, "row 64"},
    };
    for (const Case& c : cases) {
        testdata::SceneLightSpec spec;
        spec.bank = c.bank;
        spec.components = c.components;
        spec.sets = {i32Set};
        spec.setCount = c.setCount;
        spec.row = c.row;
        CSGLight* pLight = Make<CSGLight>();
        ClearLastRecordError();
        testdata::ByteWriter out;
        testdata::SceneLightRecord(spec)(out);
        EXPECT_FALSE(LoadRecord(pLight, out.bytes, &m_Resolver)) << c.name;
        const std::string text = LastRecordError();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the offset that follows is left open.
        EXPECT_EQ(text.rfind("K_Err: scene light record at offset ", 0), 0u) << c.name << ": " << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(pLight->m_ui32ComponentCount, 0u) << c.name;
        EXPECT_EQ(pLight->m_ppComponents, nullptr) << c.name;
        EXPECT_EQ(pLight->m_LightSets.Count(), 0u) << c.name;
    }

    // A colour curve with more keys than the record holds: a new component makes no
    // animation, one loaded before keeps its keys.
    testdata::LightComponentSpec animated;
    animated.flags = 0x18;
    // Two keys here against one in the refused records below, so the key count tells whether the
    // old curve survived.
    animated.keys = {{0.0f, {1, 1, 1, 255}}, {1.0f, {9, 9, 9, 255}}};
    CLightComponent* pLoaded = Make<CLightComponent>();
    ASSERT_TRUE(Load(pLoaded, testdata::LightComponentRecord(animated)));
    for (int32_t i32Keys : {500, 0x7FFFFFFF}) {
        testdata::LightComponentSpec component = animated;
        component.keys = {{0.0f, {1, 1, 1, 255}}};
        // The record carries one key but claims 500, or the largest signed 32-bit number, whose
        // size in bytes no longer fits in 32 bits.
        component.keyCount = i32Keys;
        CLightComponent* pComponent = Make<CLightComponent>();
        ClearLastRecordError();
        EXPECT_FALSE(Load(pComponent, testdata::LightComponentRecord(component))) << i32Keys;
        EXPECT_EQ(std::string(LastRecordError()).rfind("K_Err: light component record at offset ", 0), 0u)
            << LastRecordError();
        EXPECT_EQ(pComponent->m_pAnimation, nullptr) << i32Keys;
        EXPECT_FALSE(Load(pLoaded, testdata::LightComponentRecord(component))) << i32Keys;
        ASSERT_NE(pLoaded->m_pAnimation, nullptr) << i32Keys;
        EXPECT_EQ(pLoaded->m_pAnimation->m_Curve.Count(), 2u) << i32Keys;
    }

    // A set record naming a set where a component belongs, or cut short, keeps the set as it was.
    for (bool bCut : {false, true}) {
        testdata::LightSetSpec bad;
        // Flags and box differ from what the set already holds, 1 and a maximum of 2, so a load
        // that stored fields before finding the error would show in the checks below.
        bad.flags = 0;
        bad.box = Bounds(5, 5, 5, 6, 6, 6);
        bad.components[2] = bCut ? i32Component : i32Set;
        testdata::ByteWriter out;
        testdata::LightSetRecord(bad)(out);
        // Dropping two bytes leaves the last field of the record incomplete, so the failure comes
        // after nearly everything has been read.
        if (bCut) out.bytes.resize(out.bytes.size() - 2);
        CLightComponent* pBefore = pSet->m_apComponents[2];
        ClearLastRecordError();
        EXPECT_FALSE(LoadRecord(pSet, out.bytes, &m_Resolver)) << bCut;
        if (!bCut)
            EXPECT_EQ(std::string(LastRecordError()).rfind("K_Err: light set record at offset ", 0), 0u)
                << LastRecordError();
        EXPECT_EQ(pSet->m_ui32Flags, 1u) << bCut;
        EXPECT_EQ(pSet->m_LocalBox.m_Max.x, 2.0f) << bCut;
        EXPECT_EQ(pSet->m_apComponents[2], pBefore) << bCut;
    }

    // A manager record with more sets than it holds.
    CLightManager* pManager = Make<CLightManager>();
    // The record claims 70000 sets and carries one index. The list must stay empty and not keep
    // the one set that could be read.
    EXPECT_FALSE(Load(pManager, testdata::LightManagerRecord({i32Set}, 70000)));
    EXPECT_EQ(std::string(LastRecordError()).rfind("K_Err: light manager record at offset ", 0), 0u)
        << LastRecordError();
    EXPECT_EQ(pManager->m_LightSets.Count(), 0u);
}

// A light without the moving flag keeps the world box of its first frame even when its node is
// moved later; with the flag the box is worked out again from the node.
TEST_F(LightTest, MovingLightFollowsItsNodeAndStaticLightKeepsItsFirstBox) {
    CLightSet* pSet = Set(1, kUnitBox);
    CSGLight* pStatic = Light(pSet, 0, Bounds(-1, -1, -1, 1, 1, 1), {Component({200, 0, 0, 255})});
    CSGLight* pMoving = Light(pSet, 1, Bounds(-1, -1, -1, 1, 1, 1), {Component({0, 200, 0, 255})});
    // The flag is set after loading, before the first frame, so the two lights differ in nothing
    // but row, colour and this bit.
    pMoving->m_ui32Flags |= CSGLight::kFlagMoving;
    // This frame, with both nodes still at the origin, is the one that fixes the static light's
    // box.
    Frame();
    EXPECT_EQ(pStatic->m_WorldBox.m_Max.x, 1.0f);
    for (CSGLight* p : {pStatic, pMoving}) {
        CMatrix m = Translation(10, 0, 0);
        p->SetMatrix(&m);
        p->UpdateTransform(true);
    }
    Frame();
    EXPECT_EQ(pStatic->m_WorldBox.m_Max.x, 1.0f);
    // The moving box now spans 9 to 11 on x and misses the set's 0 to 2. The static box overlaps
    // it by half on each axis, so 200 / 8 = 25 red, and the alpha is 31 + 223 after truncating
    // both parts.
    EXPECT_EQ(pMoving->m_WorldBox.m_Max.x, 11.0f);
    // Only the static light still reaches the set, over one eighth of its box.
    ExpectLightColour(pSet->m_apComponents[0]->m_Colour, {25, 0, 0, 254}, "static light only");
    // Frame still calls Update on the frozen light, so it is the light itself that must refrain
    // from registering.
    pStatic->SetFrozen(true);
    Frame();
    ExpectLightColour(pSet->m_apComponents[0]->m_Colour, {0, 0, 0, 255}, "a frozen light registers nothing");
}

// The box of an anchored set is local to its anchor: 0 to 2 on x becomes 10 to 12 under a node
// moved by 10.
TEST_F(LightTest, AnchoredSetBoxFollowsItsNode) {
    CNode* pAnchor = Make<CNode>();
    CMatrix m = Translation(10, 0, 0);
    pAnchor->SetMatrix(&m);
    // Brings the node's transform up to date with the new matrix, so that the set finds the anchor
    // in its moved place.
    pAnchor->UpdateTransform(true);
    testdata::LightSetSpec spec;
    spec.flags = CLightSet::kBoundsAnchor;
    spec.box = kUnitBox;
    spec.anchor = Add(pAnchor);
    for (int32_t& r : spec.components) r = Add(Component({0, 0, 0, 255}));
    CLightSet* pSet = Make<CLightSet>();
    ASSERT_TRUE(Load(pSet, testdata::LightSetRecord(spec)));
    ASSERT_EQ(pSet->m_pAnchor, pAnchor);
    m_pManager->m_LightSets.Append(pSet);
    // This light covers the box where it would be without the anchor, and the next one covers the
    // moved box. Had the anchor been ignored, red would show instead of green.
    Light(pSet, 0, kUnitBox, {Component({200, 0, 0, 255})});
    Light(pSet, 1, Bounds(9, -1, -1, 13, 3, 3), {Component({0, 90, 0, 255})});
    Frame();
    EXPECT_EQ(pSet->m_WorldBox.m_Min.x, 10.0f);
    EXPECT_EQ(pSet->m_WorldBox.m_Max.x, 12.0f);
    ExpectLightColour(pSet->m_apComponents[0]->m_Colour, {0, 90, 0, 255}, "only the light around the anchor");
}

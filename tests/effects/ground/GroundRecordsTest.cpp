// The level records of the particle puffs, the trails over the ground and the water
// effects: what they read, that a save writes back exactly what was read, and records
// that lie (no key, a count past the record, a divisor of 0, more vertices than the
// geometry holds, a reference of the wrong kind) refused with the record named.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/loading/RecordErrors.h"
#include "effects/ground/CKHedgeHopTrailFxData.h"
#include "effects/ground/CKHedgeHopTrailNodeFx.h"
#include "effects/ground/CKParticlesEffectFxData.h"
#include "effects/ground/CKParticlesEffectNodeFx.h"
#include "effects/ground/CKTrailShockWaveFxData.h"
#include "effects/ground/CKTrailShockWaveNodeFx.h"
#include "effects/ground/CKWaterSplashFxData.h"
#include "effects/ground/CKWaterSplashNodeFx.h"
#include "effects/ground/CKWaterWaveFxData.h"
#include "effects/ground/CKWaterWaveNodeFx.h"
#include "GroundFixture.h"
#include "graphics/SceneTestSupport.h"
#include "support/core/MapResolver.h"
#include "writers/effects/GroundFxRecords.h"
#include "writers/effects/IconRecords.h"

namespace groundtest {
namespace {

using testdata::CutRecord;
using testdata::RecordData;

// The error text is global state that outlasts a load, so a test clears it before the load it
// judges; otherwise the name from an earlier refusal would pass.
bool Refused(const char* a_szRecord) { return std::string(LastRecordError()).find(a_szRecord) != std::string::npos; }

// ---------------------------------------------------------------- data records

TEST(GroundDataRecords, EachSavesExactlyTheBytesItLoaded) {
    testdata::WaterSplashDataSpec splash;
    splash.variant = 4;
    testdata::TrailShockWaveDataSpec wave;
    wave.start[1][9] = 0.5f;
    wave.end[2][0] = 3.0f;
    wave.trailing = {7, 8, 9};
    testdata::HedgeHopTrailDataSpec trail;
    // Marked values such as this one and the trailing 7, 8, 9 have to come back as they went in,
    // whatever the effects make of them; a save that wrote defaults in their place would differ.
    trail.reservedB = 0xDEADBEEF;
    struct Case {
        const char* what;
        CKFxData* data;
        testdata::Record record;
    } cases[] = {
        {"water splash", new CKWaterSplashFxData, testdata::WaterSplashDataRecord(splash)},
        {"water wave", new CKWaterWaveFxData, testdata::WaterWaveDataRecord(2, 0.6f, 4.0f)},
        {"hedge-hop trail", new CKHedgeHopTrailFxData, testdata::HedgeHopTrailDataRecord(trail)},
        {"trail shock wave", new CKTrailShockWaveFxData, testdata::TrailShockWaveDataRecord(wave)},
        {"particles effect", new CKParticlesEffectFxData, testdata::ParticlesEffectDataRecord({3, 2.5f, 0x14})},
    };
    for (Case& c : cases) {
        const std::vector<uint8_t> bytes = RecordData(c.record);
        // These data records load without a resolver, as they name no other object. EXPECT rather
        // than ASSERT lets the loop go on to the delete and to the other cases.
        EXPECT_TRUE(scenetest::LoadRecord(c.data, bytes, nullptr)) << c.what << ": " << LastRecordError();
        EXPECT_EQ(scenetest::SavedRecord(c.data), bytes) << c.what;
        delete c.data;
    }
}

TEST(GroundDataRecords, TheyLoadTheirFieldsAndNameTheirNodeClass) {
    CKWaterSplashFxData splash;
    ASSERT_TRUE(scenetest::LoadRecord(&splash, RecordData(testdata::WaterSplashDataRecord({})), nullptr));
    EXPECT_FLOAT_EQ(splash.m_f32Duration, 1.0f);
    // Three different counts would show curves read in the wrong order; the record has them as
    // width, height B, height A, alpha.
    EXPECT_EQ(splash.m_lWidthKeys.m_i32Count, 2);
    EXPECT_EQ(splash.m_lHeightKeysB.m_i32Count, 1);
    EXPECT_EQ(splash.m_lHeightKeysA.m_i32Count, 3);
    EXPECT_FLOAT_EQ(splash.m_lHeightKeysA.m_pKeys[1].m_fValue, 1.5f) << "the first node's curve is the third";
    EXPECT_EQ(splash.GetNodeFxClassId(), 15436);

    CKWaterWaveFxData wave;
    ASSERT_TRUE(scenetest::LoadRecord(&wave, RecordData(testdata::WaterWaveDataRecord(0, 0.6f, 4.0f)), nullptr));
    // AfterLoad works out the slope from the loaded values: -0.6 / 4 = -0.15, a line that falls
    // from 0.6 to 0 at 4. The last number is the divisor, which is why a record with 0 there is
    // refused.
    wave.AfterLoad(0);
    EXPECT_FLOAT_EQ(wave.m_f32IntervalSlope, -0.15f);
    EXPECT_EQ(wave.GetNodeFxClassId(), 15308);

    CKTrailShockWaveFxData shock;
    testdata::TrailShockWaveDataSpec shockSpec;
    // One marked value in set 2 at index 3, so a mix-up of sets and indices would put it
    // elsewhere.
    shockSpec.start[2][3] = 1.25f;
    shockSpec.fullDistance = 6.0f;
    ASSERT_TRUE(scenetest::LoadRecord(&shock, RecordData(testdata::TrailShockWaveDataRecord(shockSpec)), nullptr));
    EXPECT_FLOAT_EQ(shock.m_aStart[2].m_af32Values[3], 1.25f);
    EXPECT_FLOAT_EQ(shock.m_f32FullDistance, 6.0f);
    EXPECT_EQ(shock.GetNodeFxClassId(), 17484);

    CKHedgeHopTrailFxData trail;
    ASSERT_TRUE(scenetest::LoadRecord(&trail, RecordData(testdata::HedgeHopTrailDataRecord({})), nullptr));
    EXPECT_FLOAT_EQ(trail.m_f32TrailLength, 4.0f);
    EXPECT_FLOAT_EQ(trail.m_f32LinkMin, 0.25f);
    EXPECT_EQ(trail.GetNodeFxClassId(), 11340);

    CKParticlesEffectFxData puff;
    ASSERT_TRUE(scenetest::LoadRecord(&puff, RecordData(testdata::ParticlesEffectDataRecord({1, 2.5f, 0x0C})), nullptr));
    EXPECT_FLOAT_EQ(puff.m_fDuration, 2.5f);
    EXPECT_EQ(puff.m_ui8DataFlags, 0x0C);
    EXPECT_EQ(puff.GetVariant(), 1);
    EXPECT_EQ(puff.GetNodeFxClassId(), 8140);
}

TEST(GroundDataRecords, ASplashCurveWithoutKeysOrWithAnImpossibleCountIsRefusedAndChangesNothing) {
    // Makes a default record spec with one curve replaced. The index follows the array below: 0
    // width, 1 height B, 2 height A, 3 alpha.
    auto spec = [](int a_iCurve, testdata::SplashCurveSpec a_Curve) {
        testdata::WaterSplashDataSpec s;
        testdata::SplashCurveSpec* apCurves[] = {&s.width, &s.heightB, &s.heightA, &s.alpha};
        *apCurves[a_iCurve] = a_Curve;
        return s;
    };
    // The second number of a curve spec can make the record claim another count than the keys it
    // holds. 0xFFFFFFFB is -5 as a signed 32-bit count, and 0x7FFFFFFF keys of two floats overflow
    // a 32-bit size. The cuts are counted from the end of the record: 3 bytes end it inside the
    // last curve, 82 reach back into the duration.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no width key", RecordData(testdata::WaterSplashDataRecord(spec(0, {{}, -1})))},
        {"no alpha key", RecordData(testdata::WaterSplashDataRecord(spec(3, {{}, -1})))},
        {"a negative count", RecordData(testdata::WaterSplashDataRecord(spec(1, {{{0.0f, 1.0f}}, 0xFFFFFFFBll})))},
        {"more keys than the record", RecordData(testdata::WaterSplashDataRecord(spec(2, {{{0.0f, 1.0f}}, 3})))},
        {"a count past any record", RecordData(testdata::WaterSplashDataRecord(spec(0, {{{0.0f, 1.0f}}, 0x7FFFFFFF})))},
        {"cut inside the last curve", CutRecord(testdata::WaterSplashDataRecord({}), 3)},
        {"cut inside the duration", CutRecord(testdata::WaterSplashDataRecord({}), 82)},
    };
    for (const Case& c : cases) {
        ClearLastRecordError();
        CKWaterSplashFxData data;
        EXPECT_FALSE(scenetest::LoadRecord(&data, c.bytes, nullptr)) << c.what;
        EXPECT_TRUE(Refused("water splash data")) << c.what << ": " << LastRecordError();
        // The first curve, the last curve and the duration are still those of a new object. In the
        // case without alpha keys the width curve is sound, so fields may be taken over only once
        // the whole record has passed.
        EXPECT_EQ(data.m_lWidthKeys.m_i32Count, 0) << c.what;
        EXPECT_EQ(data.m_lAlphaKeys.m_pKeys, nullptr) << c.what;
        EXPECT_FLOAT_EQ(data.m_f32Duration, 0.0f) << c.what;
    }
}

TEST(GroundDataRecords, ADivisorOfZeroOrNoNumberIsRefused) {
    // NaN compares false with every number, so a test for a divisor <= 0 would let it through; the
    // check has to ask whether the divisor is greater than 0.
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    for (float fLimit : {0.0f, -2.0f, fNaN}) {
        ClearLastRecordError();
        CKWaterWaveFxData wave;
        EXPECT_FALSE(scenetest::LoadRecord(&wave, RecordData(testdata::WaterWaveDataRecord(0, 0.6f, fLimit)), nullptr));
        EXPECT_TRUE(Refused("water wave data")) << fLimit << ": " << LastRecordError();
        EXPECT_FLOAT_EQ(wave.m_f32MaxInterval, 0.0f);
    }
    for (float fDistance : {0.0f, -1.0f, fNaN}) {
        ClearLastRecordError();
        testdata::TrailShockWaveDataSpec spec;
        spec.fullDistance = fDistance;
        // A marked value that would show up in m_aStart if the fields were stored before the
        // distance is judged.
        spec.start[0][0] = 9.0f;
        CKTrailShockWaveFxData shock;
        EXPECT_FALSE(scenetest::LoadRecord(&shock, RecordData(testdata::TrailShockWaveDataRecord(spec)), nullptr));
        EXPECT_TRUE(Refused("trail shock wave data")) << fDistance << ": " << LastRecordError();
        EXPECT_FLOAT_EQ(shock.m_aStart[0].m_af32Values[0], 0.0f) << "nothing taken";
        EXPECT_FLOAT_EQ(shock.m_f32FullDistance, 1.0f);
    }
}

TEST(GroundDataRecords, ARecordCutShortIsRefusedWithItsName) {
    struct Case {
        const char* name;
        CKFxData* data;
        testdata::Record record;
    } cases[] = {
        {"water wave data", new CKWaterWaveFxData, testdata::WaterWaveDataRecord(0, 1.0f, 2.0f)},
        {"hedge-hop trail data", new CKHedgeHopTrailFxData, testdata::HedgeHopTrailDataRecord({})},
        {"trail shock wave data", new CKTrailShockWaveFxData, testdata::TrailShockWaveDataRecord({})},
        {"particles effect data", new CKParticlesEffectFxData, testdata::ParticlesEffectDataRecord({})},
    };
    for (Case& c : cases) {
        ClearLastRecordError();
        // One byte less leaves just the end of the record incomplete, so a load that stopped
        // checking after the first fields would miss it.
        EXPECT_FALSE(scenetest::LoadRecord(c.data, CutRecord(c.record, 1), nullptr)) << c.name;
        EXPECT_TRUE(Refused(c.name)) << c.name << ": " << LastRecordError();
        delete c.data;
    }
}

// ---------------------------------------------------------------- node records

class GroundNodeRecords : public GroundFixture {
protected:
    // The numbers by which the records name objects; the resolver turns them into the objects that
    // SetUp puts there. testdata::kNoRef stands for no object.
    enum : int32_t { REF_NODE = 1, REF_NODE_B = 2, REF_CPNT_A = 3, REF_CPNT_B = 4, REF_PARTICLES = 5, REF_DATA = 6,
                     REF_MESH = 7, REF_PARTICLES_2 = 8, REF_PARTICLES_3 = 9 };
    void SetUp() override {
        GroundFixture::SetUp();
        ClearLastRecordError();
        particlestest::EmitterSetup setup;
        m_Resolver.m_Objects[REF_NODE] = MakeDrawnNode();
        m_Resolver.m_Objects[REF_NODE_B] = MakeDrawnNode();
        m_Resolver.m_Objects[REF_PARTICLES] = MakeNode(setup, 0);
        m_Resolver.m_Objects[REF_PARTICLES_2] = MakeNode(setup, 0);
        m_Resolver.m_Objects[REF_PARTICLES_3] = MakeNode(setup, 0);
        // Made after the particle nodes, since it looks its node up in the map. The cast holds
        // because MakeNode supplied the object under that number.
        m_Resolver.m_Objects[REF_CPNT_A] = MakeCpnt(static_cast<CParticlesNodeFx*>(m_Resolver.m_Objects[REF_PARTICLES]));
        m_Resolver.m_Objects[REF_CPNT_B] = MakeCpnt(nullptr);
        m_Resolver.m_Objects[REF_DATA] = &m_Data;
        // 40 vertices are room for two trail strips of 20, the figure the trail cases are built
        // around. The other two drawn nodes have a geometry object without vertices.
        m_Resolver.m_Objects[REF_MESH] = MakeDrawnNode(40);
    }
    void TearDown() override {
        ClearLastRecordError();
        GroundFixture::TearDown();
    }
    bool Load(CKObject* a_pObject, const std::vector<uint8_t>& a_Bytes) {
        return scenetest::LoadRecord(a_pObject, a_Bytes, &m_Resolver);
    }
    std::vector<uint8_t> Saved(CKObject* a_pObject) {
        // The writer turns pointers back into numbers with the same map that resolved them, so the
        // saved bytes can be compared with the loaded ones.
        testdata::MapRefWriter writer(m_Resolver);
        return scenetest::SavedRecord(a_pObject, &writer);
    }
    CKObject* Obj(int32_t a_i32Ref) { return m_Resolver.m_Objects[a_i32Ref]; }

    testdata::MapResolver m_Resolver;
    // Serves as a valid object of the wrong kind: a water wave node that names it as its emitter
    // is refused.
    CKWaterWaveFxData m_Data;
};

TEST_F(GroundNodeRecords, EachReadsItsReferencesAndSavesThemBack) {
    {
        CKWaterSplashNodeFx node;
        const auto bytes = RecordData(testdata::WaterSplashNodeRecord(REF_NODE, REF_NODE_B, 0x05, REF_CPNT_A, REF_CPNT_B));
        ASSERT_TRUE(Load(&node, bytes)) << LastRecordError();
        EXPECT_EQ(node.m_pNode, Obj(REF_NODE));
        EXPECT_EQ(node.m_pSplashNodeB, Obj(REF_NODE_B));
        EXPECT_EQ(node.m_ui8Flags, 0x05);
        EXPECT_EQ(node.m_pEmitterA, Obj(REF_CPNT_A));
        EXPECT_EQ(node.m_pEmitterB, Obj(REF_CPNT_B));
        EXPECT_EQ(Saved(&node), bytes);
        // Comes after the save, so the bytes compared are those of the load alone; this call
        // changes the two scene nodes.
        node.AfterLoad(0);
        EXPECT_TRUE(static_cast<CNode*>(Obj(REF_NODE))->IsFrozen()) << "both splash nodes rest frozen";
        EXPECT_TRUE(static_cast<CNode*>(Obj(REF_NODE_B))->IsFrozen());
    }
    {
        CKWaterWaveNodeFx node;
        const auto bytes = RecordData(testdata::WaterWaveNodeRecord(testdata::kNoRef, REF_CPNT_A, 0x01));
        ASSERT_TRUE(Load(&node, bytes)) << LastRecordError();
        EXPECT_EQ(node.m_pEmitter, Obj(REF_CPNT_A));
        EXPECT_EQ(node.m_ui8Flags, 0x01);
        EXPECT_EQ(Saved(&node), bytes);
    }
    {
        CKTrailShockWaveNodeFx node;
        // The middle emitter is absent: its slot holds null, the third stays at index 2 instead of
        // moving up, and the save writes the gap back.
        const auto bytes =
            RecordData(testdata::TrailShockWaveNodeRecord(REF_NODE, {REF_PARTICLES, testdata::kNoRef, REF_PARTICLES_3}, 2.5f));
        ASSERT_TRUE(Load(&node, bytes)) << LastRecordError();
        EXPECT_EQ(node.m_apEmitters[0], Obj(REF_PARTICLES));
        EXPECT_EQ(node.m_apEmitters[1], nullptr);
        EXPECT_EQ(node.m_apEmitters[2], Obj(REF_PARTICLES_3));
        EXPECT_FLOAT_EQ(node.m_f32Unused, 2.5f);
        EXPECT_EQ(Saved(&node), bytes);
        // None of the values given to the record is a mask, so the node brings these two itself.
        EXPECT_EQ(node.m_Filter.m_ui32IncludeMask, 1u);
        EXPECT_EQ(node.m_Filter.m_ui32ExcludeMask, 8u);
    }
    {
        CKParticlesEffectNodeFx node;
        const auto bytes = RecordData(testdata::ParticlesEffectNodeRecord(testdata::kNoRef, REF_PARTICLES_2));
        ASSERT_TRUE(Load(&node, bytes)) << LastRecordError();
        EXPECT_EQ(node.m_pParticles, Obj(REF_PARTICLES_2));
        EXPECT_EQ(Saved(&node), bytes);
    }
    {
        CKHedgeHopTrailNodeFx node;
        // 20 is the vertex count of one strip and the trail needs two, which fills the 40 vertices
        // exactly. With 6 points to a line, index 5 is the last and index 6 gives null.
        const auto bytes = RecordData(testdata::HedgeHopTrailNodeRecord(REF_MESH, 20, 6));
        ASSERT_TRUE(Load(&node, bytes)) << LastRecordError();
        EXPECT_EQ(node.m_i32VertexCount, 20);
        EXPECT_EQ(node.m_i32Points, 6);
        ASSERT_NE(node.GetPoint(CKHedgeHopTrailNodeFx::LINE_1B, 5), nullptr);
        EXPECT_FLOAT_EQ(node.GetPoint(CKHedgeHopTrailNodeFx::LINE_1B, 5)->x, 0.0f) << "every point at the origin";
        EXPECT_EQ(node.GetPoint(CKHedgeHopTrailNodeFx::LINE_1B, 6), nullptr);
        EXPECT_EQ(Saved(&node), bytes);
    }
}

TEST_F(GroundNodeRecords, AReferenceOfTheWrongKindOrACutRecordIsRefused) {
    // In the whole records one reference names an object that exists but is of another class, so
    // the refusal comes from the kind check and not from a missing object. The cut records are
    // sound apart from the 1 to 3 bytes they lose at the end.
    struct Case {
        const char* name;
        CKObject* node;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"water splash node", new CKWaterSplashNodeFx,
         RecordData(testdata::WaterSplashNodeRecord(REF_NODE, REF_CPNT_A, 0, REF_CPNT_A, REF_CPNT_B))},
        {"water splash node", new CKWaterSplashNodeFx,
         RecordData(testdata::WaterSplashNodeRecord(REF_NODE, REF_NODE_B, 0, REF_NODE, REF_CPNT_B))},
        {"water splash node", new CKWaterSplashNodeFx,
         CutRecord(testdata::WaterSplashNodeRecord(REF_NODE, REF_NODE_B, 0, REF_CPNT_A, REF_CPNT_B), 1)},
        {"water wave node", new CKWaterWaveNodeFx, RecordData(testdata::WaterWaveNodeRecord(REF_NODE, REF_DATA, 0))},
        {"water wave node", new CKWaterWaveNodeFx, CutRecord(testdata::WaterWaveNodeRecord(REF_NODE, REF_CPNT_A, 0), 1)},
        {"trail shock wave node", new CKTrailShockWaveNodeFx,
         RecordData(testdata::TrailShockWaveNodeRecord(REF_NODE, {REF_PARTICLES, REF_NODE_B, REF_PARTICLES}))},
        {"trail shock wave node", new CKTrailShockWaveNodeFx,
         CutRecord(testdata::TrailShockWaveNodeRecord(REF_NODE, {REF_PARTICLES, REF_PARTICLES, REF_PARTICLES}), 2)},
        {"particles effect node", new CKParticlesEffectNodeFx,
         RecordData(testdata::ParticlesEffectNodeRecord(REF_NODE, REF_NODE_B))},
        {"particles effect node", new CKParticlesEffectNodeFx,
         CutRecord(testdata::ParticlesEffectNodeRecord(REF_NODE, REF_PARTICLES), 3)},
    };
    for (Case& c : cases) {
        ClearLastRecordError();
        EXPECT_FALSE(Load(c.node, c.bytes)) << c.name;
        EXPECT_TRUE(Refused(c.name)) << c.name << ": " << LastRecordError();
        delete c.node;
    }
}

TEST_F(GroundNodeRecords, TrailCountsThatCannotBeDrawnOrDoNotFitTheGeometryAreRefused) {
    // The mesh node has 40 vertices and a trail needs twice its count: 20 fits, 21 needs 42.
    // Doubling 0x7FFFFFF0 in 32 bits wraps to -32, which would seem to fit, so the room cannot be
    // judged by a 32-bit product. The spacing divides by the points less one, which is 0 for a
    // single point.
    struct Case {
        const char* what;
        int32_t node, vertices, points;
    } cases[] = {
        {"no point", REF_MESH, 20, 0},
        {"one point: the spacing divides by none", REF_MESH, 20, 1},
        {"points past the limit", REF_MESH, 20, CKHedgeHopTrailNodeFx::kMaxPoints + 1},
        {"a negative vertex count", REF_MESH, -4, 6},
        {"two strips of 21 in 40 vertices", REF_MESH, 21, 6},
        {"a geometry without vertices", REF_NODE, 4, 6},
        {"more vertices than any geometry", testdata::kNoRef, 0x7FFFFFF0, 6},
    };
    for (const Case& c : cases) {
        ClearLastRecordError();
        CKHedgeHopTrailNodeFx node;
        EXPECT_FALSE(Load(&node, RecordData(testdata::HedgeHopTrailNodeRecord(c.node, c.vertices, c.points)))) << c.what;
        EXPECT_TRUE(Refused("hedge-hop trail node")) << c.what << ": " << LastRecordError();
        // A refused load leaves the new object as it was, with no point array, no count and no
        // node, so the count cannot promise vertices that are not there.
        EXPECT_EQ(node.m_pPoints, nullptr) << c.what;
        EXPECT_EQ(node.m_i32VertexCount, 0) << c.what;
        EXPECT_EQ(node.m_pNode, nullptr) << c.what << ": the old node is kept";
    }
    // Exactly the room, and a node without geometry that draws nothing, load.
    CKHedgeHopTrailNodeFx full, bare;
    // Both bounds at once: 2 * 20 = 40 vertices, and 2 points, the smallest number whose spacing
    // has a divisor other than 0.
    EXPECT_TRUE(Load(&full, RecordData(testdata::HedgeHopTrailNodeRecord(REF_MESH, 20, 2)))) << LastRecordError();
    // With 0 vertices nothing is asked of the geometry; the same node is refused above with 4.
    EXPECT_TRUE(Load(&bare, RecordData(testdata::HedgeHopTrailNodeRecord(REF_NODE, 0, 2)))) << LastRecordError();
}

}  // namespace
}  // namespace groundtest

// The level records of the explosion and the shock wave: what they read, that a save writes
// back exactly what was read, and records that lie (counts past the record or below zero,
// a curve without keys, a kind the blast does not know, a time that is no number, a
// reference of the wrong kind) refused with the record named, leaving the object as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cameras/sectors/CKQuakeCameraLauncher.h"
#include "devices/input/CKVibrationData.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/blasts/BlastFixture.h"
#include "graphics/SceneTestSupport.h"
#include "writers/effects/IconRecords.h"

namespace blasttest {
namespace {

using testdata::CutRecord;
using testdata::ExplosionDataSpec;
using testdata::ExplosionEntrySpec;
using testdata::ExplosionNodeSpec;
using testdata::ExplosionSubEffectSpec;
using testdata::RecordData;
using testdata::ShockWaveDataSpec;

// Looks for the record's name inside the last error text, so the rest of the wording may change
// freely. The text outlives a load, which is why the refusal loops clear it before each case:
// otherwise the message of the case before could satisfy this check.
bool Refused(const char* a_szRecord) { return std::string(LastRecordError()).find(a_szRecord) != std::string::npos; }

class BlastRecords : public testing::Test {
protected:
    // Numbers written into the records in place of pointers. They count up from 1, so REF_NODE is
    // 8, and each must have its line in SetUp's map. The refusal cases point a field at the number
    // of an object of another class to get a reference of the wrong kind.
    enum Ref : int32_t { REF_SOUNDS = 1, REF_VIBRATION, REF_WAVE_DATA, REF_TEST_DATA, REF_PARTICLES, REF_PROJECTILES,
                         REF_QUAKE, REF_NODE };

    void SetUp() override {
        ClearLastRecordError();
        // The map holds the addresses of fixture members, so what a load stores in an object stays
        // valid until the test body has ended, and a loaded pointer can be compared directly with
        // the member.
        m_Resolver.m_Objects = {{REF_SOUNDS, &m_Sounds},         {REF_VIBRATION, &m_Vibration},
                                {REF_WAVE_DATA, &m_WaveData},    {REF_TEST_DATA, &m_TestData},
                                {REF_PARTICLES, &m_Particles},   {REF_PROJECTILES, &m_Projectiles},
                                {REF_QUAKE, &m_Quake},           {REF_NODE, &m_Node}};
    }
    void TearDown() override { ClearLastRecordError(); }

    // Every kind once: a burst, debris, a shock wave, another effect.
    static ExplosionDataSpec FullData() {
        // A valid record that the refusal cases spoil one field at a time. Fields not set here,
        // such as the growth rate or the burst's particle values, come from the spec and its
        // record builder, and the reading test expects those numbers too.
        ExplosionDataSpec spec;
        spec.variant = 3;
        spec.duration = 1.5f;
        spec.soundList = REF_SOUNDS;
        spec.vibration = REF_VIBRATION;
        spec.flags = 0x02;
        ExplosionSubEffectSpec burst, debris, wave, other;
        burst.kind = 0, burst.delay = 0.25f;
        debris.kind = 1, debris.count = 7, debris.speed = 6.0f, debris.speedVariation = 2.0f;
        debris.direction = {0.0f, 1.0f, 0.5f}, debris.directionVariation = {0.2f, 0.0f, 0.1f}, debris.delay = 0.5f;
        wave.kind = 2, wave.effect = REF_WAVE_DATA;
        other.kind = 5, other.effect = REF_TEST_DATA, other.delay = 1.0f;
        spec.subEffects = {burst, debris, wave, other};
        return spec;
    }
    static ExplosionNodeSpec FullNode() {
        ExplosionNodeSpec spec;
        // Same kinds in the same order as the sub-effects of FullData: 0, 1, 2, 5. The burst and
        // the debris name the accessor they go through; the other two name none and must load with
        // a null object.
        spec.entries = {{0, REF_PARTICLES}, {1, REF_PROJECTILES}, {2, testdata::kNoRef}, {5, testdata::kNoRef}};
        spec.flags = 0x05;
        spec.quake = REF_QUAKE;
        return spec;
    }

    testdata::MapResolver m_Resolver;
    CKSoundDictionaryID m_Sounds;
    CKVibrationData m_Vibration;
    CKShockWaveFxData m_WaveData;
    fxtest::CTestFxData m_TestData;
    CKSrvFxParticlesAccessor m_Particles;
    testdata::RecordingProjectiles m_Projectiles;
    CKQuakeCameraLauncher m_Quake;
    CNode m_Node;
};

// ---------------------------------------------------------------- identities

TEST(BlastClasses, IdentitiesKindsAndTheNodeClassTheDataNames) {
    // The first kind is the class's own and also labels a failure; the ones after it are shared
    // with other rows, 5260 and 5452 by the two nodes, 12364 and 6 by the two data classes, 12 by
    // the four of them.
    struct Case {
        CKObject* object;
        std::vector<uint32_t> kinds;
    } cases[] = {
        {scenetest::Create<CKExplosionNodeFx>(), {6732, 5260, 5452, 12}},
        {scenetest::Create<CKExplosionFxData>(), {6796, 12364, 6, 12}},
        {scenetest::Create<CKShockWaveNodeFx>(), {12492, 5260, 5452, 12}},
        {scenetest::Create<CKShockWaveFxData>(), {12556, 12364, 6, 12}},
    };
    for (const Case& c : cases) {
        // Fatal, because the next lines go through the pointer.
        ASSERT_NE(c.object, nullptr);
        for (uint32_t ui32Kind : c.kinds) EXPECT_TRUE(c.object->IsKindOf(ui32Kind)) << c.kinds[0] << " " << ui32Kind;
        EXPECT_TRUE(c.object->IsOwnedByLevel()) << c.kinds[0];
        DestroyObject(c.object);
    }
    // The data answers with the first kind of its node in the table above: 6732 for the explosion,
    // 12492 for the shock wave. If the two drift apart, the data would ask for a node of another
    // class.
    EXPECT_EQ(CKExplosionFxData().GetNodeFxClassId(), 6732);
    EXPECT_EQ(CKShockWaveFxData().GetNodeFxClassId(), 12492);
}

// ---------------------------------------------------------------- read and written back

TEST_F(BlastRecords, EachSavesExactlyTheBytesItLoaded) {
    // Two values set away from the spec's own. The uv speed is not compared field by field in
    // these tests, so the byte comparison below is what notices when it is lost or moved.
    ShockWaveDataSpec wave;
    wave.uvSpeed = 0.75f;
    wave.flags = 0x0E;
    struct Case {
        const char* what;
        CKObject* object;
        testdata::Record record;
    } cases[] = {
        {"explosion data", new CKExplosionFxData, testdata::ExplosionDataRecord(FullData())},
        {"explosion data without sub-effects", new CKExplosionFxData, testdata::ExplosionDataRecord({})},
        {"explosion node", new CKExplosionNodeFx, testdata::ExplosionNodeRecord(FullNode())},
        {"shock wave data", new CKShockWaveFxData, testdata::ShockWaveDataRecord(wave)},
        {"shock wave node", new CKShockWaveNodeFx, testdata::ShockWaveNodeRecord(REF_NODE)},
    };
    // Built on the resolver that serves the loads, so that a pointer is turned back into the
    // number it was read from. With other numbers the saved bytes would differ even for a correct
    // save.
    testdata::MapRefWriter writer(m_Resolver);
    for (Case& c : cases) {
        const std::vector<uint8_t> bytes = RecordData(c.record);
        EXPECT_TRUE(scenetest::LoadRecord(c.object, bytes, &m_Resolver)) << c.what << ": " << LastRecordError();
        // Comparing whole records also covers fields the tests do not name, their order and their
        // width. A field that is read but not written, or written twice, changes the length and
        // fails here.
        EXPECT_EQ(scenetest::SavedRecord(c.object, &writer), bytes) << c.what;
        // Release comes before the delete because it gives up what the load made, such as the
        // placement matrix of the explosion node.
        c.object->Release();
        delete c.object;
    }
}

TEST_F(BlastRecords, TheExplosionDataReadsEachKindsFieldsInFileOrder) {
    CKExplosionFxData data;
    // Fatal on failure: a refused record leaves the object empty, and the comparisons below would
    // only bury the real error, which is streamed here.
    ASSERT_TRUE(scenetest::LoadRecord(&data, RecordData(testdata::ExplosionDataRecord(FullData())), &m_Resolver))
        << LastRecordError();
    EXPECT_EQ(data.GetVariant(), 3);
    EXPECT_FLOAT_EQ(data.m_fDuration, 1.5f);
    // FullData leaves the margin, the growth rate and the maximum radius alone, so these three
    // numbers follow the defaults on the spec's side and have to change with them.
    EXPECT_FLOAT_EQ(data.m_fRadiusMargin, 0.5f);
    EXPECT_FLOAT_EQ(data.m_fGrowthRate, 2.0f);
    EXPECT_FLOAT_EQ(data.m_fMaxRadius, 4.0f);
    EXPECT_EQ(data.m_pSoundList, &m_Sounds);
    EXPECT_EQ(data.m_pVibration, &m_Vibration);
    EXPECT_EQ(data.m_ui8DataFlags, 0x02);
    // Guards the indexing below, which goes up to sub-effect 3.
    ASSERT_EQ(data.GetSubEffectCount(), 4u);

    const CKExplosionSubEffect& burst = data.GetSubEffect(0);
    EXPECT_EQ(burst.m_i32Kind, 0);
    EXPECT_FLOAT_EQ(burst.m_fDelay, 0.25f) << "the delay comes last";
    // 511 is 0x1FF, the nine lowest bits set.
    EXPECT_EQ(burst.m_Params.m_ui32Flags, 511u) << "every group of the burst applies";
    EXPECT_FLOAT_EQ(burst.m_Params.m_fInitSpeed, 2.0f);
    EXPECT_FLOAT_EQ(burst.m_Params.m_fInitSpeedVar, 0.5f);
    EXPECT_FLOAT_EQ(burst.m_Params.m_fEndWidth, 2.0f);
    EXPECT_EQ(burst.m_Params.m_i32ParticlesPerEmission, 12);
    EXPECT_EQ(burst.m_Params.m_i32ParticlesPerEmissionVar, 3);
    EXPECT_FLOAT_EQ(burst.m_Params.m_vEmitterSize.z, 1.0f);
    EXPECT_FLOAT_EQ(burst.m_Params.m_vInitDirection.y, 1.0f);
    EXPECT_FLOAT_EQ(burst.m_Params.m_vInitDirectionVar.x, 0.1f);
    EXPECT_FLOAT_EQ(burst.m_Params.m_vForce.y, -9.8f);
    EXPECT_FLOAT_EQ(burst.m_Params.m_fStartWidthVar, 0.1f);
    EXPECT_FLOAT_EQ(burst.m_Params.m_fEndHeightVar, 0.4f);

    // Debris has a layout of its own: a count, speeds and directions instead of emitter values.
    // Since the sub-effects follow each other in the record, one field too many or too few here
    // would also shift the shock wave and the effect after it.
    const CKExplosionSubEffect& debris = data.GetSubEffect(1);
    EXPECT_EQ(debris.m_i32Count, 7);
    EXPECT_FLOAT_EQ(debris.m_fSpeed, 6.0f);
    EXPECT_FLOAT_EQ(debris.m_fSpeedVariation, 2.0f);
    EXPECT_FLOAT_EQ(debris.m_vDirection.z, 0.5f);
    EXPECT_FLOAT_EQ(debris.m_vDirectionVariation.x, 0.2f);
    EXPECT_FLOAT_EQ(debris.m_fDelay, 0.5f);

    EXPECT_EQ(data.GetSubEffect(2).m_pEffect, &m_WaveData);
    EXPECT_EQ(data.GetSubEffect(3).m_i32Kind, 5);
    EXPECT_EQ(data.GetSubEffect(3).m_pEffect, &m_TestData);
    EXPECT_FLOAT_EQ(data.GetSubEffect(3).m_fDelay, 1.0f);
    data.Release();
    // Release has to drop the sub-effects along with their count, so that the object is as empty
    // as before the load.
    EXPECT_EQ(data.GetSubEffectCount(), 0u);
}

TEST_F(BlastRecords, TheExplosionNodeReadsItsEntriesFlagsAndQuakeAndIsNotPlayingAfterALoad) {
    CKExplosionNodeFx node;
    // Leftovers of an earlier play, put in by hand. Without them the zero and the null expected
    // after the load would already be there from construction and would prove nothing about the
    // load.
    node.m_fElapsed = 3.0f;
    node.m_pInstigator = &m_Node;
    ASSERT_TRUE(scenetest::LoadRecord(&node, RecordData(testdata::ExplosionNodeRecord(FullNode())), &m_Resolver))
        << LastRecordError();
    // Four entries are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(node.m_aEntries.Count(), 4u);
    EXPECT_EQ(node.m_aEntries[0].m_pObject, &m_Particles);
    EXPECT_EQ(node.m_aEntries[1].m_pObject, static_cast<CKObject*>(&m_Projectiles));
    EXPECT_EQ(node.m_aEntries[2].m_pObject, nullptr);
    EXPECT_EQ(node.m_aEntries[3].m_i32Kind, 5);
    EXPECT_EQ(node.m_ui8Flags, 0x05);
    EXPECT_EQ(node.m_pQuakeLauncher, &m_Quake);
    ASSERT_NE(node.GetMatrix(), nullptr) << "the placement is made by the load";
    EXPECT_FLOAT_EQ(node.m_fElapsed, 0.0f);
    EXPECT_EQ(node.m_pInstigator, nullptr);
    EXPECT_EQ(node.GetFxData(), nullptr);
    node.Release();
    EXPECT_EQ(node.GetMatrix(), nullptr) << "Release frees it";
    EXPECT_EQ(node.m_aEntries.Count(), 0u);
}

TEST_F(BlastRecords, TheShockWaveDataReadsRadiusThenHeightThenOpacityAndStartsNeutral) {
    // The three curves get 3, 1 and 2 keys, each a time and a value, so that reading them in
    // another order shows up in the counts.
    ShockWaveDataSpec spec;
    spec.duration = 2.0f;
    spec.radius = {{{0.0f, 1.0f}, {0.5f, 5.0f}, {1.0f, 2.0f}}};
    spec.height = {{{0.0f, 0.25f}}};
    spec.opacity = {{{0.0f, 10.0f}, {1.0f, 20.0f}}};
    spec.flags = 0x06;
    spec.maxRadius = 8.0f;
    spec.growthRate = 0.5f;
    CKShockWaveFxData data;
    // Values that are far from neutral, so that the 1.0 and the 0 expected below must have been
    // written by the load or by AfterLoad. The checks come after both and do not tell which of the
    // two did it.
    data.m_fHeightScale = data.m_fRadiusScale = 9.0f;
    data.m_i32SphereValue = 4;
    // No resolver is passed: this record loads without one, unlike the explosion's, which names
    // other objects.
    ASSERT_TRUE(scenetest::LoadRecord(&data, RecordData(testdata::ShockWaveDataRecord(spec)), nullptr))
        << LastRecordError();
    data.AfterLoad(0);
    EXPECT_EQ(data.m_RadiusKeys.m_i32Count, 3);
    EXPECT_EQ(data.m_HeightKeys.m_i32Count, 1);
    EXPECT_FLOAT_EQ(data.m_OpacityKeys.m_pKeys[1].m_fValue, 20.0f);
    EXPECT_EQ(data.m_ui8DataFlags, 0x06);
    EXPECT_FLOAT_EQ(data.m_fMaxRadius, 8.0f);
    EXPECT_FLOAT_EQ(data.m_fGrowthRate, 0.5f);
    EXPECT_FLOAT_EQ(data.m_fRadiusScale, 1.0f);
    EXPECT_FLOAT_EQ(data.m_fHeightScale, 1.0f) << "no record sets it: neutral, not left unset";
    EXPECT_EQ(data.m_i32SphereValue, 0);
    EXPECT_FLOAT_EQ(CKShockWaveFxData().m_fHeightScale, 1.0f) << "before any load too";
}

// ---------------------------------------------------------------- refused

TEST_F(BlastRecords, ExplosionDataThatLiesIsRefusedAndChangesNothing) {
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // Takes the valid data, applies one change and returns the bytes. Because the unchanged record
    // loads in the tests above, a refusal can be put down to that single change.
    auto with = [](auto a_fChange) {
        ExplosionDataSpec spec = FullData();
        a_fChange(spec);
        return RecordData(testdata::ExplosionDataRecord(spec));
    };
    // The counts are 32 bits wide in meaning: 0xFFFFFFFE is -2 when read as signed, and 0x7FFFFFFF
    // is the largest positive value, so a size computed from it must not be trusted before it is
    // held against the record. A count of 5 is the near miss, one more than the four sub-effects
    // written. Kinds run from 0 to 5, hence 6 and -1 at the two edges.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a negative sub-effect count", with([](ExplosionDataSpec& s) { s.subEffectCount = 0xFFFFFFFEll; })},
        {"more sub-effects than the record", with([](ExplosionDataSpec& s) { s.subEffectCount = 5; })},
        {"a count past any record", with([](ExplosionDataSpec& s) { s.subEffectCount = 0x7FFFFFFF; })},
        {"a kind past 5", with([](ExplosionDataSpec& s) { s.subEffects[3].kind = 6; })},
        {"a negative kind", with([](ExplosionDataSpec& s) { s.subEffects[0].kind = -1; })},
        {"negative debris", with([](ExplosionDataSpec& s) { s.subEffects[1].count = -3; })},
        {"endless debris", with([](ExplosionDataSpec& s) { s.subEffects[1].count = 0x40000000; })},
        {"a delay that is no number", with([](ExplosionDataSpec& s) { s.subEffects[2].delay = NAN; })},
        {"an endless delay", with([](ExplosionDataSpec& s) { s.subEffects[3].delay = INFINITY; })},
        {"a duration that is no number", with([fNaN](ExplosionDataSpec& s) { s.duration = fNaN; })},
        {"a shock wave that names other data",
         with([](ExplosionDataSpec& s) { s.subEffects[2].effect = REF_TEST_DATA; })},
        {"an effect that is no effect data", with([](ExplosionDataSpec& s) { s.subEffects[3].effect = REF_NODE; })},
        {"sparks that name other data",
         with([](ExplosionDataSpec& s) { s.subEffects[3].kind = 3, s.subEffects[3].effect = REF_WAVE_DATA; })},
        {"a sound list that is none", with([](ExplosionDataSpec& s) { s.soundList = REF_VIBRATION; })},
        {"a vibration that is none", with([](ExplosionDataSpec& s) { s.vibration = REF_SOUNDS; })},
        {"cut inside the last delay", CutRecord(testdata::ExplosionDataRecord(FullData()), 2)},
        {"cut inside the burst", CutRecord(testdata::ExplosionDataRecord(FullData()), 100)},
        {"cut inside the head", CutRecord(testdata::ExplosionDataRecord({}), 3)},
    };
    for (const Case& c : cases) {
        ClearLastRecordError();
        // A new object for each case, so "changes nothing" can be checked as equal to a freshly
        // made one.
        CKExplosionFxData data;
        EXPECT_FALSE(scenetest::LoadRecord(&data, c.bytes, &m_Resolver)) << c.what;
        EXPECT_TRUE(Refused("explosion data")) << c.what << ": " << LastRecordError();
        // Many of the lies sit in the third or fourth sub-effect, after the head and the burst
        // were read correctly. The loader therefore may not store the duration, the sound list or
        // the first sub-effects until the whole record has been accepted.
        EXPECT_EQ(data.GetSubEffectCount(), 0u) << c.what;
        EXPECT_EQ(data.m_pSoundList, nullptr) << c.what;
        EXPECT_FLOAT_EQ(data.m_fDuration, 0.0f) << c.what;
    }
}

TEST_F(BlastRecords, AnExplosionNodeThatLiesIsRefusedAndChangesNothing) {
    // As for the data: one change to a node record that is otherwise known to load.
    auto with = [](auto a_fChange) {
        ExplosionNodeSpec spec = FullNode();
        a_fChange(spec);
        return RecordData(testdata::ExplosionNodeRecord(spec));
    };
    // 0xFFFFFFFF is -1 as a signed count, and 6 is two more than the four entries written. The
    // accessor's class depends on the entry's kind: kind 0 needs particles and kind 1 projectiles,
    // so REF_PARTICLES, right for entry 0, is wrong for entry 1.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a negative entry count", with([](ExplosionNodeSpec& s) { s.entryCount = 0xFFFFFFFFll; })},
        {"an absurd entry count", with([](ExplosionNodeSpec& s) { s.entryCount = 0x7FFFFFFF; })},
        {"more entries than the record", with([](ExplosionNodeSpec& s) { s.entryCount = 6; })},
        {"an entry of kind 9", with([](ExplosionNodeSpec& s) { s.entries[2].kind = 9; })},
        {"a burst through no particles accessor", with([](ExplosionNodeSpec& s) { s.entries[0].accessor = REF_NODE; })},
        {"debris through no projectile accessor",
         with([](ExplosionNodeSpec& s) { s.entries[1].accessor = REF_PARTICLES; })},
        {"a quake launcher that is none", with([](ExplosionNodeSpec& s) { s.quake = REF_SOUNDS; })},
        {"cut inside the quake launcher", CutRecord(testdata::ExplosionNodeRecord(FullNode()), 2)},
    };
    for (const Case& c : cases) {
        ClearLastRecordError();
        CKExplosionNodeFx node;
        EXPECT_FALSE(scenetest::LoadRecord(&node, c.bytes, &m_Resolver)) << c.what;
        EXPECT_TRUE(Refused("explosion node")) << c.what << ": " << LastRecordError();
        EXPECT_EQ(node.m_aEntries.Count(), 0u) << c.what;
        EXPECT_EQ(node.m_pQuakeLauncher, nullptr) << c.what;
        // The flags come before the quake launcher in the record. When only the launcher is wrong,
        // 0x05 has already been read, and still the node must show 0.
        EXPECT_EQ(node.m_ui8Flags, 0) << c.what;
        // Called on a node whose load was refused, so Release has to cope with a node that holds
        // no entries and no launcher.
        node.Release();
    }
}

TEST_F(BlastRecords, AShockWaveCurveWithoutKeysOrWithAnImpossibleCountIsRefusedAndChangesNothing) {
    // Starts from the spec's defaults, which must make a valid record by themselves; otherwise
    // each case would be refused for a reason other than its own.
    auto with = [](auto a_fChange) {
        ShockWaveDataSpec spec;
        a_fChange(spec);
        return RecordData(testdata::ShockWaveDataRecord(spec));
    };
    // A curve is given as its keys and, apart from them, a count to write, which lets the two
    // disagree: one key with a count of 4, or with 0xFFFFFFFB, which is -5 as a signed number. A
    // curve needs at least one key, whichever of the three it is.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no radius key", with([](ShockWaveDataSpec& s) { s.radius = {{}, -1}; })},
        {"no height key", with([](ShockWaveDataSpec& s) { s.height = {{}, -1}; })},
        {"no opacity key", with([](ShockWaveDataSpec& s) { s.opacity = {{}, -1}; })},
        {"a negative count", with([](ShockWaveDataSpec& s) { s.height = {{{0.0f, 1.0f}}, 0xFFFFFFFBll}; })},
        {"more keys than the record", with([](ShockWaveDataSpec& s) { s.opacity = {{{0.0f, 1.0f}}, 4}; })},
        {"a count past any record", with([](ShockWaveDataSpec& s) { s.radius = {{{0.0f, 1.0f}}, 0x7FFFFFFF}; })},
        {"a duration that is no number", with([](ShockWaveDataSpec& s) { s.duration = NAN; })},
        {"cut inside the growth rate", CutRecord(testdata::ShockWaveDataRecord({}), 2)},
    };
    for (const Case& c : cases) {
        ClearLastRecordError();
        CKShockWaveFxData data;
        EXPECT_FALSE(scenetest::LoadRecord(&data, c.bytes, nullptr)) << c.what;
        EXPECT_TRUE(Refused("shock wave data")) << c.what << ": " << LastRecordError();
        // The radius curve is read first. When the lie is in the opacity curve or later, its keys
        // were already read correctly, yet the object may not hold on to them.
        EXPECT_EQ(data.m_RadiusKeys.m_pKeys, nullptr) << c.what;
        EXPECT_EQ(data.m_OpacityKeys.m_i32Count, 0) << c.what;
        EXPECT_FLOAT_EQ(data.m_fDuration, 0.0f) << c.what;
    }
}

}  // namespace
}  // namespace blasttest

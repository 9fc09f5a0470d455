// The bonus component seen from outside: what it reads from its record (each kind), what
// it refuses, and the shared matrix it rebuilds each frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/loading/RecordErrors.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "graphics/SceneTestSupport.h"
#include "writers/gameplay/BonusRecords.h"
#include "world/CKBonusCpnt.h"

using testdata::BonusCpntRecord;
using testdata::BonusCpntSpec;
using testdata::RecordData;

namespace worldbonus {

// The twelve floats from spinRate to animDuration hold 1 to 12 in record order, so a value read
// into the wrong field shows up by its number. soundList and linked are indices into the
// resolver's table: 0 picks its first object and 1 its second.
BonusCpntSpec Distinct() {
    BonusCpntSpec spec;
    spec.pickupRadiusSq = 2.25f;
    spec.soundList = 0;
    spec.lifetime = 7.0f;
    spec.spinRate = 1.0f;
    spec.heightOffset = 2.0f;
    spec.bobAmplitude = 3.0f;
    spec.bobFrequency = 4.0f;
    spec.bounceSpeed = 5.0f;
    spec.attractAcceleration = 6.0f;
    spec.steering = 7.0f;
    spec.collectKickSpeed = 8.0f;
    spec.collectSpinSpeed = 9.0f;
    spec.scale = 10.0f;
    spec.halfHeight = 11.0f;
    spec.animDuration = 12.0f;
    spec.flags = 0x2A5;
    spec.linked = 1;
    return spec;
}

TEST(BonusCpnt, ReadsItsValuesInRecordOrderAndMakesItsMatrixForTheLevelFile) {
    CKSoundDictionaryID sounds;
    CKSoundDictionaryID linked;
    scenetest::TableResolver resolver;
    resolver.m_Objects = {&sounds, &linked};
    CKBonusCpnt cpnt;
    int32_t i32End = 0;
    ASSERT_TRUE(scenetest::LoadRecord(&cpnt, RecordData(BonusCpntRecord(Distinct())), &resolver, 0, &i32End));
    // The sum is 76 bytes. Kinds 1 to 3 end at 68 in the next test, the difference being the two
    // 4-byte references they leave out.
    EXPECT_EQ(i32End, 4 + 4 + 4 + 13 * 4 + 4 + 8);
    EXPECT_TRUE(cpnt.IsKindOf(1414) && cpnt.IsKindOf(1542) && cpnt.IsKindOf(6) && cpnt.IsKindOf(12));
    EXPECT_EQ(AsBonusCpnt(&cpnt), static_cast<CKBonusCpntInterface*>(&cpnt));
    EXPECT_EQ(cpnt.m_fPickupRadiusSq, 2.25f);
    EXPECT_EQ(cpnt.m_pSoundList, &sounds);
    EXPECT_EQ(cpnt.m_fLifetime, 7.0f);
    const float values[] = {cpnt.m_fSpinRate,          cpnt.m_fHeightOffset,     cpnt.m_fBobAmplitude,
                            cpnt.m_fBobFrequency,      cpnt.m_fBounceSpeed,      cpnt.m_fAttractAcceleration,
                            cpnt.m_fSteering,          cpnt.m_fCollectKickSpeed, cpnt.m_fCollectSpinSpeed,
                            cpnt.m_fScale,             cpnt.m_fHalfHeight,       cpnt.m_fAnimDuration};
    // The array follows the order of Distinct, so element i has to be i + 1: element 0 is the spin
    // rate at 1, element 9 the scale at 10.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(values[i], static_cast<float>(i + 1)) << "value " << i;
    EXPECT_EQ(cpnt.m_ui32Flags, 0x2A5u);
    EXPECT_EQ(cpnt.m_pLinked, &linked);
    ASSERT_NE(cpnt.m_pSharedMatrix, nullptr);
    // The component is a local, so its fields can still be read after Release; the null pointer
    // shows that it let go of the matrix.
    cpnt.Release();
    EXPECT_EQ(cpnt.m_pSharedMatrix, nullptr);
}

TEST(BonusCpnt, OtherKindsReadNoReferencesOrNothing) {
    for (int iKind : {1, 2, 3}) {
        CKBonusCpnt cpnt;
        int32_t i32End = 0;
        // The record is written for the same kind that reads it, and the null resolver shows that
        // these kinds load without looking up an object.
        ASSERT_TRUE(scenetest::LoadRecord(&cpnt, RecordData(BonusCpntRecord(Distinct(), iKind)), nullptr, iKind, &i32End));
        EXPECT_EQ(i32End, 4 + 4 + 13 * 4 + 8) << iKind;
        EXPECT_EQ(cpnt.m_fScale, 10.0f) << iKind;
        EXPECT_EQ(cpnt.m_pSharedMatrix, nullptr) << "only the level file makes the matrix";
    }
    for (int iKind : {4, 5, 6}) {
        CKBonusCpnt cpnt;
        // It starts at -1 so that the 0 expected below has to come from the load: a full record is
        // offered, and not one byte of it is taken.
        int32_t i32End = -1;
        ASSERT_TRUE(scenetest::LoadRecord(&cpnt, RecordData(BonusCpntRecord(Distinct())), nullptr, iKind, &i32End));
        EXPECT_EQ(i32End, 0) << iKind;
    }
}

TEST(BonusCpnt, ASoundListOfAnotherKindOrAShortRecordIsRefused) {
    // Both table entries are bonus components, so index 0 does resolve to an object, but to one
    // that is no sound list.
    CKBonusCpnt other;
    scenetest::TableResolver resolver;
    resolver.m_Objects = {&other, &other};
    CKBonusCpnt cpnt;
    // Emptied first, so that the text searched below can only come from this load.
    ClearLastRecordError();
    EXPECT_FALSE(scenetest::LoadRecord(&cpnt, RecordData(BonusCpntRecord(Distinct())), &resolver));
    EXPECT_NE(std::string(LastRecordError()).find("sound list"), std::string::npos);
    EXPECT_EQ(cpnt.m_pSoundList, nullptr);
    std::vector<uint8_t> cut = RecordData(BonusCpntRecord(Distinct(), 1));
    // Five bytes fewer cut into the last 8 of the record, well after the scale has been passed.
    cut.resize(cut.size() - 5);
    EXPECT_FALSE(scenetest::LoadRecord(&cpnt, cut, nullptr, 1));
    // Both refused records carry 10 for the scale, so a 1 here means that neither load left its
    // values behind.
    EXPECT_EQ(cpnt.m_fScale, 1.0f) << "nothing kept";
    ClearLastRecordError();
}

TEST(BonusCpnt, TheSharedMatrixTurnsScalesAndBobsWithTheGameTime) {
    struct Case {
        const char* name;
        float spin, amplitude, frequency, scale;
        uint32_t flags;
        float time;
        float expectAngle;  // of the right row about y, radians
        float expectY;
        float expectRowLength;
    };
    const float kQuarter = 1.5707964f;
    // Spin and bob rates count turns per second. In the third case 0.25 * 1 s is a quarter turn,
    // and the bob is at its top: 1 + 0.5 * sin(pi / 2) = 1.5. In the second, 0.5 * 4 s is two
    // whole turns, back at angle 0. The scale of 2 reaches the rows only with 1 in the bits from
    // bit 3 up.
    const Case cases[] = {
        {"no spin", 0.0f, 0.0f, 0.0f, 2.0f, 0, 3.7f, 0.0f, 1.0f, 1.0f},
        {"a whole number of turns", 0.5f, 0.0f, 0.0f, 2.0f, 0, 4.0f, 0.0f, 1.0f, 1.0f},
        {"a quarter turn and a bob top", 0.25f, 0.5f, 0.25f, 2.0f, 0, 1.0f, kQuarter, 1.5f, 1.0f},
        {"scale carried by the matrix", 0.0f, 0.0f, 0.0f, 2.0f, 1u << 3, 1.0f, 0.0f, 1.0f, 2.0f},
        {"scale mode 2 keeps the rows", 0.0f, 0.0f, 0.0f, 2.0f, 2u << 3, 1.0f, 0.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        CKBonusCpnt cpnt;
        BonusCpntSpec spec;
        spec.spinRate = c.spin;
        spec.bobAmplitude = c.amplitude;
        spec.bobFrequency = c.frequency;
        spec.heightOffset = 1.0f;
        spec.scale = c.scale;
        spec.flags = c.flags;
        ASSERT_TRUE(scenetest::LoadRecord(&cpnt, RecordData(BonusCpntRecord(spec)), nullptr));
        scenetest::TestTimer frame;
        // A single update with a step of 0.1 must give the whole angle for the time set, so the
        // matrix follows from the game time and is not summed up frame by frame.
        frame.Set(c.time, 0.1f);
        cpnt.UpdateSharedMatrix(&frame);
        const CMatrix& m = *cpnt.m_pSharedMatrix;
        const float fLength = Vector3Length(&m.m_Right);
        EXPECT_NEAR(fLength, c.expectRowLength, 1e-5f) << c.name;
        // Turned by an angle a about y, the right row is (cos a, 0, -sin a), hence the minus
        // before z. A scale multiplies both parts alike and leaves the angle as it is.
        EXPECT_NEAR(std::atan2(-m.m_Right.z, m.m_Right.x), c.expectAngle, 1e-4f) << c.name;
        EXPECT_NEAR(m.m_Pos.y, c.expectY, 1e-5f) << c.name;
        EXPECT_EQ(m.m_Pos.x, 0.0f) << c.name;
        cpnt.Release();
    }
}

}  // namespace worldbonus

// The records of the scene, its actors and the cinematic service: what they read and
// write for each load kind, the run-time bits cleared at load, and the bad data refused.
#include <gtest/gtest.h>

#include "core/loading/RecordErrors.h"
#include "gameplay/CKHook.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "scripting/cinematics/CKCinematicDoors.h"
#include "scripting/cinematics/CKCinematicSceneData.h"
#include "scripting/cinematics/scenes/CinematicFixture.h"
#include "support/graphics/TableResolver.h"
#include "writers/scripting/CinematicRecords.h"

namespace cinematictest {

using testdata::CinematicActorRecord;
using testdata::CinematicActorSpec;
using testdata::CinematicSceneRecord;
using testdata::CinematicSceneSpec;
using testdata::CinematicServiceRecord;
using testdata::CinematicServiceSpec;
using testdata::RecordData;

// A spec names an object by its index in m_Resolver's table, so the order of that table is part of
// the test data. Moving an entry changes what actors {0, 0} or a start door of 2 points to, and
// can turn a valid record into a refused one.
class CinematicRecordsTest : public CinematicFixture {
protected:
    void SetUp() override {
        CinematicFixture::SetUp();
        // 0 actor, 1 node, 2 start door, 3 prop, 4 band, 5 band, 6 screen, 7 listener,
        // 8 plain object, 9 animations
        m_Resolver.m_Objects = {&m_Actor, &m_Node, &m_Door, &m_Prop,     &m_aBands[0],
                                &m_aBands[1], &m_Screen, &m_Listener, &m_Plain, &m_Animations};
    }

    CinematicSceneSpec FullSpec() const {
        CinematicSceneSpec spec;
        // Both bits are among those a load keeps (0x2002 & 0x779A is still 0x2002), so this spec
        // can be saved back unchanged. A run-time bit here would break the round trip.
        spec.state = 0x2002;  // once, keep overlays
        spec.options = 0x9;
        // One actor record listed twice: duplicates are kept, so the scene ends up with two
        // entries pointing to the same object.
        spec.actors = {0, 0};
        // A start door is itself a node, so it may stand among the links as well as in its own
        // field.
        spec.links = {1, 2, 1};
        spec.startDoor = 2;
        // Only the low five bits of this byte outlast a load. 0x1B fits in them, so it comes back
        // as written.
        spec.transitions = 0x1B;
        // The low byte is red and the high byte alpha: 0x80402010 loads as r 0x10 and a 0x80.
        spec.bandColour = 0x80402010;
        spec.bandSize = 0.125f;
        spec.openingFade = 0.5f;
        spec.closingFade = 0.25f;
        spec.openingSlide = 0.75f;
        spec.closingSlide = 1.5f;
        spec.screenFade = 3.0f;
        spec.sector = 7;
        spec.entities = {3};
        // The plain object is accepted here, though the same index is refused as an actor or as an
        // entity.
        spec.sounds = 8;
        spec.takesCamera = 1;
        spec.cameraBlend = 0.4f;
        return spec;
    }

    testdata::TableResolver m_Resolver;
    CKCinematicSceneData m_Actor;
    StayingNode m_Node;
    CKStartDoor m_Door;
    Prop m_Prop;
    Thing m_Plain;
    CAnimationDictionary m_Animations;
};

TEST_F(CinematicRecordsTest, ASceneSavesWhatItLoadedAndClearsItsRunTimeBits) {
    // The default spec takes the same round trip, which covers a record whose arrays are empty.
    for (const CinematicSceneSpec& spec : {FullSpec(), CinematicSceneSpec{}}) {
        CKCinematicScene scene;
        ASSERT_TRUE(scenetest::LoadRecord(&scene, RecordData(CinematicSceneRecord(spec)), &m_Resolver))
            << LastRecordError();
        // The writer gets the table the resolver used, so a saved pointer can come out as the
        // index it was read from and the bytes can be compared whole.
        scenetest::TableWriter writer(m_Resolver.m_Objects);
        EXPECT_EQ(scenetest::SavedRecord(&scene, &writer), RecordData(CinematicSceneRecord(spec)));
    }
    CinematicSceneSpec spec = FullSpec();
    // With each bit set, the survivors show the load's mask: 0xFFFF less 0x8865 (bits 0, 2, 5, 6,
    // 11 and 15) leaves 0x779A. In the transitions, 0xFF less its top three bits leaves 0x1F.
    spec.state = 0xFFFF;
    spec.transitions = 0xFF;
    CKCinematicScene scene;
    ASSERT_TRUE(scenetest::LoadRecord(&scene, RecordData(CinematicSceneRecord(spec)), &m_Resolver));
    EXPECT_EQ(scene.m_ui16State, 0x779A) << "playing, played, 5, 6, 11 and 15 cleared";
    EXPECT_EQ(scene.m_ui8Transitions, 0x1F);
    // The current alpha is separate from the band colour's: it stands at 255 although the record
    // gives the colour an alpha of 0x80.
    EXPECT_EQ(scene.m_ui8CurrentAlpha, 255);
    EXPECT_EQ(scene.m_ui32ActorCount, 2u);
    ASSERT_NE(scene.m_ppActors, nullptr);
    EXPECT_EQ(scene.m_ppActors[1], &m_Actor);
    // The links are held as node pointers, so the door is compared through its node base.
    EXPECT_EQ(scene.m_ppLinks[1], static_cast<CKCinematicNode*>(&m_Door));
    EXPECT_EQ(scene.m_pStartDoor, &m_Door);
    EXPECT_EQ(scene.m_BandColour.r, 0x10);
    EXPECT_EQ(scene.m_BandColour.a, 0x80);
    EXPECT_EQ(scene.m_ui32Sector, 7u);
    EXPECT_EQ(scene.m_pSoundDictionary, &m_Plain);
    uint32_t ui32Entities = 0;
    EXPECT_EQ(scene.GetEntities(&ui32Entities)[0], &m_Prop);

    CKCinematicScene empty;
    ASSERT_TRUE(scenetest::LoadRecord(&empty, RecordData(CinematicSceneRecord({})), &m_Resolver));
    EXPECT_EQ(empty.m_ppActors, nullptr) << "an empty array is left null";
    EXPECT_EQ(empty.GetEntities(&ui32Entities), nullptr);
}

TEST_F(CinematicRecordsTest, TheSavedStateKeepsOptionsAndTheDisabledBitButNeverAPlayingScene) {
    CKCinematicScene scene;
    // Kind 4 carries only the state. It clears the same bits as the full record except bit 15,
    // which survives here: 0xFFFF becomes 0xF79A, not 0x779A.
    ASSERT_TRUE(scenetest::LoadRecord(&scene, RecordData(testdata::CinematicSceneStateRecord(0xFFFF)), &m_Resolver, 4));
    EXPECT_EQ(scene.m_ui16State, 0xF79A);
    EXPECT_FALSE(scene.IsPlaying());

    CKMemoryBuffer buffer;
    ASSERT_TRUE(buffer.Create(16, 16));
    CKMemoryStream writer;
    writer.SetAccess(CKStream::ACCESS_WRITE);
    ASSERT_TRUE(writer.Open(&buffer, 0, 0));
    // Bit 0 is set and still reaches the saved bytes: the save writes the state as it stands, and
    // the load is what drops the run-time bits. Read back, 0x4003 would become 0x4002.
    scene.m_ui16State = 0x4003;
    EXPECT_EQ(scene.Save(&writer, 4), 1);
    // This goes to the same stream as the save before it, so a stray byte from kind 5 would show
    // in the comparison below.
    EXPECT_EQ(scene.Save(&writer, 5), 1) << "other kinds write nothing";
    writer.Close();
    EXPECT_EQ(std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize()),
              RecordData(testdata::CinematicSceneStateRecord(0x4003)));

    // Starts at -1 so that the 0 checked below can only have come from the load.
    int32_t i32Read = -1;
    CKCinematicScene untouched;
    ASSERT_TRUE(scenetest::LoadRecord(&untouched, RecordData(testdata::CinematicSceneStateRecord(0x2)), &m_Resolver, 2,
                                      &i32Read));
    EXPECT_EQ(i32Read, 0) << "a localisation pass reads nothing";
}

TEST_F(CinematicRecordsTest, AfterLoadRaisesTheTransitionTimesToAHundredthOfASecond) {
    CinematicSceneSpec spec;
    // Zero, a negative time and one just under the limit are all raised to 0.01 s, while 0.5 and
    // exactly 0.01 stay as they are. The load accepts such times; the raise is checked once
    // AfterLoad has run.
    spec.openingFade = 0.0f;
    spec.closingFade = -2.0f;
    spec.openingSlide = 0.005f;
    spec.closingSlide = 0.5f;
    spec.screenFade = 0.01f;
    CKCinematicScene scene;
    ASSERT_TRUE(scenetest::LoadRecord(&scene, RecordData(CinematicSceneRecord(spec)), &m_Resolver));
    EXPECT_EQ(scene.AfterLoad(0), 1);
    EXPECT_FLOAT_EQ(scene.m_fOpeningFadeTime, 0.01f);
    EXPECT_FLOAT_EQ(scene.m_fClosingFadeTime, 0.01f);
    EXPECT_FLOAT_EQ(scene.m_fOpeningSlideTime, 0.01f);
    EXPECT_FLOAT_EQ(scene.m_fClosingSlideTime, 0.5f);
    EXPECT_FLOAT_EQ(scene.m_fScreenFadeTime, 0.01f);
}

TEST_F(CinematicRecordsTest, BadSceneRecordsAreRefusedAndLeaveTheSceneAsItWas) {
    // Each case starts from the full, valid spec and breaks one thing, so a refusal can be put
    // down to that field alone.
    struct Case {
        const char* what;
        CinematicSceneSpec spec;
    };
    std::vector<Case> cases;
    CinematicSceneSpec s = FullSpec();
    // Multiplied by four, 0x40000000 wraps to 0 in 32 bits, so a size check computed that way
    // would let it through. The 1000 links below are the plain case, too many without any
    // overflow.
    s.actorCount = 0x40000000;
    cases.push_back({"an actor count past the bytes left", s});
    s = FullSpec();
    s.linkCount = 1000;
    cases.push_back({"a link count past the bytes left", s});
    s = FullSpec();
    s.entityCount = 0xFFFFFFFF;
    cases.push_back({"an entity count past the bytes left", s});
    s = FullSpec();
    s.actors = {8};
    cases.push_back({"an actor that is no actor record", s});
    s = FullSpec();
    // The first link is valid and the second is an actor record, so the refusal comes after a good
    // entry. Even so, m_ppLinks has to stay null.
    s.links = {1, 0};
    cases.push_back({"a link that is no node", s});
    s = FullSpec();
    // Index 1 is a real node and would pass as a link; the start door needs the more derived
    // class.
    s.startDoor = 1;
    cases.push_back({"a start door that is another node", s});
    s = FullSpec();
    s.entities = {8};
    cases.push_back({"an entity that is no entity", s});
    for (const Case& c : cases) {
        CKCinematicScene scene;
        // A value unlike the spec's sector of 7, so a load that filled in some fields before
        // refusing would be caught.
        scene.m_ui32Sector = 99;
        // The last error outlives a load. Without this, the message of one case could satisfy the
        // check of the next.
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&scene, RecordData(CinematicSceneRecord(c.spec)), &m_Resolver)) << c.what;
        EXPECT_NE(std::string(LastRecordError()).find("cinematic scene"), std::string::npos) << c.what;
        EXPECT_EQ(scene.m_ppActors, nullptr) << c.what;
        EXPECT_EQ(scene.m_ppLinks, nullptr) << c.what;
        EXPECT_EQ(scene.m_ui32Sector, 99u) << c.what;
    }
    std::vector<uint8_t> bytes = RecordData(CinematicSceneRecord(FullSpec()));
    // All counts and references are good and only the last two bytes are missing, so the refusal
    // has to come from the length.
    bytes.resize(bytes.size() - 2);
    CKCinematicScene shortScene;
    EXPECT_FALSE(scenetest::LoadRecord(&shortScene, bytes, &m_Resolver)) << "a record cut short";
    EXPECT_EQ(shortScene.m_ppActors, nullptr);
}

TEST_F(CinematicRecordsTest, AnActorRecordReadsItsActorDictionaryOptionsAndBeacon) {
    CinematicActorSpec spec;
    spec.actor = 3;
    spec.animations = 9;
    spec.options = 5;
    spec.startBeacon[2] = 7;
    CKCinematicSceneData data;
    EXPECT_EQ(data.m_aui16StartBeacon[0], 0xFFFF);
    EXPECT_EQ(data.m_pAnimations, nullptr);
    // Set beforehand to show that a load clears it: the shadow is not in the record but is looked
    // up when a scene switches the actor on.
    data.m_pShadow = &m_Plain;
    int32_t i32Read = 0;
    ASSERT_TRUE(scenetest::LoadRecord(&data, RecordData(CinematicActorRecord(spec)), &m_Resolver, 0, &i32Read));
    EXPECT_EQ(i32Read, 17);
    EXPECT_EQ(data.m_pActor, &m_Prop);
    EXPECT_EQ(data.m_pAnimations, &m_Animations);
    EXPECT_EQ(data.m_ui8Options, 5);
    EXPECT_EQ(data.m_aui16StartBeacon[2], 7);
    EXPECT_EQ(data.m_pShadow, nullptr);
    EXPECT_EQ(data.GetEntity(), &m_Prop);
    // The empty result means that the actor record has nothing to save, unlike the scene and the
    // service, which write back what they read.
    scenetest::TableWriter writer(m_Resolver.m_Objects);
    EXPECT_TRUE(scenetest::SavedRecord(&data, &writer).empty()) << "the record is the level's";

    // The actor reference is still good and only the dictionary is wrong. The null m_pActor
    // checked below means that nothing is stored unless both references pass.
    spec.animations = 8;
    CKCinematicSceneData refused;
    EXPECT_FALSE(scenetest::LoadRecord(&refused, RecordData(CinematicActorRecord(spec)), &m_Resolver))
        << "a dictionary that is no animation dictionary";
    EXPECT_EQ(refused.m_pActor, nullptr);
}

TEST_F(CinematicRecordsTest, TheServiceRecordListsScenesOverlaysAndListeners) {
    CKCinematicScene aScenes[3];
    testdata::TableResolver resolver;
    // A copy of the fixture's table, so that the scenes can take indices 10 to 12 without moving
    // the ones the specs already use.
    resolver.m_Objects = m_Resolver.m_Objects;
    for (CKCinematicScene& scene : aScenes) resolver.m_Objects.push_back(&scene);  // 10 to 12
    CinematicServiceSpec spec;
    spec.scenes = {10, 11, 12};
    spec.topBand = 4;
    spec.bottomBand = 5;
    spec.fadeScreen = 6;
    // The list keeps its order and its duplicates, and takes the plain object as a listener.
    spec.listeners = {7, 8, 7};
    // Run-time values left over from play, which the load has to bring back to zero.
    m_pService->m_ui32HoldingCount = 2;
    m_pService->m_ui32SavedHoldMask = 3;
    m_pService->m_ui8Flags = 3;
    ASSERT_TRUE(scenetest::LoadRecord(m_pService.get(), RecordData(CinematicServiceRecord(spec)), &resolver))
        << LastRecordError();
    EXPECT_EQ(m_pService->m_ui32SceneCount, 3u);
    EXPECT_EQ(m_pService->m_ppScenes[2], &aScenes[2]);
    EXPECT_EQ(m_pService->m_pBottomBand, &m_aBands[1]);
    EXPECT_EQ(m_pService->m_pFadeScreen, &m_Screen);
    EXPECT_EQ(m_pService->m_ui32ListenerCount, 3u);
    // For 3 listeners: 3 rounded down to even is 2, plus two is 4. A count of 4 would give 6.
    EXPECT_EQ(m_pService->m_ui32ListenerCapacity, 4u) << "grown to the count, rounded down to even, plus two";
    EXPECT_EQ(m_pService->m_ppListeners[1], &m_Plain);
    EXPECT_EQ(m_pService->m_ui32HoldingCount, 0u);
    EXPECT_EQ(m_pService->m_ui32SavedHoldMask, 0u);
    EXPECT_EQ(m_pService->m_ui8Flags, 0);
    scenetest::TableWriter writer(resolver.m_Objects);
    EXPECT_EQ(scenetest::SavedRecord(m_pService.get(), &writer), RecordData(CinematicServiceRecord(spec)));

    // Kind 1 reads only the game value and leaves the lists in place; the cases below still expect
    // the three scenes loaded above.
    ASSERT_TRUE(scenetest::LoadRecord(m_pService.get(), RecordData(testdata::CinematicServiceGameRecord(42)), &resolver, 1));
    EXPECT_EQ(m_pService->m_ui32GameValue, 42u);

    struct Case {
        const char* what;
        CinematicServiceSpec spec;
    };
    std::vector<Case> cases;
    CinematicServiceSpec bad = spec;
    bad.sceneCount = 5000;
    cases.push_back({"a scene count past the bytes left", bad});
    bad = spec;
    bad.listenerCount = 0x7FFFFFFF;
    cases.push_back({"a listener count past the bytes left", bad});
    bad = spec;
    // One good scene, then an actor record. Had the new list been taken, the scene count would no
    // longer be 3.
    bad.scenes = {10, 0};
    cases.push_back({"a scene that is no scene", bad});
    bad = spec;
    bad.fadeScreen = 8;
    cases.push_back({"a fade screen that is no 2D object", bad});
    for (const Case& c : cases) {
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(m_pService.get(), RecordData(CinematicServiceRecord(c.spec)), &resolver))
            << c.what;
        EXPECT_NE(std::string(LastRecordError()).find("cinematic service"), std::string::npos) << c.what;
        // The service already holds a valid record here, so a refused load must leave the old
        // lists whole, not merely empty.
        EXPECT_EQ(m_pService->m_ui32SceneCount, 3u) << c.what << ": the service keeps its lists";
        EXPECT_EQ(m_pService->m_pFadeScreen, &m_Screen) << c.what;
    }
    // The service belongs to the fixture and outlives aScenes, so it has to let go of these
    // pointers before the test returns.
    m_pService->Release();
    EXPECT_EQ(m_pService->m_ppScenes, nullptr);
    EXPECT_EQ(m_pService->m_pTopBand, nullptr);
}

}  // namespace cinematictest

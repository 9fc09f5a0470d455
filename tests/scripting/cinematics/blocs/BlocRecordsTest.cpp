// The blocs' level records: each saves what it loads, and a record that lies (a count the
// stream cannot hold, a reference of the wrong kind, a time that is no number, an effect
// data class nobody registered) is refused with the loading error naming the bloc, and
// leaves the bloc as it was.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "graphics/SceneTestSupport.h"
#include "scripting/cinematics/blocs/BlocsRig.h"
#include "scripting/cinematics/blocs/CKControlCinematicBlocs.h"
#include "scripting/cinematics/blocs/CKDisplayPictureCinematicBloc.h"
#include "scripting/cinematics/blocs/CKGroupBlocCinematicBloc.h"
#include "scripting/cinematics/blocs/CKSoundEffectCinematicBlocs.h"

namespace cinematictest {
namespace {

using namespace testdata;

// NaN compares false with any number, so a check such as "less than zero" lets it through. That is
// why the tables below try it apart from negative values.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// References: 1 the scene, 2 an actor record, 3 an object of no bloc's kind, 10 a 2D
// object, 20 and 21 nodes, 30 and 31 event operands, 40 and 41 particle nodes, 50 a camera,
// 51 a scene node.
class BlocRecordsTest : public BlocsRig {
protected:
    // The rig's SetUp comes first because the map is added to, not replaced. The two child blocs
    // are made before the insert, since it stores their pointers. Insert keeps an existing entry,
    // so a number the rig already uses would not be changed here.
    void SetUp() override {
        BlocsRig::SetUp();
        m_pChildA = Add<TestBloc>();
        m_pChildB = Add<TestBloc>();
        m_Resolver.m_Objects.insert({{2, &m_Record}, {3, &m_Thing}, {10, &m_Picture}, {20, m_pChildA},
                                     {21, m_pChildB}, {30, &m_OperandA}, {31, &m_OperandB}, {40, &m_aEmitters[0]},
                                     {41, &m_aEmitters[1]}, {50, &m_Camera}, {51, &m_Node}});
    }
    // Loads the record into the object and expects it to save the same bytes.
    void ExpectRoundTrip(CKObject* a_pObject, const Record& a_Record) {
        // The ASSERT leaves only this helper, so after a failed load the calling test still runs
        // its own checks. Equal bytes alone don't show that a value reached the right member,
        // which is why the tests look at fields afterwards.
        const std::vector<uint8_t> bytes = RecordData(a_Record);
        ASSERT_TRUE(scenetest::LoadRecord(a_pObject, bytes, &m_Resolver)) << LastRecordError();
        MapRefWriter writer(m_Resolver);
        EXPECT_EQ(scenetest::SavedRecord(a_pObject, &writer), bytes);
    }
    template <class T>
    T* Fresh() {
        // Clears the scene pointer after Add, whatever it was set to. A scene found after a load
        // then came from the record, and after a refused load the pointer must still be null.
        T* p = Add<T>();
        p->m_pScene = nullptr;
        return p;
    }

    CKCinematicSceneData m_Record;
    Thing m_Thing, m_OperandA, m_OperandB;
    Band m_Picture;
    FakeEmitter m_aEmitters[2];
    TestCamera m_Camera;
    CNode m_Node;
    TestBloc* m_pChildA = nullptr;
    TestBloc* m_pChildB = nullptr;
};

TEST_F(BlocRecordsTest, APictureSavesWhatItLoads) {
    PictureBlocSpec spec;
    spec.head = Head(kRuns | CKDisplayPictureCinematicBloc::kFlagGlide);
    spec.head.actor = 2;
    spec.picture = 10;
    // The colour is packed with red in the lowest byte and alpha in the highest: 0x80402010 gives
    // r = 0x10 and a = 0x80. Checking both ends catches a swapped byte order that a round trip
    // would hide.
    spec.colour = 0x80402010;
    spec.moveTime = 1.5f;
    spec.startX = 0.1f, spec.endY = 0.9f;
    spec.alphas[0] = 7, spec.alphas[1] = 8, spec.alphas[2] = 9;
    auto* pBloc = Fresh<CKDisplayPictureCinematicBloc>();
    ExpectRoundTrip(pBloc, PictureBlocRecord(spec));
    EXPECT_EQ(pBloc->m_pPicture, &m_Picture);
    EXPECT_EQ(pBloc->m_Colour.r, 0x10);
    EXPECT_EQ(pBloc->m_Colour.a, 0x80);
    EXPECT_FLOAT_EQ(pBloc->m_fMoveTime, 1.5f);
    EXPECT_FLOAT_EQ(pBloc->m_afEnd[1], 0.9f);
    EXPECT_EQ(pBloc->m_aui8Alphas[2], 9);
    EXPECT_EQ(pBloc->m_pActor, &m_Record);
}

TEST_F(BlocRecordsTest, AGroupSavesWhatItLoads) {
    GroupBlocSpec spec;
    spec.head = Head();
    // The order of the list is kept: reference 21 comes second, so it must be found at index 1.
    spec.children = RefList({20, 21});
    spec.entry = 20;
    spec.exit = 21;
    auto* pBloc = Fresh<CKGroupBlocCinematicBloc>();
    ExpectRoundTrip(pBloc, GroupBlocRecord(spec));
    ASSERT_EQ(pBloc->m_ui32ChildCount, 2u);
    EXPECT_EQ(pBloc->m_ppChildren[1], m_pChildB);
    EXPECT_EQ(pBloc->m_pEntry, m_pChildA);
    EXPECT_EQ(pBloc->m_pExit, m_pChildB);
    // Without children the array stays empty.
    spec.children = RefList({});
    // Loads into the same bloc again, so the array of two from the first load has to give way to
    // none. Entry and exit still name 20 and 21, which shows that a load accepts them when they
    // are not in the child list.
    ExpectRoundTrip(pBloc, GroupBlocRecord(spec));
    EXPECT_EQ(pBloc->m_ppChildren, nullptr);
}

TEST_F(BlocRecordsTest, ACameraBlocSavesWhatItLoads) {
    CameraBlocSpec spec;
    spec.head = Head(kRuns | CKManageCameraCinematicBloc::kFlagTimed);
    spec.camera = 50;
    spec.target = 51;
    spec.curve = 12;
    auto* pBloc = Fresh<CKManageCameraCinematicBloc>();
    ExpectRoundTrip(pBloc, CameraBlocRecord(spec));
    EXPECT_EQ(pBloc->m_pCamera, &m_Camera);
    EXPECT_EQ(pBloc->m_pTargetNode, &m_Node);
    EXPECT_EQ(pBloc->m_ui8BlendCurve, 12);
    // The duration is the spec's default of 2 seconds, as the test doesn't set it. The remaining
    // time is running state and must start at its "not handed over" mark after a load.
    EXPECT_FLOAT_EQ(pBloc->m_fDuration, 2.0f);
    EXPECT_FLOAT_EQ(pBloc->m_fRemaining, CKManageCameraCinematicBloc::kNotHandedOver);
}

TEST_F(BlocRecordsTest, AStartEventBlocSavesItsList) {
    StartEventBlocSpec spec;
    spec.head = Head();
    spec.events = RefList({30, 31});
    auto* pBloc = Fresh<CKStartEventCinematicBloc>();
    ExpectRoundTrip(pBloc, StartEventBlocRecord(spec));
    ASSERT_EQ(pBloc->m_Events.m_ui32Count, 2u);
    EXPECT_EQ(pBloc->m_Events.m_ppEntries[0], &m_OperandA);
    // The bloc's list points into the pool of the trigger service instead of an array of its own.
    // This is the first list loaded, so its slice begins at the start of the pool.
    EXPECT_EQ(pBloc->m_Events.m_ppEntries, m_Events.m_Pool.data()) << "a slice of the trigger service's pool";
}

TEST_F(BlocRecordsTest, TheHeadOnlyAndPauseRecordsSaveWhatTheyLoad) {
    CinematicBlocHeadSpec head = Head(kRuns | CKCinematicNode::kFlagOnce);
    head.actor = 2;
    // This bloc's record is nothing but the head, so the head's own writer is enough to build it.
    ExpectRoundTrip(Fresh<CKLockUnlockCinematicBloc>(), CinematicBlocHeadRecord(head));
    PauseBlocSpec pause;
    pause.head = Head();
    auto* pPause = Fresh<CKPauseCinematicBloc>();
    ExpectRoundTrip(pPause, PauseBlocRecord(pause));
    EXPECT_FLOAT_EQ(pPause->m_fDuration, 1.5f);
}

TEST_F(BlocRecordsTest, AParticleBlocSavesWhatItLoadsAndItsEmittersRunUnseen) {
    ParticleBlocSpec spec;
    spec.head = Head(kRuns | CKParticleCinematicBloc::kFlagTimed);
    spec.emitters = RefList({40, 41});
    auto* pBloc = Fresh<CKParticleCinematicBloc>();
    ExpectRoundTrip(pBloc, ParticleBlocRecord(spec));
    ASSERT_EQ(pBloc->m_ui32EmitterCount, 2u);
    EXPECT_EQ(pBloc->m_ppEmitters[1], &m_aEmitters[1]);
    // Loading only resolves the emitters; the later AfterLoad pass sets the flag on them. The
    // comparison is exact, so no other flag may be set on the emitters.
    pBloc->AfterLoad(0);
    for (FakeEmitter& e : m_aEmitters) EXPECT_EQ(e.m_ui32Flags, CKParticlesNodeInterface::kFlagAlwaysUpdate);
}

// A case of a refused record: the object it goes to, its bytes, whether they are cut
// short by a byte, the record's name and a part of the fault's text.
struct BlocRefusal {
    const char* name;
    // Called in the loop rather than when the table is built, so a case gets its own new bloc just
    // before its record is loaded.
    std::function<CKCinematicBloc*()> make;
    std::vector<uint8_t> bytes;
    bool cut;
    const char* record;
    const char* fault;
};

TEST_F(BlocRecordsTest, RecordsThatLieAreRefusedAndLeaveTheBlocAsItWas) {
    // Names in lower case make the bloc that takes a record; the same names with a capital make
    // the record's bytes. A row in the table pairs the two.
    auto picture = [&] { return Fresh<CKDisplayPictureCinematicBloc>(); };
    auto group = [&] { return Fresh<CKGroupBlocCinematicBloc>(); };
    auto camera = [&] { return Fresh<CKManageCameraCinematicBloc>(); };
    auto events = [&] { return Fresh<CKStartEventCinematicBloc>(); };
    auto pause = [&] { return Fresh<CKPauseCinematicBloc>(); };
    auto particles = [&] { return Fresh<CKParticleCinematicBloc>(); };
    auto lock = [&] { return Fresh<CKLockUnlockCinematicBloc>(); };

    // A good record is kept for a kind of bloc, and the helper after it copies that record,
    // applies one change and returns the bytes. The fault under test is then the only one, and the
    // good record stays unchanged for the next row.
    PictureBlocSpec goodPicture;
    goodPicture.head = Head();
    goodPicture.picture = 10;
    auto Picture = [&](auto change) {
        PictureBlocSpec s = goodPicture;
        change(s);
        return RecordData(PictureBlocRecord(s));
    };
    GroupBlocSpec goodGroup;
    goodGroup.head = Head();
    // Two good children let a case spoil the second alone. Faults count from zero, so the list 20,
    // 3 is reported as child 1.
    goodGroup.children = RefList({20, 21});
    auto Group = [&](auto change) {
        GroupBlocSpec s = goodGroup;
        change(s);
        return RecordData(GroupBlocRecord(s));
    };
    CameraBlocSpec goodCamera;
    goodCamera.head = Head();
    goodCamera.camera = 50;
    auto Camera = [&](auto change) {
        CameraBlocSpec s = goodCamera;
        change(s);
        return RecordData(CameraBlocRecord(s));
    };
    ParticleBlocSpec goodParticles;
    goodParticles.head = Head();
    goodParticles.emitters = RefList({40});
    auto Particles = [&](auto change) {
        ParticleBlocSpec s = goodParticles;
        change(s);
        return RecordData(ParticleBlocRecord(s));
    };
    StartEventBlocSpec goodEvents;
    goodEvents.head = Head();
    PauseBlocSpec goodPause;
    goodPause.head = Head();

    // The huge counts must be refused against the bytes left, before memory is asked for:
    // 0x40000000 is 1073741824, and four times that wraps to 0 in 32 bits. Wrong references use
    // numbers that do resolve, such as 3 or 10, so the kind check is what refuses them. The bare
    // lock record is reported as plain "cinematic bloc", the name used for the head.
    const BlocRefusal cases[] = {
        {"picture of no 2D kind", picture, Picture([](auto& s) { s.picture = 3; }), false, "cinematic picture bloc",
         "names no 2D object"},
        {"negative fade", picture, Picture([](auto& s) { s.fadeTime = -1.0f; }), false, "cinematic picture bloc",
         "fade, hold or move time of -1"},
        {"position no number", picture, Picture([](auto& s) { s.endX = kNaN; }), false, "cinematic picture bloc",
         "screen position"},
        {"picture cut", picture, Picture([](auto&) {}), true, "cinematic picture bloc", "ends early"},
        {"group count past the stream", group, Group([](auto& s) { s.children = RefListSpec{0x40000000u, {}}; }),
         false, "cinematic group bloc", "1073741824 children"},
        {"child of no node kind", group, Group([](auto& s) { s.children = RefList({20, 3}); }), false,
         "cinematic group bloc", "child 1 names no cinematic node"},
        {"child naming nothing", group, Group([](auto& s) { s.children = RefList({kNoRef}); }), false,
         "cinematic group bloc", "child 0"},
        {"exit of no node kind", group, Group([](auto& s) { s.exit = 3; }), false, "cinematic group bloc",
         "entry or exit"},
        {"group cut", group, Group([](auto&) {}), true, "cinematic group bloc", "ends early"},
        {"camera of no camera kind", camera, Camera([](auto& s) { s.camera = 3; }), false, "cinematic camera bloc",
         "names no camera"},
        {"target of no node kind", camera, Camera([](auto& s) { s.target = 10; }), false, "cinematic camera bloc",
         "names no scene node"},
        {"negative blend", camera, Camera([](auto& s) { s.blendTime = -0.5f; }), false, "cinematic camera bloc",
         "blend time"},
        {"duration no number", camera, Camera([](auto& s) { s.duration = kNaN; }), false, "cinematic camera bloc",
         "duration"},
        {"negative duration", camera, Camera([](auto& s) { s.duration = -1.0f; }), false, "cinematic camera bloc",
         "duration of -1"},
        {"emitter count past the stream", particles,
         Particles([](auto& s) { s.emitters = RefListSpec{0x7FFFFFFFu, {40}}; }), false, "cinematic particle bloc",
         "2147483647 emitters"},
        {"emitter of no particle kind", particles, Particles([](auto& s) { s.emitters = RefList({40, 10}); }), false,
         "cinematic particle bloc", "emitter 1 names no particle node"},
        {"particle duration no number", particles, Particles([](auto& s) { s.duration = kNaN; }), false,
         "cinematic particle bloc", "duration"},
        {"event count past the stream",
         events,
         RecordData([&](ByteWriter& out) {
             // Written by hand so that the count and the entries can disagree: a whole head, then
             // a count of 1000 followed by a single reference.
             CinematicBlocHeadRecord(goodEvents.head)(out);
             out.U32(1000).Ref(30);
         }),
         false, "cinematic start-event bloc", "event list"},
        {"pause duration no number", pause, RecordData(PauseBlocRecord([&] {
             // A lambda called on the spot gives a changed copy of the good record inside the
             // table, for a kind that has no helper of its own.
             PauseBlocSpec s = goodPause;
             s.duration = kNaN;
             return s;
         }())),
         false, "cinematic pause bloc", "duration"},
        {"pause cut", pause, RecordData(PauseBlocRecord(goodPause)), true, "cinematic pause bloc", "ends early"},
        {"lock head cut", lock, RecordData(CinematicBlocHeadRecord(Head())), true, "cinematic bloc", "ends early"},
        {"actor of no record kind", lock, RecordData(CinematicBlocHeadRecord([&] {
             CinematicBlocHeadSpec h = Head();
             h.actor = 3;
             return h;
         }())),
         false, "cinematic bloc", "no actor record"},
    };
    for (const BlocRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        CKCinematicBloc* pBloc = c.make();
        // The head carries flags and a scene as well, and a fault may come well after it in the
        // record. Taking the flags before the load shows whether a refused record left its head
        // behind in the bloc.
        const uint32_t ui32Flags = pBloc->m_ui32Flags;
        ExpectRefused(pBloc, c.bytes, c.cut, &m_Resolver, c.record, c.fault);
        EXPECT_EQ(pBloc->m_pScene, nullptr) << "nothing of the record kept";
        EXPECT_EQ(pBloc->m_ui32Flags, ui32Flags);
    }
}

TEST_F(BlocRecordsTest, ALightningBlocIsRefusedWhileItsDataClassIsNotRegistered) {
    auto* pBloc = Fresh<CKLightningCinematicBloc>();
    // This fixture registers no data class, so a new bloc has no data object. The fault names the
    // class both ways: 102 times 64 plus 12 is 6540.
    EXPECT_EQ(pBloc->GetFxData(), nullptr);
    LightningBlocSpec spec;
    spec.head = Head();
    spec.data = {0x4C, 0x16, 0, 0, 2, 0x84};
    ExpectRefused(pBloc, RecordData(LightningBlocRecord(spec)), false, &m_Resolver, "cinematic lightning bloc",
                  "class 6540 (category 12, class 102) is not registered");
    EXPECT_EQ(pBloc->m_pScene, nullptr);
}

class LightningRecordTest : public BlocRecordsTest {
protected:
    // Registers the data class for as long as the fixture lives. As a member it is in place before
    // SetUp and the test body run, which matters because a bloc already has its data object when
    // it is made.
    ScopedClassOverride m_DataClass = OverrideClass<TestLightningData>();
};

TEST_F(LightningRecordTest, ALightningBlocSavesItsBeaconsDataAndDuration) {
    LightningBlocSpec spec;
    spec.head = Head(kRuns | CKLightningCinematicBloc::kFlagTimed);
    // The four words of a beacon handle are given different values, so a swapped pair would show.
    // The last word is the beacon number, which is the part checked for the end beacon.
    spec.start.words[0] = 0, spec.start.words[1] = 1, spec.start.words[2] = 2, spec.start.words[3] = 3;
    spec.end.words[3] = 9;
    // The first two bytes are stored low byte first: 0x4C, 0x16 is 0x164C, or 5708. The fifth byte
    // is the variant.
    spec.data = {0x4C, 0x16, 0, 0, 2, 0x84};  // node class 5708, variant 2, flags
    spec.duration = 2.5f;
    auto* pBloc = Fresh<CKLightningCinematicBloc>();
    ExpectRoundTrip(pBloc, LightningBlocRecord(spec));
    EXPECT_EQ(pBloc->m_StartBeacon, (CKBeaconHandle{0, 1, 2, 3}));
    EXPECT_EQ(pBloc->m_EndBeacon.m_ui16Beacon, 9);
    EXPECT_FLOAT_EQ(pBloc->m_fDuration, 2.5f);
    // The cast succeeds only if the bloc made its data from the class registered by this fixture.
    auto* pData = dynamic_cast<TestLightningData*>(pBloc->m_pFxObject);
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(pData->GetNodeFxClassId(), 5708);
    EXPECT_EQ(pData->GetVariant(), 2);
    // The embedded data isn't in the reference table, so it relies on its bloc to pass these calls
    // on. One entry in each list shows that a pass arrives once, with its argument unchanged.
    pBloc->AfterLoad(0);
    pBloc->Notify(0);
    EXPECT_EQ(pData->m_AfterLoads, std::vector<int>{0}) << "the embedded data hears the passes from its bloc";
    EXPECT_EQ(pData->m_Notified, std::vector<int>{0});
}

TEST_F(LightningRecordTest, ARefusedDataOrDurationLeavesTheOldData) {
    auto* pBloc = Fresh<CKLightningCinematicBloc>();
    // One bloc serves the whole table, so its first data object must outlast the refusals one
    // after another.
    CKObject* pOld = pBloc->m_pFxObject;
    ASSERT_NE(pOld, nullptr);
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        float duration;
        bool cut;
        const char* fault;
    };
    // In the last two cases the data itself is good and the fault comes after it, in the duration.
    // New data may therefore replace the old only once the duration has been read and accepted. A
    // cut duration gives the same text as bad data, while NaN has a text of its own.
    const Case cases[] = {
        {"data refused", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, 1.0f, false, "effect data or the duration"},
        {"duration no number", {0x4C, 0x16, 0, 0, 2, 0x84}, kNaN, false, "duration that is no number"},
        {"duration cut", {0x4C, 0x16, 0, 0, 2, 0x84}, 1.0f, true, "effect data or the duration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LightningBlocSpec spec;
        spec.head = Head();
        spec.data = c.data;
        spec.duration = c.duration;
        ExpectRefused(pBloc, RecordData(LightningBlocRecord(spec)), c.cut, &m_Resolver, "cinematic lightning bloc",
                      c.fault);
        // Compares the pointer, not the contents: the bloc must still hold the very object it had
        // before the load, not a new one with equal values.
        EXPECT_EQ(pBloc->m_pFxObject, pOld);
        EXPECT_EQ(pBloc->m_pScene, nullptr);
    }
}

}  // namespace
}  // namespace cinematictest

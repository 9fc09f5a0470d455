// The level groups and the level potion seen from outside: what the potion reads from its
// record (and refuses), what it writes back, and what it asks of the effects, the hero,
// the camera, the collision service, the sounds and the game manager frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKRandom15.h"
#include "core/math/CKVisualRandom.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "devices/sound/SoundRig.h"
#include "devices/input/CKInput.h"
#include "devices/input/CKVibrationData.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/screen/CKBlurNodeFx.h"
#include "effects/screen/CKFlashNode2dFx.h"
#include "effects/screen/CKHDRNodeFx.h"
#include "gameplay/level/CKCommonBaseGroup.h"
#include "effects/overlays/CKDistortionFxData.h"
#include "effects/arcs/CKElectricArcFxData.h"
#include "effects/arcs/CKElectricArcNodeFx.h"
#include "effects/screen/CKFlashFxData.h"
#include "gameplay/level/CKGrpLevelManager.h"
#include "graphics/postfx/CDistortionScreenData.h"
#include "gameplay/level/CKGrpY6LevelPotion.h"
#include "graphics/SceneTestSupport.h"
#include "gameplay/PotionFakes.h"
#include "graphics/render/CGeometry.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/scene/KitScene.h"
#include "support/core/EngineFixture.h"
#include "support/core/MapResolver.h"
#include "writers/gameplay/PotionRecords.h"

namespace potiontest {

using testdata::PotionSpec;
using testdata::RecordData;

using Potion = CKGrpY6LevelPotion;

// References written back as the words the test's resolver maps to them.
class MapWriter : public CKSavingManager {
public:
    // Searches the resolver's map backwards, from object to word. Null and an object that is not
    // in the map both give -1, and 4 is returned in either case for the one word written.
    int32_t WriteObjectRef(CKStream* a_pStream, CKObject* a_pObject) override {
        int32_t i32Ref = -1;
        for (const auto& [i32Word, pObject] : m_pResolver->m_Objects)
            if (a_pObject && pObject == a_pObject) i32Ref = i32Word;
        a_pStream->WriteI32(i32Ref);
        return 4;
    }
    // Has to be set before a save that writes a reference, as WriteObjectRef uses it without a
    // check.
    testdata::MapResolver* m_pResolver = nullptr;
};

// Words that stand for the fixture's objects in a record. They start at 1, so none of them meets
// the -1 that MapWriter writes for no object.
enum Ref : int32_t {
    REF_SPARKLE = 1,
    REF_AURA,
    REF_QUAKE,
    REF_MARKER,
    REF_GLOW_A,
    REF_GLOW_B,
    REF_VIBRATION,
    REF_VOLUME,
    REF_SOUNDS,
    REF_ANIMATION,
};

// Fixture around one potion whose surroundings are fakes. Load feeds it a record built from a
// PotionSpec, Frame moves the journal's clock and the potion on together, and the tests read the
// potion's phase bits, the state of the fakes and the times in the journal.
class PotionTest : public soundtest::SoundRig {
protected:
    void SetUp() override {
        SoundRig::SetUp();
        // The journal is shared by the whole program, so events of an earlier test would otherwise
        // be counted here.
        Journal::Get().Clear();
        Journal::Get().m_fNow = 0.0f;
        // Fixed seeds make the random parts, such as the arc's sideways reach and the next sound's
        // delay, the same from run to run.
        CKRandom15::Seed(7);
        CKVisualRandom::Seed(7);
        ClearLastRecordError();

        m_Heroes.Add(&m_Hero);
        m_Game.m_pHeroGroup = &m_Heroes;
        m_Game.m_pManagers = &m_Managers;
        m_Managers.AddMember(&m_Weather);
        // A later member is listed ahead of an earlier one, so the search for the weather has to
        // pass over this member of another class.
        m_Managers.AddMember(&m_Other);  // listed first
        // Kept so that TearDown can put it back; the registered manager outlives the test, while
        // m_Game does not.
        m_pPreviousGame = CKYellowPages::GetGameManager();
        CKYellowPages::SetGameManager(&m_Game);
        CKYellowPages::SetSrvFx(&m_Fx);
        CKYellowPages::SetSrvCamera(&m_Camera);
        CKYellowPages::SetSrvCollision(&m_Collision);
        // The order counts: the first free node is taken, so at a start the flash and the arc go
        // to the A nodes, and the first flash that follows gets flash B while A is still held.
        for (CKFxNodeInterface* pNode : std::initializer_list<CKFxNodeInterface*>{
                 &m_FlashA, &m_FlashB, &m_ArcA, &m_ArcB, &m_Distortion})
            m_Fx.Pool(pNode);

        CKWave* pWave = MakeWave(60.0f, 8000);
        m_pSounds = Make<CKSoundDictionaryID>();
        // One entry for each sound slot that the potion plays by its SOUND_ number. The count has
        // to match the size of the array.
        m_pSounds->m_ppSounds = new CKSound*[7];
        m_pSounds->m_ui32Count = 7;
        for (int i = 0; i < 7; ++i) m_pSounds->m_ppSounds[i] = MakeSound(pWave);
        m_pVibration = Make<CKVibrationData>();
        // What a reference in a record turns into on loading. MapWriter goes through the same
        // table the other way when saving.
        m_Resolver.m_Objects = {{REF_SPARKLE, &m_Sparkle}, {REF_AURA, &m_Aura},       {REF_QUAKE, &m_Quake},
                                {REF_MARKER, &m_Marker},   {REF_GLOW_A, &m_GlowA},    {REF_GLOW_B, &m_GlowB},
                                {REF_VIBRATION, m_pVibration}, {REF_VOLUME, &m_Volume}, {REF_SOUNDS, m_pSounds},
                                {REF_ANIMATION, &m_Animation}};
    }
    void TearDown() override {
        // The services point at members of this fixture, so they are taken out before those
        // members are destroyed.
        CKYellowPages::SetSrvCollision(nullptr);
        CKYellowPages::SetSrvCamera(nullptr);
        CKYellowPages::SetSrvFx(nullptr);
        CKYellowPages::SetGameManager(m_pPreviousGame);
        SoundRig::TearDown();
    }

    // A record with its references filled in and the remaining fields at the PotionSpec defaults,
    // such as a duration of 10. Most tests change a field or two from here.
    static PotionSpec Spec() {
        PotionSpec spec;
        spec.sparkleNode = REF_SPARKLE;
        spec.auraNode = REF_AURA;
        spec.cameraQuake = REF_QUAKE;
        spec.markerNode = REF_MARKER;
        spec.glowNodes[0] = REF_GLOW_A;
        spec.glowNodes[1] = REF_GLOW_B;
        spec.vibration = REF_VIBRATION;
        spec.waveVolume = REF_VOLUME;
        spec.soundList = REF_SOUNDS;
        spec.heroAnimation = REF_ANIMATION;
        return spec;
    }
    void Load(const PotionSpec& a_Spec) {
        // A failed ASSERT leaves just this helper and not the test that called it, so the test
        // carries on and further failures may follow from this one.
        ASSERT_TRUE(scenetest::LoadRecord(&m_Potion, RecordData(testdata::PotionRecord(a_Spec)), &m_Resolver))
            << LastRecordError();
    }
    void Frame(float a_fDelta) {
        // The clock moves before the update, so an event in this frame is stamped with the time at
        // the frame's end.
        Journal::Get().m_fNow += a_fDelta;
        m_Timer.m_afDelta[0] = a_fDelta;
        m_Potion.Update(&m_Timer);
    }
    // Frames of a_fDelta until the predicate holds (at most a_iLimit); the frames taken.
    template <class F>
    int FramesUntil(float a_fDelta, F a_Done, int a_iLimit = 1000) {
        // The predicate is asked after a frame, so at least one frame runs even if it holds
        // already. A result of -1 means the limit was reached, which callers catch by asserting
        // more than 0.
        for (int i = 1; i <= a_iLimit; ++i) {
            Frame(a_fDelta);
            if (a_Done()) return i;
        }
        return -1;
    }
    void ResetNodes() {
        // Called between the cases of a loop, so that the next case borrows from unused nodes, A
        // before B, and counts its starts from zero.
        for (auto* pNode : {&m_FlashA, &m_FlashB}) pNode->Reset();
        for (auto* pNode : {&m_ArcA, &m_ArcB}) pNode->Reset();
        m_Distortion.Reset();
    }
    bool Playing(int a_iSound) const { return m_pSounds->m_ppSounds[a_iSound]->IsPlaying(); }
    // True when all the given bits are set. The negation of several bits therefore means that at
    // least one is missing, not that none is set.
    bool Phase(uint32_t a_ui32Bits) const { return (m_Potion.m_ui32PhaseFlags & a_ui32Bits) == a_ui32Bits; }

    Potion m_Potion;
    PotionGame m_Game;
    CKGameManagerInterface* m_pPreviousGame = nullptr;
    FakeHero m_Hero;
    FakeHeroGroup m_Heroes;
    CKGrpLevelManager m_Managers;
    testdata::RecordingWeather m_Weather;
    PlainMember m_Other;
    testdata::RecordingFxService m_Fx;
    FakeCamera m_Camera;
    FakeCollision m_Collision;
    FakeFxNode m_FlashA{"flash.a", CKFlashNode2dFx::kClassId};
    FakeFxNode m_FlashB{"flash.b", CKFlashNode2dFx::kClassId};
    FakeArcNode m_ArcA{"arc.a"};
    FakeArcNode m_ArcB{"arc.b"};
    FakeDistortionNode m_Distortion;
    FakeParticles m_Sparkle{"sparkle"}, m_Aura{"aura"}, m_Marker{"marker"}, m_GlowA{"glow.a"}, m_GlowB{"glow.b"};
    FakeQuakeLauncher m_Quake;
    PlainMember m_Volume, m_Animation;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CKVibrationData* m_pVibration = nullptr;
    testdata::MapResolver m_Resolver;
    inputtest::SetTimer m_Timer;
};

// ---------------------------------------------------------------- the groups

TEST(LevelGroups, IdentitiesKindsAndRoots) {
    CKCommonBaseGroup common;
    CKGrpLevelManager managers;
    CKGrpY6LevelPotion potion;
    // A group has to answer to its own id and to the second one. That differs from its own just
    // for the level manager, which is also a kind of 5956.
    const struct {
        CKGroup* group;
        uint32_t id;
        uint32_t alsoKindOf;
        bool root;
    } cases[] = {{&common, 6340, 6340, false}, {&managers, 5700, 5956, true}, {&potion, 2244, 2244, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(MakeClassId(c.group->GetCategory(), c.group->GetClassIndex()), c.id);
        EXPECT_TRUE(c.group->IsKindOf(c.id) && c.group->IsKindOf(c.alsoKindOf)) << c.id;
        EXPECT_TRUE(c.group->IsKindOf(CKGroup::kClassId)) << c.id;
        EXPECT_EQ(c.group->IsRoot(), c.root) << c.id;
    }
    EXPECT_FALSE(common.IsKindOf(5956));
    EXPECT_EQ(CKCommonBaseGroup::kParentGroupIndex, 1u);
    // 89 is the level manager's class index: 89 * 64 + 4 = 5700, its id in the table above.
    EXPECT_EQ(CKGrpY6LevelPotion::kParentGroupIndex, 89u);
}

TEST(LevelGroups, TheWeatherCentreIsTheFirstMemberOfItsClass) {
    CKGrpLevelManager managers;
    // Without members there is nothing to find, and the answer is null.
    EXPECT_EQ(managers.FindWeatherCenter(), nullptr);
    PlainMember other;
    testdata::RecordingWeather first, second;
    managers.AddMember(&second);
    managers.AddMember(&first);
    managers.AddMember(&other);
    // Members are searched from the last one added: other is passed over for its class, then first
    // comes ahead of second, which was added before it.
    EXPECT_EQ(managers.FindWeatherCenter(), &first);
}

// ---------------------------------------------------------------- borrowing effect nodes

// A record of a global effect class.
class GlobalRecord : public CKFxData {
public:
    uint32_t GetClassIndex() const override { return 2045; }
    int32_t GetNodeFxClassId() const override { return static_cast<int32_t>(CKHDRNodeFx::kClassId); }
    // Makes BorrowFxNode look through the service's global nodes, by the node class given above,
    // and not through the pools.
    bool IsGlobal() const override { return true; }

protected:
    bool LoadFields(CKStream*) override { return true; }
    void SaveFields(CKStream*) override {}
};

TEST(BorrowFxNode, PooledRecordsTakeTheFirstFreeNodeAndGlobalOnesRetargetTheirNode) {
    CKFlashFxData flash;
    int owner = 0, other = 0;
    // This runs before a service is registered, so it depends on earlier tests having taken theirs
    // out again.
    EXPECT_EQ(BorrowFxNode(&flash, &owner, true), nullptr) << "no effect service";
    testdata::RecordingFxService fx;
    CKYellowPages::SetSrvFx(&fx);
    const uint32_t ui32Flash = CKFlashNode2dFx::kClassId;
    FakeFxNode busy{"busy", ui32Flash}, reserved{"reserved", ui32Flash}, free1{"free1", ui32Flash}, free2{"free2", ui32Flash};
    // Two ways of not being free: busy lacks the idle bit, and reserved is idle but has an owner.
    // Both stand ahead of the free nodes in the pool, so the search has to skip them.
    busy.m_ui8Flags = 0;
    reserved.m_ui8Flags = CKFxNodeInterface::kIdle | CKFxNodeInterface::kOwned;
    for (FakeFxNode* p : {&busy, &reserved, &free1, &free2}) fx.Pool(p);
    FakeFxNode otherVariant{"variant", ui32Flash};
    // A free node of the same class under variant 1. It must stay untouched, even when the pool of
    // variant 0 has run out.
    fx.Pool(&otherVariant, 1);
    EXPECT_EQ(BorrowFxNode(&flash, &owner, true), &free1);
    EXPECT_TRUE(free1.IsOwnedBy(&owner));
    EXPECT_EQ(free1.m_pData, &flash);
    EXPECT_EQ(free1.m_iStarts, 1);
    // The last argument decides on the reservation. With false the owner is noted and the node is
    // started, but IsOwnedBy stays false.
    EXPECT_EQ(BorrowFxNode(&flash, &other, false), &free2);
    EXPECT_FALSE(free2.IsOwnedBy(&other)) << "not reserved: nobody steers it";
    EXPECT_EQ(free2.m_pOwner, &other);
    EXPECT_EQ(BorrowFxNode(&flash, &owner, true), nullptr) << "every node of variant 0 busy";

    GlobalRecord global;
    FakeFxNode wrongClass{"wrong", CKBlurNodeFx::kClassId}, globalNode{"global", CKHDRNodeFx::kClassId};
    // The node of the wrong class comes first, so taking the first global node without comparing
    // classes would fail.
    fx.m_Globals = {&wrongClass, &globalNode};
    EXPECT_EQ(BorrowFxNode(&global, &owner, false), &globalNode);
    EXPECT_EQ(globalNode.m_iStarts, 1);
    EXPECT_EQ(BorrowFxNode(&global, &other, false), &globalNode);
    EXPECT_EQ(globalNode.m_iStarts, 1) << "a global node that plays is re-targeted, not restarted";
    EXPECT_EQ(globalNode.m_pOwner, &other);
    EXPECT_EQ(wrongClass.m_iStarts, 0);
    // The service is a local of this test and must not stay registered after it.
    CKYellowPages::SetSrvFx(nullptr);
}

// ---------------------------------------------------------------- record

TEST_F(PotionTest, LoadThenSaveGivesTheSameBytes) {
    struct Case {
        const char* name;
        PotionSpec spec;
    };
    std::vector<Case> cases;
    cases.push_back({"every reference", Spec()});
    PotionSpec keyed = Spec();
    // The records with arc keys in these tests have bit 0x04 set; here a second bit is set with
    // it, to show that the flags come back whole.
    keyed.arc.flags = 0x05;
    keyed.arc.keys = {{0.0f, 0.5f}, {1.0f, -0.5f}};
    keyed.firstFlash.variant = 2;
    keyed.firstFlash.texture = "";
    // 63 characters is the longest name a record may hold; BadRecordsAreRefused shows that 64 is
    // one too many.
    keyed.secondFlash.texture = std::string(63, 'x');
    keyed.distortionVariant = 4;
    keyed.weatherPreset = 9;
    cases.push_back({"arc keys, variants, no texture and the longest name", keyed});
    // A record without references is valid too: it loads, and MapWriter writes -1 wherever the
    // potion hands it a null object.
    cases.push_back({"no references", PotionSpec()});
    for (const Case& c : cases) {
        Potion potion;
        ASSERT_TRUE(scenetest::LoadRecord(&potion, RecordData(testdata::PotionRecord(c.spec)), &m_Resolver)) << c.name;
        MapWriter writer;
        writer.m_pResolver = &m_Resolver;
        CKMemoryBuffer buffer;
        ASSERT_TRUE(buffer.Create(16, 32));
        CKMemoryStream stream;
        stream.SetAccess(CKStream::ACCESS_WRITE);
        ASSERT_TRUE(stream.Open(&buffer, 0, 0));
        stream.SetReferenceWriter(&writer);
        EXPECT_EQ(potion.Save(&stream, 0), 1);
        stream.Close();
        const std::vector<uint8_t> saved(buffer.GetData(), buffer.GetData() + buffer.GetSize());
        // Compared with the potion's own fields and not with the whole record that was loaded,
        // because Save leaves out the group's fields in front of them.
        EXPECT_EQ(saved, RecordData(testdata::PotionFieldsRecord(c.spec))) << c.name;
    }
}

TEST_F(PotionTest, LoadKeepsTheFieldsAndClearsTheActiveBit) {
    // Set by hand before loading, so that the check on IsActive below proves that the load clears
    // it.
    m_Potion.m_ui8State = Potion::kStateActive;
    PotionSpec spec = Spec();
    spec.arc.flags = 0x04;
    spec.arc.keys = {{0.25f, 1.0f}};
    Load(spec);
    EXPECT_FALSE(m_Potion.IsActive());
    EXPECT_EQ(m_Potion.m_fDuration, 10.0f);
    EXPECT_EQ(m_Potion.m_pSounds, m_pSounds);
    EXPECT_EQ(m_Potion.m_pVibration, m_pVibration);
    EXPECT_EQ(m_Potion.m_apGlowNodes[1], &m_GlowB);
    EXPECT_EQ(m_Potion.m_afAuraTarget[1], 2.0f);
    EXPECT_EQ(m_Potion.m_ui8WeatherPreset, 3);
    auto* pFlash = dynamic_cast<CKFlashFxData*>(m_Potion.GetFxObject(Potion::FX_FIRST_FLASH));
    auto* pArc = dynamic_cast<CKElectricArcFxData*>(m_Potion.GetFxObject(Potion::FX_ARC));
    // Both casts are checked first, as the lines below use the pointers.
    ASSERT_TRUE(pFlash && pArc);
    EXPECT_STREQ(pFlash->GetTextureName(), "fx_flash");
    ASSERT_EQ(pArc->m_aJitterKeys.Count(), 1u);
    EXPECT_EQ(pArc->m_aJitterKeys[0].m_fValue, 1.0f);
    EXPECT_EQ(m_Potion.GetFx(Potion::FX_ARC)->GetNodeFxClassId(), 5708);
    EXPECT_EQ(m_Potion.GetFx(Potion::FX_DISTORTION)->GetNodeFxClassId(), 14540);
}

// Each case spoils one thing in a good record. The last column is a piece of text that the error
// must contain, so the refusal has to name the part that was at fault and not just fail.
TEST_F(PotionTest, BadRecordsAreRefused) {
    struct Case {
        const char* name;
        PotionSpec spec;
        const char* record;
    };
    std::vector<Case> cases;
    PotionSpec spec = Spec();
    // The length field is set apart from the text, so the record claims a name far longer than the
    // 63 characters allowed.
    spec.firstFlash.textureLength = 0xFFFF;
    cases.push_back({"texture name longer than any", spec, "flash effect"});
    spec = Spec();
    spec.secondFlash.texture = std::string(64, 'y');
    cases.push_back({"texture name of 64", spec, "flash effect"});
    spec = Spec();
    spec.arc.flags = 0x04;
    spec.arc.keyCount = -1;
    cases.push_back({"negative key count", spec, "electric arc effect"});
    spec = Spec();
    spec.arc.flags = 0x04;
    // The count is positive but asks for far more keys than the record has bytes for, so it takes
    // a check against the remaining data to refuse it.
    spec.arc.keyCount = 100000;
    cases.push_back({"key count past the end", spec, "electric arc effect"});
    spec = Spec();
    spec.cutBeforePreset = true;
    cases.push_back({"cut before the weather preset", spec, "level potion"});
    spec = Spec();
    // The reference does resolve, but to a plain member. The refusal has to come from checking the
    // object's class; the sound list case below works the same way.
    spec.vibration = REF_VOLUME;
    cases.push_back({"a vibration that is no vibration", spec, "the vibration reference"});
    spec = Spec();
    spec.soundList = REF_VIBRATION;
    cases.push_back({"a sound list that is no sound list", spec, "the sound list reference"});
    for (const Case& c : cases) {
        Potion potion;
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&potion, RecordData(testdata::PotionRecord(c.spec)), &m_Resolver)) << c.name;
        const std::string error = LastRecordError();
        // A result of 0 from rfind with start 0 means that the text begins with the prefix.
        EXPECT_EQ(error.rfind("K_Err", 0), 0u) << c.name << ": " << error;
        EXPECT_NE(error.find(c.record), std::string::npos) << c.name << ": " << error;
        // The bad part may come after some effect records have been made, and those must not stay
        // in the potion either.
        for (uint32_t i = 0; i < Potion::FX_COUNT; ++i)
            EXPECT_EQ(potion.GetFxObject(Potion::EFx(i)), nullptr) << c.name << ": no effect record is kept";
    }
    // Every prefix of a good record is refused, never read past.
    const std::vector<uint8_t> bytes = RecordData(testdata::PotionRecord(Spec()));
    // Lengths 0, 7, 14 and so on, all shorter than the full record. The odd step makes the cuts
    // fall at varying places within the fields.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        Potion potion;
        EXPECT_FALSE(scenetest::LoadRecord(&potion, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)),
                                           &m_Resolver))
            << n;
    }
}

// ---------------------------------------------------------------- effect records as objects

// A flash record that counts its objects, put under the flash data's identity.
class PotionCountedFlash : public CKFlashFxData {
public:
    // Live objects go up here and down in the destructor, while the number made only goes up. Both
    // are shared between tests, so a test has to reset what it reads.
    PotionCountedFlash() { ++s_iLive, ++s_iMade; }
    ~PotionCountedFlash() override { --s_iLive; }
    static inline int s_iLive = 0;
    static inline int s_iMade = 0;
};

// An object of another kind under an effect data identity.
class PotionForeignObject : public CKObject {
    // The identity is that of the distortion data, but the class derives from CKObject alone. A
    // check of the class id would let it pass; a cast to the effect data interface does not.
    K_DECLARE_CLASS_WITH(PotionForeignObject, CKObject, class_ids::CKDistortionFxData)
};

// The distortion's screen data: what it is told and how often it is released.
class PotionScreenData : public CDistortionScreenData {
public:
    int Notify(int a_iCode) override {
        m_Codes.push_back(a_iCode);
        return 1;
    }
    // Counts and destroys nothing, since the object lives on the test's stack.
    void Release() override { ++m_iReleases; }
    std::vector<int> m_Codes;
    int m_iReleases = 0;
};

TEST_F(PotionTest, TheEffectRecordsAreRegistryObjectsOfTheDataIdentities) {
    Load(Spec());
    // The class index of the record and the class of the node it plays on are separate numbers.
    // The two flashes share both, which is why they are checked to be different objects further
    // down.
    const struct {
        Potion::EFx fx;
        uint32_t index;
        int32_t node;
    } cases[] = {{Potion::FX_FIRST_FLASH, 92, 5580},
                 {Potion::FX_SECOND_FLASH, 92, 5580},
                 {Potion::FX_ARC, 93, 5708},
                 {Potion::FX_DISTORTION, 229, 14540}};
    for (const auto& c : cases) {
        CKObject* pObject = m_Potion.GetFxObject(c.fx);
        ASSERT_NE(pObject, nullptr) << c.fx;
        EXPECT_EQ(pObject->GetCategory(), 12u) << c.fx;
        EXPECT_EQ(pObject->GetClassIndex(), c.index) << c.fx;
        EXPECT_EQ(Potion::kFxClassIds[c.fx], MakeClassId(12, c.index)) << c.fx;
        // Its own identity, the effect data base's, the component's and the object's.
        for (uint32_t ui32Kind : {MakeClassId(12, c.index), 12364u, 6u, 12u})
            EXPECT_TRUE(pObject->IsKindOf(ui32Kind)) << c.fx << " " << ui32Kind;
        EXPECT_FALSE(pObject->IsKindOf(CKNodeFx::kClassId)) << "not an effect node";
        // The object and the interface pointer must be two views of one object, so the cast from
        // one has to give the other.
        EXPECT_EQ(m_Potion.GetFx(c.fx), dynamic_cast<CKFxDataInterface*>(pObject));
        EXPECT_EQ(m_Potion.GetFx(c.fx)->GetNodeFxClassId(), c.node) << c.fx;
    }
    EXPECT_NE(m_Potion.GetFxObject(Potion::FX_FIRST_FLASH), m_Potion.GetFxObject(Potion::FX_SECOND_FLASH));

    // What the registry makes under the identity is what the potion holds; a new load
    // replaces the records and a destroyed potion leaves none behind.
    PotionCountedFlash::s_iLive = PotionCountedFlash::s_iMade = 0;
    {
        // The override lasts as long as this local. The potion is declared after it and so
        // destroyed first, while the counting class is still in place.
        auto standIn = testdata::OverrideClass<PotionCountedFlash>(12, 92);
        Potion potion;
        ASSERT_TRUE(scenetest::LoadRecord(&potion, RecordData(testdata::PotionRecord(Spec())), &m_Resolver));
        EXPECT_NE(dynamic_cast<PotionCountedFlash*>(potion.GetFxObject(Potion::FX_SECOND_FLASH)), nullptr);
        EXPECT_EQ(PotionCountedFlash::s_iLive, 2);
        ASSERT_TRUE(scenetest::LoadRecord(&potion, RecordData(testdata::PotionRecord(Spec())), &m_Resolver));
        // Each load makes two flashes, so two loads make four. That just two are alive shows that
        // the second load destroyed the first pair.
        EXPECT_EQ(PotionCountedFlash::s_iMade, 4);
        EXPECT_EQ(PotionCountedFlash::s_iLive, 2);
    }
    EXPECT_EQ(PotionCountedFlash::s_iLive, 0);
}

TEST_F(PotionTest, AnEffectClassMissingOrOfAnotherKindRefusesTheRecordNamingIt) {
    // Null creators take the class out of the registry, and the last row puts an object of the
    // wrong kind in its place. The ids in the texts are index * 64 + 12, for example 92 * 64 + 12
    // = 5900.
    const struct {
        uint32_t index;
        CreateOneFn create;
        CreateArrayFn createArray;
        const char* text;
    } cases[] = {
        {92, nullptr, nullptr, "the first flash effect's class 5900 (category 12, class 92) is not registered"},
        {93, nullptr, nullptr, "the electric arc effect's class 5964 (category 12, class 93) is not registered"},
        {229, nullptr, nullptr, "the distortion effect's class 14668 (category 12, class 229) is not registered"},
        {229, &CreateOneOf<PotionForeignObject>, &CreateArrayOf<PotionForeignObject>,
         "the distortion effect's class 14668 (category 12, class 229) is no effect data"},
    };
    for (const auto& c : cases) {
        PotionCountedFlash::s_iLive = 0;
        auto flashes = testdata::OverrideClass<PotionCountedFlash>(12, 92);
        // For class 92 this override replaces the counting one above, so no flash is made at all.
        // For 93 and 229 the flashes have been made by the time the refusal comes, and must be
        // gone afterwards.
        testdata::ScopedClassOverride missing(12, c.index, c.create, c.createArray);
        Potion potion;
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&potion, RecordData(testdata::PotionRecord(Spec())), &m_Resolver)) << c.text;
        const std::string error = LastRecordError();
        EXPECT_EQ(error.rfind("K_Err: level potion record", 0), 0u) << error;
        EXPECT_NE(error.find(c.text), std::string::npos) << error;
        for (uint32_t i = 0; i < Potion::FX_COUNT; ++i) EXPECT_EQ(potion.GetFxObject(Potion::EFx(i)), nullptr) << c.text;
        EXPECT_EQ(PotionCountedFlash::s_iLive, 0) << c.text << ": the records made before the refusal are destroyed";
    }
}

TEST_F(PotionTest, SavedRecordsLoadBackIntoNewObjectsAndSaveTheSameBytes) {
    PotionSpec spec = Spec();
    spec.arc.flags = 0x04;
    spec.arc.keys = {{0.0f, 0.5f}, {0.5f, 1.0f}, {1.0f, -0.5f}};
    spec.firstFlash.variant = 5;
    spec.secondFlash.texture = "";
    spec.distortionVariant = 7;
    Load(spec);
    testdata::MapRefWriter writer(m_Resolver);
    const std::vector<uint8_t> saved = scenetest::SavedRecord(&m_Potion, &writer);
    EXPECT_EQ(saved, RecordData(testdata::PotionFieldsRecord(spec)));

    // Save writes just the potion's own fields, so the group's fields are put in front to make a
    // record that can be loaded.
    std::vector<uint8_t> again = RecordData(testdata::GroupFieldsRecord(spec.group));
    again.insert(again.end(), saved.begin(), saved.end());
    Potion copy;
    ASSERT_TRUE(scenetest::LoadRecord(&copy, again, &m_Resolver)) << LastRecordError();
    for (uint32_t i = 0; i < Potion::FX_COUNT; ++i) {
        const auto eFx = Potion::EFx(i);
        ASSERT_NE(copy.GetFx(eFx), nullptr) << i;
        // The copy must own records of its own and not share those of the first potion, as both
        // destroy theirs.
        EXPECT_NE(copy.GetFxObject(eFx), m_Potion.GetFxObject(eFx)) << i;
        EXPECT_EQ(copy.GetFx(eFx)->GetVariant(), m_Potion.GetFx(eFx)->GetVariant()) << i;
    }
    EXPECT_EQ(copy.GetFx(Potion::FX_DISTORTION)->GetVariant(), 7);
    // Saving the copy closes the circle: a field lost in either direction would change the bytes.
    EXPECT_EQ(scenetest::SavedRecord(&copy, &writer), saved);
}

TEST_F(PotionTest, NotifyReachesTheScreenDataAndReleaseDestroysTheRecords) {
    PotionScreenData screen;
    // Outside the range of the Ref values, so it replaces none of the fixture's objects.
    constexpr int32_t kScreenRef = 99;
    m_Resolver.m_Objects[kScreenRef] = &screen;
    PotionSpec spec = Spec();
    spec.screenData = kScreenRef;
    Load(spec);
    auto* pDistortion = dynamic_cast<CKDistortionFxData*>(m_Potion.GetFxObject(Potion::FX_DISTORTION));
    ASSERT_NE(pDistortion, nullptr);
    EXPECT_EQ(pDistortion->m_pScreenData, &screen);
    m_Potion.Notify(4);
    EXPECT_TRUE(screen.m_Codes.empty()) << "only the level's code 0 is passed on";
    m_Potion.Notify(0);
    EXPECT_EQ(screen.m_Codes, std::vector<int>{0});

    m_Potion.Release();
    EXPECT_EQ(screen.m_iReleases, 1);
    for (uint32_t i = 0; i < Potion::FX_COUNT; ++i) EXPECT_EQ(m_Potion.GetFxObject(Potion::EFx(i)), nullptr) << i;
    // A second release finds no records left and must do nothing, so the screen data is not
    // released twice.
    m_Potion.Release();
    EXPECT_EQ(screen.m_iReleases, 1) << "released once";
    // Nothing to write or to borrow with.
    CKMemoryBuffer buffer;
    ASSERT_TRUE(buffer.Create(16, 32));
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_WRITE);
    ASSERT_TRUE(stream.Open(&buffer, 0, 0));
    EXPECT_EQ(m_Potion.Save(&stream, 0), 0);
    stream.Close();
    EXPECT_EQ(buffer.GetSize(), 0u);
    // Without its effect records the potion still starts, but it has nothing to borrow nodes with,
    // so no flash, arc or distortion node is started.
    ASSERT_TRUE(m_Potion.Start());
    EXPECT_EQ(m_FlashA.m_iStarts + m_ArcA.m_iStarts + m_Distortion.m_iStarts, 0);
    m_Potion.End();
}

// ---------------------------------------------------------------- start, progress, queries

TEST_F(PotionTest, ProgressIsElapsedOverDurationAndOneWithoutDuration) {
    // A duration of 0 gives progress 1 from the start, where a plain division would have no
    // result. The other rows are run / duration, for example 1.0 / 4.0 = 0.25.
    const struct {
        float duration, run, progress;
    } cases[] = {{0.0f, 0.0f, 1.0f}, {10.0f, 0.0f, 0.0f}, {10.0f, 5.0f, 0.5f}, {4.0f, 1.0f, 0.25f}};
    for (const auto& c : cases) {
        PotionSpec spec = Spec();
        spec.duration = c.duration;
        Load(spec);
        ASSERT_TRUE(m_Potion.Start());
        // The small margin keeps rounding in t from adding a frame: a run of 5.0 is 10 frames of
        // 0.5 s.
        for (float t = 0.0f; t < c.run - 1e-4f; t += 0.5f) Frame(0.5f);
        EXPECT_FLOAT_EQ(m_Potion.GetProgress(), c.progress) << c.duration << " " << c.run;
        m_Potion.End();
    }
}

TEST_F(PotionTest, ARestartBeforeTheDelayNeedsTheGameManagersConsent) {
    const struct {
        float restartDelay;
        bool consent;
        bool started;
        int asks;
    } cases[] = {{1.0f, false, false, 1}, {1.0f, true, true, 1}, {0.0f, false, true, 0}};
    for (const auto& c : cases) {
        PotionSpec spec = Spec();
        spec.restartDelay = c.restartDelay;
        Load(spec);
        m_Game.m_iAsks = 0;
        EXPECT_TRUE(m_Potion.Start());
        EXPECT_EQ(m_Game.m_iAsks, 0) << "a first start asks nobody";
        // The second Start comes while the potion has run for 0.5 s. With a delay of 1 that needs
        // consent; with a delay of 0 the game manager is not asked.
        Frame(0.5f);
        m_Game.m_bConsent = c.consent;
        EXPECT_EQ(m_Potion.Start(), c.started) << c.restartDelay << " " << c.consent;
        EXPECT_EQ(m_Game.m_iAsks, c.asks);
        // A refused restart leaves the running potion as it was, at 0.5 / 10 = 0.05, while a
        // granted one starts again from 0.
        EXPECT_FLOAT_EQ(m_Potion.GetProgress(), c.started ? 0.0f : 0.05f);
        EXPECT_TRUE(m_Potion.IsActive());
        m_Potion.End();
        // The game fake is shared by the cases, so the refusal is undone before the next one.
        m_Game.m_bConsent = true;
    }
}

TEST_F(PotionTest, InactiveTimeCountsAndAResetRestoresTheRestartDelay) {
    Load(Spec());
    Frame(0.25f);
    Frame(0.25f);
    EXPECT_FLOAT_EQ(m_Potion.m_fInactiveTime, 0.5f);
    // The two frames brought the time to 0.5; the reset jumps to the full delay of 1, as if the
    // wait were already over, and the next start sets it back to 0.
    m_Potion.ResetToInitial();
    EXPECT_FLOAT_EQ(m_Potion.m_fInactiveTime, 1.0f);
    ASSERT_TRUE(m_Potion.Start());
    EXPECT_EQ(m_Potion.m_fInactiveTime, 0.0f);
    // On an active potion this acts as an end: the game manager is told and the aura stops.
    m_Potion.PlaceFromState();
    EXPECT_FALSE(m_Potion.IsActive());
    EXPECT_EQ(m_Game.m_iEnded, 1);
    EXPECT_FALSE(m_Aura.m_bEmitting);
}

TEST_F(PotionTest, StartRunsTheStartEffects) {
    const struct {
        bool plane;
        float endHeight;  // the arc leaves the view through its top (y 10) and goes 1 further
    } cases[] = {{true, 11.0f}, {false, 3.0f}};
    for (const auto& c : cases) {
        m_Camera.m_bHasPlane = c.plane;
        // With a hero who is not the leader, the start has to ask the hero group to switch to him,
        // which is checked below.
        m_Hero.m_bLeader = false;
        CKObject* pSceneNode = &m_Other;
        m_Hero.m_pSceneNode = pSceneNode;
        Load(Spec());
        ASSERT_TRUE(m_Potion.Start());
        EXPECT_TRUE(m_Potion.IsActive());
        EXPECT_TRUE(Phase(Potion::kPhaseStarted | Potion::kPhaseArc | Potion::kPhaseAuraShown | Potion::kPhaseMain));
        // The start plays the second flash record. The first one comes at the end of the shrink,
        // or when the potion ends.
        EXPECT_EQ(m_FlashA.m_pData, m_Potion.GetFx(Potion::FX_SECOND_FLASH));
        EXPECT_TRUE(m_FlashA.IsOwnedBy(&m_Potion));
        // The arc runs from the hero's effect point up and out of the view.
        ASSERT_EQ(m_Potion.m_pArcNode, &m_ArcA);
        EXPECT_EQ(m_ArcA.m_Start.y, 2.0f);
        EXPECT_NEAR(m_ArcA.m_End.y, c.endHeight, 1e-4f);
        const float fReach = c.endHeight - 2.0f;
        // The arc may lean sideways by up to half its rise around the effect point at x 1 and z 3:
        // for a rise of 11 - 2 = 9 that is 4.5, and without a plane just 0.5.
        EXPECT_LE(std::fabs(m_ArcA.m_End.x - 1.0f), 0.5f * fReach + 1e-4f);
        EXPECT_LE(std::fabs(m_ArcA.m_End.z - 3.0f), 0.5f * fReach + 1e-4f);
        EXPECT_TRUE(Playing(Potion::SOUND_START));
        EXPECT_TRUE(Playing(Potion::SOUND_AURA));
        EXPECT_TRUE(m_Aura.m_bEmitting && m_Aura.m_bVisible);
        // The distortion centres on the hero and plays on by itself.
        EXPECT_EQ(m_Distortion.m_iStarts, 1);
        EXPECT_EQ(m_Distortion.m_pSource, pSceneNode);
        EXPECT_FALSE(m_Distortion.IsOwnedBy(&m_Potion));
        ASSERT_FALSE(m_Weather.m_Calls.empty());
        EXPECT_TRUE(m_Weather.m_Calls.back().push);
        EXPECT_EQ(m_Weather.m_Calls.back().preset, 3);
        EXPECT_FLOAT_EQ(m_Weather.m_Calls.back().blend, 1.05f);
        EXPECT_EQ(m_Weather.m_Calls.back().requester, &m_Potion);
        EXPECT_EQ(m_Heroes.m_pSwitchedTo, &m_Hero);
        // A lower bound, because the count is not reset between the two cases.
        EXPECT_GE(m_Game.m_iStarted, 1);
        m_Potion.End();
        ResetNodes();
    }
}

TEST_F(PotionTest, QueryTwentyAsksWhetherThePotionIsActive) {
    Load(Spec());
    // The neighbours on both sides of 20 must be turned down: BindQuery returns 1 and leaves the
    // binding empty. A return of 0 means that it has bound.
    for (uint32_t ui32Query : {19u, 21u}) {
        CKQueryBinding other;
        other.m_ui32QueryId = ui32Query;
        EXPECT_EQ(m_Potion.BindQuery(&other, 0), 1);
        EXPECT_FALSE(other.IsBound());
    }
    CKQueryBinding binding;
    binding.m_ui32QueryId = 20;
    EXPECT_EQ(m_Potion.BindQuery(&binding, 1), 1) << "only kind 0 binds";
    EXPECT_FALSE(binding.IsBound());
    EXPECT_EQ(m_Potion.BindQuery(&binding, 0), 0);
    ASSERT_TRUE(binding.IsBound());
    EXPECT_FALSE(binding.Evaluate(&m_Potion, 0));
    m_Potion.Start();
    // The same binding gives a new answer after the start, so it looks at the potion on each
    // evaluation and does not keep the state it found when it was bound.
    EXPECT_TRUE(binding.Evaluate(&m_Potion, 0));
}

TEST_F(PotionTest, MessagesEndTheHoldAndThePotion) {
    Load(Spec());
    // A return of 0 means consumed and 1 passed on. While the potion is inactive this message must
    // have no side effects, which the next three lines check.
    EXPECT_EQ(m_Potion.HandleMessage(0x2664, nullptr), 1) << "inactive: not consumed";
    EXPECT_EQ(m_Game.m_iEnded, 0);
    EXPECT_TRUE(m_Weather.m_Calls.empty());
    EXPECT_EQ(m_FlashA.m_iStarts + m_FlashB.m_iStarts, 0);
    // Consumed even by an inactive potion, while its neighbour 0x1305 is not.
    EXPECT_EQ(m_Potion.HandleMessage(0x1304, nullptr), 0);
    EXPECT_EQ(m_Potion.HandleMessage(0x1305, nullptr), 1);

    ASSERT_TRUE(m_Potion.Start());
    ASSERT_GT(FramesUntil(0.05f, [&] { return Phase(Potion::kPhaseHeroHeld); }), 0);
    // Ends just the hold on the hero; the potion runs on. Sent again without a hold it is still
    // consumed, but the hero is not released a second time.
    EXPECT_EQ(m_Potion.HandleMessage(0x940, nullptr), 0);
    EXPECT_FALSE(Phase(Potion::kPhaseHeroHeld));
    EXPECT_EQ(Journal::Get().Count("hero.release"), 1);
    EXPECT_TRUE(m_Potion.IsActive());
    EXPECT_EQ(m_Potion.HandleMessage(0x940, nullptr), 0);
    EXPECT_EQ(Journal::Get().Count("hero.release"), 1) << "no hold, nothing to end";

    EXPECT_EQ(m_Potion.HandleMessage(0x2664, nullptr), 0);
    EXPECT_FALSE(m_Potion.IsActive());
    EXPECT_EQ(m_Game.m_iEnded, 1);
}

// ---------------------------------------------------------------- the timeline

TEST_F(PotionTest, TheWarningSoundPlaysOnlyInTheLastWarningSeconds) {
    // With a duration of 10 and a warning of 2, exactly 2 s are left at 8.0, which is not yet
    // inside, so the sound starts a frame later at 8.5. A warning of 0.5 leads to 10.0 in the same
    // way, when the potion is still active.
    const struct {
        float warning;
        float firstAt;  // -1: never
    } cases[] = {{2.0f, 8.5f}, {0.5f, 10.0f}, {0.0f, -1.0f}};
    for (const auto& c : cases) {
        PotionSpec spec = Spec();
        spec.warningTime = c.warning;
        Load(spec);
        ASSERT_TRUE(m_Potion.Start());
        float fFirst = -1.0f;
        // The limit of 30 frames is 15 s, enough to pass the end; the loop stops on its own once
        // the potion does.
        for (int i = 1; i <= 30 && m_Potion.IsActive(); ++i) {
            Frame(0.5f);
            if (fFirst < 0.0f && Playing(Potion::SOUND_WARNING)) fFirst = 0.5f * float(i);
        }
        EXPECT_FLOAT_EQ(fFirst, c.firstAt) << c.warning;
        EXPECT_FALSE(m_Potion.IsActive());
        EXPECT_FALSE(Playing(Potion::SOUND_WARNING)) << "the end stops it";
    }
}

TEST_F(PotionTest, TheAuraGrowsToTheHoldAfterAbout039Seconds) {
    PotionSpec spec = Spec();
    spec.auraBase[0] = 0.0f;
    spec.auraTarget[0] = 1.0f;
    spec.auraBase[1] = 0.5f;
    spec.auraTarget[1] = 2.0f;
    Load(spec);
    ASSERT_TRUE(m_Potion.Start());
    Frame(0.01f);
    // The aura closes in by a rate of 10 per second, so one frame of 0.01 s gives 1 - e^(-0.1),
    // about 0.095. The second pair then stands at 0.5 + 2.0 * 0.095, about 0.69.
    const float fGrowth = 1.0f - std::exp(-0.1f);
    EXPECT_NEAR(m_Aura.m_afPairs[0][0], fGrowth, 1e-5f);
    EXPECT_NEAR(m_Aura.m_afPairs[0][1], fGrowth, 1e-5f);
    EXPECT_NEAR(m_Aura.m_afPairs[1][0], 0.5f + 2.0f * fGrowth, 1e-5f);
    EXPECT_EQ(m_Hero.m_pHolder, nullptr);

    const int iFrames = FramesUntil(0.01f, [&] { return Phase(Potion::kPhaseAuraGrown); });
    // The added 1 is the frame run by hand above. At 0.01 s a frame, the first time past 0.391 is
    // 0.40, hence 40 frames.
    EXPECT_EQ(iFrames + 1, 40) << "1 - e^(-10 t) passes 0.98 at t = 0.391";
    EXPECT_EQ(m_Hero.m_i32HoldMode, CKHeroInterface::HOLD_SAVE_POINT);
    EXPECT_EQ(m_Hero.m_pHolder, &m_Potion);
    EXPECT_TRUE(m_Hero.m_bAnimationDriven);
    EXPECT_EQ(m_Hero.m_pAnimation, &m_Animation);
    EXPECT_TRUE(Phase(Potion::kPhaseHeroHeld));
    // Exactly 1 and not 0.98: once the growth passes its threshold the value jumps to the target.
    EXPECT_EQ(m_Aura.m_afPairs[0][0], 1.0f);
    EXPECT_EQ(m_Aura.m_afPairs[0][1], 1.0f);
    // The timer now holds the hold time of 0.5 s, which the shrink back to the base takes as its
    // length.
    EXPECT_FLOAT_EQ(m_Potion.m_fAuraTimer, 0.5f);
    EXPECT_TRUE(m_GlowA.m_bEmitting && m_GlowB.m_bEmitting);
    EXPECT_FLOAT_EQ(m_GlowB.m_Position.y, 1.0f);
}

TEST_F(PotionTest, ARefusedHoldOrNoHeroAnimationStillGrowsTheAuraButHoldsNothing) {
    const struct {
        const char* what;
        bool accept;
        int32_t animation;
    } cases[] = {{"the hero refuses", false, REF_ANIMATION}, {"no animation to end the hold", true, testdata::kNoRef}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_Hero.m_pHolder = nullptr;
        m_Hero.m_bAcceptHold = c.accept;
        PotionSpec spec = Spec();
        spec.heroAnimation = c.animation;
        Load(spec);
        ASSERT_TRUE(m_Potion.Start());
        ASSERT_GT(FramesUntil(0.01f, [&] { return Phase(Potion::kPhaseAuraGrown); }), 0);
        EXPECT_FALSE(Phase(Potion::kPhaseHeroHeld));
        EXPECT_EQ(m_Hero.m_pAnimation, nullptr);
        // The fake notes who asked even when it refuses, so a refusal leaves the potion as holder
        // here, while a record without an animation leaves null because the hero was not asked.
        EXPECT_EQ(m_Hero.m_pHolder, c.accept ? nullptr : &m_Potion) << "asked only with an animation";
        EXPECT_TRUE(m_GlowA.m_bEmitting && m_GlowB.m_bEmitting) << "the glows come all the same";
        m_Potion.End();
        ResetNodes();
    }
}

TEST_F(PotionTest, TheHoldEndsWhenTheHeldAnimationEndsWithinAFrame) {
    m_Hero.m_fAnimationLength = 0.3f;
    Load(Spec());
    ASSERT_TRUE(m_Potion.Start());
    ASSERT_GT(FramesUntil(0.01f, [&] { return Phase(Potion::kPhaseHeroHeld); }), 0);
    const float fHeldAt = Journal::Get().m_fNow;
    ASSERT_GT(FramesUntil(0.05f, [&] { return !Phase(Potion::kPhaseHeroHeld); }), 0);
    // Advanced in the hold's own frame (0.01 s) and five more (0.25 s); the sixth would
    // reach the end.
    EXPECT_NEAR(Journal::Get().TimeOf("hero.release") - fHeldAt, 0.3f, 1e-4f);
    EXPECT_NEAR(m_Hero.m_fAnimationTime, 0.26f, 1e-4f);
}

TEST_F(PotionTest, ShrinkStepsWaveAndMainPhaseFollowTheirDelays) {
    Load(Spec());  // hold 0.5, delays 0.3 and 0.2, wave delay 0.1, radius 0.05 to 1.05 at 1 per second
    ASSERT_TRUE(m_Potion.Start());
    const float dt = 0.01f;
    std::map<std::string, float> at;
    // Keeps the first time at which a condition holds and ignores later frames, so it can be
    // called with the same conditions each frame.
    auto mark = [&](const std::string& a_Name, bool a_bNow) {
        if (a_bNow && !at.count(a_Name)) at[a_Name] = Journal::Get().m_fNow;
    };
    // The main bit is already set at the start, so it says nothing alone. Together with the shrunk
    // bit it marks the return to the main phase after the steps.
    for (int i = 0; i < 400 && !Phase(Potion::kPhaseMain | Potion::kPhaseAuraShrunk); ++i) {
        Frame(dt);
        mark("grown", Phase(Potion::kPhaseAuraGrown));
        mark("shrunk", Phase(Potion::kPhaseAuraShrunk));
        mark("step1", m_Potion.m_ui8StepIndex == 1);
        mark("step2", m_Potion.m_ui8StepIndex == 2);
        mark("wave", Phase(Potion::kPhaseWave));
    }
    ASSERT_TRUE(Phase(Potion::kPhaseMain | Potion::kPhaseAuraShrunk));
    const float fMain = Journal::Get().m_fNow;
    // A phase can change only on a frame, so a delay may come out up to a frame late; the extra
    // half covers rounding.
    const float tol = 1.5f * dt;
    ASSERT_TRUE(at.count("grown") && at.count("shrunk") && at.count("step1") && at.count("step2"));
    // The shrink from the target back to the base takes about the hold time.
    EXPECT_NEAR(at["shrunk"] - at["grown"], 0.5f, 3 * dt);
    // Compared for equality because both times are the clock of one and the same frame.
    EXPECT_EQ(Journal::Get().TimeOf("flash.b.start"), at["shrunk"]) << "the first flash at the end of the shrink";
    EXPECT_EQ(Journal::Get().TimeOf("quake"), at["shrunk"]);
    EXPECT_NEAR(at["step1"] - at["shrunk"], 0.3f, tol);
    EXPECT_EQ(at["wave"], at["step1"]);
    EXPECT_NEAR(at["step2"] - at["step1"], 0.2f, tol);
    EXPECT_NEAR(fMain - at["step2"], dt, 1e-4f) << "the main phase begins on the next frame";
    EXPECT_TRUE(m_Marker.m_bEmitting);
    EXPECT_FALSE(m_GlowA.m_bEmitting) << "the glows go out with the first step";
    EXPECT_TRUE(Playing(Potion::SOUND_STEP));
    // The wave: activated after its delay, grown to its maximum, then ended.
    EXPECT_NEAR(Journal::Get().TimeOf("volume.activate") - at["step1"], 0.1f, tol);
    const int iFrames = FramesUntil(dt, [&] { return !Phase(Potion::kPhaseWave); });
    ASSERT_GT(iFrames, 0);
    // The radius grows from 0.05 to 1.05 at 1 per second, which takes 1 s from the activation.
    EXPECT_NEAR(Journal::Get().m_fNow - Journal::Get().TimeOf("volume.activate"), 1.0f, tol);
    EXPECT_EQ(Journal::Get().Count("quake"), 2) << "the shrink's and the wave's";
    EXPECT_EQ(Journal::Get().TimeOf("volume.deactivate"), Journal::Get().m_fNow);
    ASSERT_FALSE(m_Collision.m_Placements.empty());
    const testdata::RecordingCollision::Placement& placed = m_Collision.m_Placements.back();
    EXPECT_EQ(placed.volume, &m_Volume);
    EXPECT_GE(placed.radius, 1.05f - 1e-4f);
    EXPECT_EQ(placed.centre.x, 1.0f);
    EXPECT_TRUE(Playing(Potion::SOUND_WAVE_END));
    EXPECT_TRUE(m_pSounds->m_ppSounds[Potion::SOUND_WAVE_END]->Loops());
    // The main phase sparkles above the hero.
    EXPECT_TRUE(m_Sparkle.m_bEmitting);
    EXPECT_FLOAT_EQ(m_Sparkle.m_Position.y, 1.5f);
}

TEST_F(PotionTest, TheMainPhaseSparklesAndPlaysRandomSoundsWithinTheInterval) {
    Load(Spec());  // sparkle height 1.5, sparkle period 0.25, random sound interval 2
    ASSERT_TRUE(m_Potion.Start());
    EXPECT_TRUE(Phase(Potion::kPhaseMain)) << "the potion starts in its main phase";
    // Back in the main phase after the steps: the shrink reloaded both countdowns.
    ASSERT_GT(FramesUntil(0.01f, [&] { return Phase(Potion::kPhaseMain | Potion::kPhaseAuraShrunk); }), 0);
    const float fMain = Journal::Get().m_fNow;
    // The sound may still be playing from the first main phase. Stopping it and zeroing the
    // position makes the next sparkle and the next sound visible as changes.
    m_pSounds->m_ppSounds[Potion::SOUND_SPARKLE]->Stop(true);
    m_Sparkle.m_Position = {0, 0, 0};
    ASSERT_GT(FramesUntil(0.01f, [&] { return m_Sparkle.m_Position.y != 0.0f; }), 0);
    EXPECT_NEAR(Journal::Get().m_fNow - fMain, 0.01f, 1e-4f) << "the first sparkle at once";
    EXPECT_FLOAT_EQ(m_Sparkle.m_Position.y, 1.5f);
    m_Sparkle.m_Position = {0, 0, 0};
    ASSERT_GT(FramesUntil(0.01f, [&] { return m_Sparkle.m_Position.y != 0.0f; }), 0);
    // A period of 0.25 s has run out on the 26th frame of 0.01 s after the first sparkle, so the
    // second comes at about 0.27 s.
    EXPECT_NEAR(Journal::Get().m_fNow - fMain, 0.01f + 0.26f, 0.015f) << "then once the sparkle period has run out";
    EXPECT_FALSE(Playing(Potion::SOUND_SPARKLE));
    ASSERT_GT(FramesUntil(0.01f, [&] { return Playing(Potion::SOUND_SPARKLE); }), 0);
    EXPECT_NEAR(Journal::Get().m_fNow - fMain, 2.01f, 0.015f) << "after the whole interval";
    EXPECT_GE(m_Potion.m_fRandomSoundCountdown, 0.0f);
    EXPECT_LE(m_Potion.m_fRandomSoundCountdown, 2.0f) << "then a random part of it";
}

TEST_F(PotionTest, ThePadsRumbleFromTheHoldToTheWavesEnd) {
    CKInput input;
    ASSERT_EQ(input.Init(nullptr), 1);
    CKInputInterface* pPrevious = CKYellowPages::GetInput();
    // The potion finds the input through the yellow pages. This input is a local, so the previous
    // one is put back before it is shut down.
    CKYellowPages::SetInput(&input);
    Load(Spec());
    ASSERT_TRUE(m_Potion.Start());
    ASSERT_GT(FramesUntil(0.01f, [&] { return Phase(Potion::kPhaseAuraGrown); }), 0);
    EXPECT_EQ(input.GetRunningVibrationCount(), 1u);
    // The vibration carries the potion as its owner. One stays running from the grown aura until
    // the wave has ended.
    EXPECT_EQ(m_pVibration->m_pOwner, &m_Potion);
    ASSERT_GT(FramesUntil(0.01f, [&] { return Phase(Potion::kPhaseWave); }), 0);
    EXPECT_EQ(input.GetRunningVibrationCount(), 1u) << "through the shrink and the steps";
    ASSERT_GT(FramesUntil(0.01f, [&] { return !Phase(Potion::kPhaseWave); }), 0);
    EXPECT_EQ(input.GetRunningVibrationCount(), 0u);
    CKYellowPages::SetInput(pPrevious);
    input.Shutdown();
}

TEST_F(PotionTest, ArcsRestartUntilTheirTimeRunsOutAndFollowTheHero) {
    Load(Spec());  // arc period 0.5
    ASSERT_TRUE(m_Potion.Start());
    ASSERT_EQ(m_Potion.m_pArcNode, &m_ArcA);
    m_Hero.m_AttachPoint = {4, 5, 6};
    Frame(0.2f);
    EXPECT_EQ(m_ArcA.m_Start.x, 4.0f) << "the start follows the effect point";
    // 0.5 - 0.2 = 0.3 of the arc time is left, so the arc that finishes next is followed by
    // another.
    EXPECT_FLOAT_EQ(m_Potion.m_fArcTime, 0.3f);
    m_ArcA.Finish();
    Frame(0.01f);
    EXPECT_EQ(Journal::Get().Count("arc.a.release"), 1);
    // Arc A was given back just before, so it is again the first free node in the pool, ahead of
    // B.
    EXPECT_EQ(m_Potion.m_pArcNode, &m_ArcA) << "arc time left: a new arc on the first free node";
    EXPECT_EQ(m_ArcA.m_iStarts, 2);
    // Uses up the remaining 0.29 s. The finished arc is then released and no new one is started.
    Frame(0.3f);
    m_ArcA.Finish();
    Frame(0.01f);
    EXPECT_EQ(m_Potion.m_pArcNode, nullptr);
    EXPECT_FALSE(Phase(Potion::kPhaseArc));
    EXPECT_EQ(m_ArcA.m_iStarts, 2);
}

// The potion's own arc record on the effect library's arc node, which the test updates as
// the effect service would.
TEST_F(PotionTest, TheArcRecordPlaysOnTheEffectLibrarysArcNode) {
    CNode node;
    CGeometry ribbon, quads;
    // A ribbon of 4 segments has 5 points with two vertices each, which makes the 10 vertices
    // here.
    for (auto [pGeometry, i32Vertices] : {std::pair{&ribbon, 10}, std::pair{&quads, 8}}) {
        pGeometry->m_pAtomic = KitAtomicCreate();
        KitGeometry* pMesh = KitGeometryCreate(i32Vertices, 0, 0x00010006u);
        KitAtomicSetGeometry(pGeometry->m_pAtomic, pMesh);
        // Gives up just this test's hold on the mesh; the atomic keeps it, and its positions are
        // read further down.
        KitGeometryDestroy(pMesh);
    }
    node.m_pFirstRenderable = &ribbon;
    ribbon.m_pNextGeometry = &quads;
    CKElectricArcNodeFx arc;
    arc.m_pNode = &node;
    arc.m_ui8Segments = 4;
    arc.m_ui8FrameCount = 2;
    arc.AfterLoad(0);
    arc.m_ui8Flags = CKFxNodeInterface::kIdle;
    // Replaces the pool with the fake arcs, so the potion can borrow no other node than this one.
    m_Fx.m_Pools[{static_cast<int32_t>(CKElectricArcNodeFx::kClassId), 0}] = {&arc};  // the only arc node

    PotionSpec spec = Spec();  // life 0.6, arc period 0.5, frame 2
    spec.arc.flags = 0x04;
    spec.arc.keys = {{0.0f, 0.5f}, {1.0f, -0.5f}};
    Load(spec);
    m_Hero.m_AttachPoint = {1, 2, 3};
    ASSERT_TRUE(m_Potion.Start());
    ASSERT_EQ(m_Potion.m_pArcNode, static_cast<CKElectricArcNodeInterface*>(&arc));
    EXPECT_EQ(arc.GetFxData(), m_Potion.GetFx(Potion::FX_ARC));
    EXPECT_TRUE(arc.IsOwnedBy(&m_Potion));
    EXPECT_FALSE(arc.IsIdle());
    EXPECT_FALSE(node.IsFrozen());
    EXPECT_EQ(arc.m_ui8Frame, 2);
    EXPECT_FLOAT_EQ(arc.m_vStart.y, 2.0f);
    EXPECT_GT(arc.m_vEnd.y, arc.m_vStart.y) << "up and out of the view";
    // The record's curve shapes the ribbon: its first inner point half way to -0.5.
    const float* pfPositions = ribbon.GetRwGeometry()->m_pMorphTargets[0].m_pPositions;
    // Entries 6 and 9 are the x of vertices 2 and 3, the two edges at the first inner point, and
    // their mean is the centre line. A quarter along, the keys give 0.5 - 0.25 * 1.0 = 0.25.
    EXPECT_NEAR(0.5f * (pfPositions[6] + pfPositions[9]), 0.25f, 0.2f + 1e-4f) << "0.25 give or take the jitter";
    int iFrames = 0;
    while (!arc.IsIdle() && iFrames < 200) {
        m_Hero.m_AttachPoint = {1.0f + 0.01f * float(iFrames), 2, 3};
        Frame(0.01f);
        // Comes after the potion's frame, so the arc is drawn with the start point handed to it in
        // this same frame.
        arc.Update(&m_Timer);
        ++iFrames;
    }
    EXPECT_NEAR(iFrames, 60, 1) << "the record's life";
    // The last of the 60 frames ran with iFrames at 59, which put the hero at 1 + 0.59 = 1.59.
    EXPECT_NEAR(arc.m_vStart.x, 1.59f, 0.015f) << "the start followed the hero";
    CVector3 middle;
    Vector3Add(&middle, &arc.m_vStart, &arc.m_vEnd);
    EXPECT_NEAR(node.GetModellingMatrix()->m_Pos.y, 0.5f * middle.y, 1e-4f);
    // The potion notices a finished arc in its own update, so one more frame is needed before the
    // node is given back.
    Frame(0.01f);
    EXPECT_EQ(m_Potion.m_pArcNode, nullptr) << "its arc time ran out with it";
    EXPECT_TRUE(arc.IsFree());
    EXPECT_TRUE(node.IsFrozen());
}

TEST_F(PotionTest, EndRunsTheEndEffects) {
    for (bool bInactive : {false, true}) {
        PotionSpec spec = Spec();
        // The aura is grown and the hero held at 0.40 s, and the fake arc plays until it is told
        // to finish, so both are still under way at 0.45 s.
        spec.duration = 0.45f;  // ends while the hero is held and the arc still plays
        spec.auraBase[0] = 0.25f;
        Load(spec);
        m_Potion.m_ui32Flags = bInactive ? CKEntity::kInactiveBit : 0;
        m_Game.m_iEnded = 0;
        m_Weather.m_Calls.clear();
        Journal::Get().Clear();
        Journal::Get().m_fNow = 0.0f;
        ASSERT_TRUE(m_Potion.Start());
        ASSERT_GT(FramesUntil(0.01f, [&] { return !m_Potion.IsActive(); }), 0);
        // The first frame past the duration ends the potion: 0.45 itself is not yet past, 0.46 is.
        EXPECT_NEAR(Journal::Get().m_fNow, 0.46f, 1e-4f);
        EXPECT_EQ(m_Game.m_iEnded, 1);
        // Asked bit by bit, because one call with all three would be false as soon as a single one
        // was cleared.
        EXPECT_FALSE(Phase(Potion::kPhaseStarted) || Phase(Potion::kPhaseAuraShown) || Phase(Potion::kPhaseArc));
        EXPECT_EQ(m_Potion.m_ui8EffectsRunning, 0);
        EXPECT_EQ(m_Potion.GetProgress(), 0.0f);
        // The first flash, on the flash node the second one left free.
        EXPECT_EQ(m_FlashB.m_pData, m_Potion.GetFx(Potion::FX_FIRST_FLASH));
        EXPECT_EQ(Journal::Get().Count("flash.b.start"), 1);
        EXPECT_EQ(Journal::Get().Count("arc.a.release"), 1);
        EXPECT_EQ(m_Potion.m_pArcNode, nullptr);
        EXPECT_FALSE(m_GlowA.m_bEmitting || m_GlowB.m_bEmitting);
        EXPECT_EQ(m_Aura.m_afPairs[0][0], 0.25f);
        EXPECT_EQ(m_Aura.m_afPairs[0][1], 0.25f);
        EXPECT_EQ(Journal::Get().Count("volume.deactivate"), 2) << "the wave's end and the potion's";
        // One push at the start and one pop at the end, both for preset 3, so the weather goes
        // back to what it was before.
        ASSERT_EQ(m_Weather.m_Calls.size(), 2u);
        EXPECT_FALSE(m_Weather.m_Calls[1].push);
        EXPECT_EQ(m_Weather.m_Calls[1].preset, 3);
        EXPECT_FLOAT_EQ(m_Weather.m_Calls[1].blend, 0.5f);
        // An inactive group leaves its sounds alone.
        EXPECT_EQ(Playing(Potion::SOUND_AURA), bInactive);
        EXPECT_EQ(Playing(Potion::SOUND_WAVE_END), bInactive) << "the wave's end loops it";
        EXPECT_TRUE(Phase(Potion::kPhaseHeroHeld)) << "the end leaves the hold to its own end";
        ResetNodes();
        // In the inactive pass the potion leaves its sounds playing, so they are stopped by hand
        // and cannot carry over into a later check.
        for (int i = 0; i < 7; ++i) m_pSounds->m_ppSounds[i]->Stop(true);
    }
}

}  // namespace potiontest

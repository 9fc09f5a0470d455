// The level records of the electric arc, the lightning bolt and the fire ball as the level
// loader reads them: what each class is made as, what it reads and writes back byte for
// byte, and the records it refuses (naming them) without a change to what it held.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ArcFixture.h"
#include "core/objects/CKClassRegistry.h"
#include "effects/arcs/CKElectricArcFxData.h"
#include "effects/arcs/CKElectricArcNodeFx.h"
#include "effects/arcs/CKFireBallFxData.h"
#include "effects/arcs/CKFireBallNodeFx.h"
#include "effects/arcs/CKLightningObjectFxData.h"
#include "effects/arcs/CKLightningObjectNodeFx.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/nodes/CSGLight.h"
#include "writers/effects/ArcRecords.h"

namespace arctest {
namespace {

using namespace testdata;

// Takes each record of the three effects from a filled-in spec to bytes, loads those bytes into an
// object made by class id, and checks the fields, the bytes saved back or the error text.
// References travel as small numbers: one resolver, filled in SetUp, turns them into scene objects
// on load and back into the same numbers on save, so the two byte strings can be compared
// directly. The refusal tests break one value of a good record, or cut it short at each length,
// and then look at what the object still holds. The scene models are built with known vertex
// counts, because the node records are checked against them.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// An object made through the class registry, destroyed with the test.
struct Made {
    // The registry hands out a base object, and the cast leaves null when the class is not a
    // CKObject or none was made. The first test therefore asserts the pointer before it uses it.
    explicit Made(uint32_t a_ui32Id) : object(dynamic_cast<CKObject*>(CreateObjectById(a_ui32Id))) {}
    ~Made() { DestroyObject(object); }
    // A copy would make two holders destroy the same object, so copying is ruled out.
    Made(const Made&) = delete;
    Made& operator=(const Made&) = delete;
    CKObject* object;
};

// Adds the models and the reference numbers that the records name. The data records need none of
// them; the node records resolve each of their references here.
class ArcRecordsTest : public ArcFixture {
protected:
    // These numbers stand in the record bytes in place of pointers. They must match the keys of
    // the resolver's map below, and a new one needs an entry there before a record can name it.
    enum : int32_t { REF_NODE = 1, REF_ANIMATED, REF_TABLE, REF_LIGHT, REF_SMALL_NODE, REF_SHORT_QUADS };
    // The base set-up runs first, since the meshes and nodes made below rely on the scene it
    // prepares. A ribbon takes two vertices for each point: 8 segments have 9 points, so 18
    // vertices, and a branch of 3 adds 4 points, so 26 in all.
    void SetUp() override {
        ArcFixture::SetUp();
        // Room for 8 segments and a branch of 3; a node whose ribbon holds 8 segments only;
        // a node whose second geometry holds one quad.
        m_pNode = MakeNodeWith({MakeMesh(CKElectricArcNodeFx::RibbonVertices(8, 3)), MakeMesh(8)});
        // Exactly 18 vertices: enough for 8 segments without a branch, and too few as soon as the
        // record asks for one segment or one branch more.
        m_pSmallNode = MakeNodeWith({MakeMesh(CKElectricArcNodeFx::RibbonVertices(8, 0)), MakeMesh(8)});
        // The ribbon is large enough here, so that only the second mesh, 4 vertices where two
        // quads need 8, can be the reason for a refusal.
        m_pShortQuads = MakeNodeWith({MakeMesh(CKElectricArcNodeFx::RibbonVertices(8, 3)), MakeMesh(4)});
        m_pAnimated = Make<CAnimatedNode>();
        m_pTable = Make<CAnimationDictionary>();
        m_pLight = Make<CSGLight>();
        // Filled last, when the objects exist. Loading and saving both go through this map.
        m_Resolver.m_Objects = {{REF_NODE, m_pNode},       {REF_ANIMATED, m_pAnimated},
                                {REF_TABLE, m_pTable},     {REF_LIGHT, m_pLight},
                                {REF_SMALL_NODE, m_pSmallNode}, {REF_SHORT_QUADS, m_pShortQuads}};
    }
    bool Load(CKObject* a_pObject, const Record& a_Record) {
        return scenetest::LoadRecord(a_pObject, RecordData(a_Record), &m_Resolver);
    }
    // The writer looks the pointers up in the map that load used, so a node loaded from reference
    // 1 is written as 1 again. Another map would make the byte comparison fail on a correct
    // object.
    std::vector<uint8_t> Saved(CKObject* a_pObject) {
        MapRefWriter writer(m_Resolver);
        return scenetest::SavedRecord(a_pObject, &writer);
    }
    // Refused, naming the record and what is wrong.
    void ExpectRefused(CKObject* a_pObject, const std::vector<uint8_t>& a_Bytes, const char* a_szRecord,
                       const char* a_szText) {
        // The last error outlives a load, so it is cleared first; otherwise the text of an earlier
        // case could satisfy the checks below.
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(a_pObject, a_Bytes, &m_Resolver));
        const std::string error = LastRecordError();
        // A search backwards from position 0 can match only at the very start, so this tests the
        // prefix of the message and not just its presence.
        EXPECT_EQ(error.rfind("K_Err", 0), 0u) << error;
        EXPECT_NE(error.find(a_szRecord), std::string::npos) << error;
        EXPECT_NE(error.find(a_szText), std::string::npos) << error;
    }

    CNode* m_pNode = nullptr;
    CNode* m_pSmallNode = nullptr;
    CNode* m_pShortQuads = nullptr;
    CAnimatedNode* m_pAnimated = nullptr;
    CAnimationDictionary* m_pTable = nullptr;
    CSGLight* m_pLight = nullptr;
};

// Guards the class ids, which the level records rely on, and the kinds each class answers to. A
// class registered under a wrong id or left without one of its bases fails here, before any record
// is read.
TEST_F(ArcRecordsTest, EachClassIsMadeUnderItsIdentityAndDataAnswerNoMessage) {
    const struct {
        uint32_t id;
        bool data;
        uint32_t base;  // the 3D node base, or the effect data base
        // The node class that a data object names as its partner, so 5964 pairs with 5708. The
        // node rows hold 0 because their branch of the loop never reads it.
        int32_t nodeClass;
    } cases[] = {{5964, true, 12364, 5708},   {6540, true, 12364, 6476},   {13196, true, 12364, 13260},
                 {5708, false, 5260, 0},       {6476, false, 5260, 0},      {13260, false, 5260, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Made made(c.id);
        ASSERT_NE(made.object, nullptr);
        // The id is put together again from the object's own category and index, so this compares
        // what the class says of itself with the id it was asked for.
        EXPECT_EQ(MakeClassId(made.object->GetCategory(), made.object->GetClassIndex()), c.id);
        EXPECT_TRUE(made.object->IsKindOf(c.id) && made.object->IsKindOf(c.base) && made.object->IsKindOf(12));
        EXPECT_TRUE(made.object->IsOwnedByLevel());
        if (c.data) {
            EXPECT_TRUE(made.object->IsKindOf(6));
            // A cast across from CKObject to the interface works only when the class really
            // inherits both, which is how callers that hold the plain object reach it.
            auto* pData = dynamic_cast<CKFxDataInterface*>(made.object);
            ASSERT_NE(pData, nullptr);
            EXPECT_EQ(pData->GetNodeFxClassId(), c.nodeClass);
            EXPECT_FALSE(pData->IsGlobal());
            // Code borrows their nodes: the play message is not theirs.
            EXPECT_EQ(made.object->HandleMessage(0x1B00, nullptr), 1);
        } else {
            EXPECT_TRUE(made.object->IsKindOf(5452));
            auto* pNode = dynamic_cast<CKFxNodeInterface*>(made.object);
            ASSERT_NE(pNode, nullptr);
            EXPECT_EQ(pNode->GetFxClassId(), int32_t(c.id));
        }
    }
    // Only these two classes are checked for a further interface; the loop above covers what the
    // classes of each group share.
    Made arc(5708), bolt(6540);
    EXPECT_NE(dynamic_cast<CKElectricArcNodeInterface*>(arc.object), nullptr) << "what the potion steers";
    EXPECT_NE(dynamic_cast<CKLightningFxDataInterface*>(bolt.object), nullptr) << "what the cinematic bloc aims";
}

// Compares the saved bytes with the bytes that were loaded, so a field that is skipped, reordered
// or rounded shows up without a check of its own. The second half then reads single fields, since
// two mistakes that cancel out in load and save would still pass the first.
TEST_F(ArcRecordsTest, DataRecordsLoadAndSaveTheSameBytes) {
    ArcDataSpec keyed;
    keyed.variant = 3;
    // The flags include the bit 0x04, with which a record carries offset keys. The three keys are
    // spaced unevenly in value so that a mixed-up order would change the curve.
    keyed.flags = 0x0F;
    keyed.keys = {{0.0f, 0.1f}, {0.5f, -0.2f}, {1.0f, 0.3f}};
    LightningDataSpec bolt;
    bolt.variant = 2;
    bolt.randomPhase = 1;
    bolt.colour = {10, 20, 30, 40};
    const struct {
        const char* what;
        uint32_t id;
        Record record;
    } cases[] = {{"arc without curve", 5964, ArcDataRecord(ArcDataSpec())},
                 {"arc with its curve", 5964, ArcDataRecord(keyed)},
                 {"lightning", 6540, LightningDataRecord(bolt)},
                 {"lightning without random phase", 6540, LightningDataRecord(LightningDataSpec())},
                 {"fire ball", 13196, FireBallDataRecord(FireBallDataSpec())}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Made made(c.id);
        ASSERT_TRUE(Load(made.object, c.record)) << LastRecordError();
        EXPECT_EQ(Saved(made.object), RecordData(c.record));
    }
    Made arc(5964);
    ASSERT_TRUE(Load(arc.object, ArcDataRecord(keyed)));
    const auto* pArc = static_cast<CKElectricArcFxData*>(arc.object);
    EXPECT_EQ(pArc->GetVariant(), 3);
    EXPECT_EQ(pArc->m_aJitterKeys.Count(), 3u);
    EXPECT_FLOAT_EQ(pArc->m_fFadeOutSpeed, 1000.0f);
    // Halfway between the keys at 0.5 and 1.0, so the value is halfway from -0.2 to 0.3, which is
    // 0.05.
    EXPECT_FLOAT_EQ(pArc->CurveAt(0.75f), 0.05f);
    // The byte sets the random phase alone; the owner's flags stay as they were.
    Made lightning(6540);
    auto* pBolt = static_cast<CKLightningObjectFxData*>(lightning.object);
    // Set before the load on purpose: the load must add the random phase to this flag and not
    // overwrite the whole set.
    pBolt->SetLightningFlags(CKLightningObjectFxData::kFlagExplicitEnds);
    ASSERT_TRUE(Load(lightning.object, LightningDataRecord(bolt)));
    EXPECT_EQ(pBolt->GetLightningFlags(),
              CKLightningObjectFxData::kFlagExplicitEnds | CKLightningObjectFxData::kFlagRandomPhase);
    // Third of the four values 10, 20, 30, 40, which fixes the order of the colour bytes.
    EXPECT_EQ(pBolt->m_cColour.b, 30);
}

// Each case spoils one thing in a good record and expects a message that names the record and the
// cause. The second half cuts good records short and checks that the data loaded before is
// unchanged.
TEST_F(ArcRecordsTest, BadDataRecordsAreRefusedAndTheDataKeepsWhatItHeld) {
    // Starts from a life of 7, which differs from the class default of 0, so that a life stored
    // before the refusal is noticed below. The change is applied last and may replace any field.
    auto arc = [](auto a_fChange) {
        ArcDataSpec spec;
        spec.life = 7.0f;
        a_fChange(spec);
        return RecordData(ArcDataRecord(spec));
    };
    const struct {
        const char* what;
        uint32_t id;
        std::vector<uint8_t> bytes;
        const char* record;
        const char* text;
    } cases[] = {
        {"a life that is no number", 5964, arc([](ArcDataSpec& s) { s.life = kNaN; }), "electric arc effect", "no number"},
        {"texture frame 0", 5964, arc([](ArcDataSpec& s) { s.frame = 0; }), "electric arc effect", "frame 0"},
        {"a fade-out speed of 0", 5964, arc([](ArcDataSpec& s) { s.fadeOutSpeed = 0.0f; }), "electric arc effect",
         "fade-out speed of 0"},
        {"a fade-in speed below 0", 5964, arc([](ArcDataSpec& s) { s.fadeInSpeed = -1.0f; }), "electric arc effect",
         "fade speed below 0"},
        {"a negative key count", 5964,
         arc([](ArcDataSpec& s) { s.flags = 0x04, s.keys = {{0.0f, 1.0f}}, s.keyCount = -1; }), "electric arc effect",
         "-1 offset keys"},
        {"a curve without keys", 5964, arc([](ArcDataSpec& s) { s.flags = 0x04; }), "electric arc effect",
         "0 offset keys"},
        {"more keys than the record holds", 5964,
         arc([](ArcDataSpec& s) { s.flags = 0x04, s.keys = {{0.0f, 1.0f}}, s.keyCount = 3; }), "electric arc effect",
         "3 offset keys"},
        {"a key that is no number", 5964, arc([](ArcDataSpec& s) { s.flags = 0x04, s.keys = {{0.0f, kNaN}}; }),
         "electric arc effect", "no number"},
        {"a lightning length that is no number", 6540,
         RecordData(LightningDataRecord(LightningDataSpec{0, 0.5f, 1.0f, kNaN})), "lightning effect", "no number"},
        {"a fire ball fading out backward", 13196, RecordData(FireBallDataRecord(FireBallDataSpec{0, 0, 0, 1, 1, 1, -5})),
         "fire ball effect", "below 0"},
        {"a fire ball width that is no number", 13196,
         RecordData(FireBallDataRecord(FireBallDataSpec{0, 0, 0, kNaN})), "fire ball effect", "no number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Made made(c.id);
        ExpectRefused(made.object, c.bytes, c.record, c.text);
        // Nothing of the record was kept: the class's defaults stand.
        if (c.id == 5964) {
            const auto* pArc = static_cast<CKElectricArcFxData*>(made.object);
            EXPECT_EQ(pArc->m_fLife, 0.0f);
            EXPECT_EQ(pArc->m_aJitterKeys.Count(), 0u);
        }
    }
    // Every cut of a good record is refused, never read past, and leaves the loaded data.
    const struct {
        uint32_t id;
        std::vector<uint8_t> good;
    } whole[] = {{5964, arc([](ArcDataSpec& s) { s.flags = 0x04, s.keys = {{0.0f, 1.0f}, {1.0f, 2.0f}}; })},
                 {6540, RecordData(LightningDataRecord(LightningDataSpec()))},
                 {13196, RecordData(FireBallDataRecord(FireBallDataSpec()))}};
    // The cuts run from the empty record to one byte short of the whole. One object takes them
    // all, so a change left behind by any cut still shows in the comparison after the loop.
    for (const auto& w : whole) {
        Made made(w.id);
        ASSERT_TRUE(scenetest::LoadRecord(made.object, w.good, &m_Resolver));
        const std::vector<uint8_t> before = Saved(made.object);
        for (size_t n = 0; n < w.good.size(); ++n) {
            // The vector is copied to exactly n bytes, so the loader is given the short length
            // itself and not a longer buffer with a mark in it.
            EXPECT_FALSE(scenetest::LoadRecord(made.object, std::vector<uint8_t>(w.good.begin(), w.good.begin() + long(n)),
                                               &m_Resolver))
                << w.id << " cut at " << n;
        }
        EXPECT_EQ(Saved(made.object), before) << w.id;
    }
}

// The same byte comparison for records that name scene objects. It also shows that a missing
// animation or light is accepted and is written back as no reference.
TEST_F(ArcRecordsTest, NodeRecordsLoadAndSaveTheSameBytes) {
    FireBallNodeSpec ball;
    ball.node = REF_NODE;
    ball.light = REF_LIGHT;
    // An unusual value, so that the check on m_i32Extra further down cannot pass by way of a
    // default.
    ball.extra = 0x1234567;
    ball.flags = CKFireBallNodeFx::kLightExternal;
    const struct {
        const char* what;
        uint32_t id;
        Record record;
    } cases[] = {{"arc with a branch", 5708, ArcNodeRecord({REF_NODE, 8, 3, 4})},
                 {"arc without", 5708, ArcNodeRecord({REF_SMALL_NODE, 8, 0, 1})},
                 {"lightning", 6476, LightningNodeRecord(REF_ANIMATED, REF_TABLE)},
                 {"lightning without animation", 6476, LightningNodeRecord(REF_ANIMATED, kNoRef)},
                 {"fire ball", 13260, FireBallNodeRecord(ball)},
                 {"fire ball without light", 13260, FireBallNodeRecord({REF_NODE, kNoRef, 0, 0})}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Made made(c.id);
        ASSERT_TRUE(Load(made.object, c.record)) << LastRecordError();
        EXPECT_EQ(Saved(made.object), RecordData(c.record));
    }
    Made arc(5708), bolt(6476), fire(13260);
    ASSERT_TRUE(Load(arc.object, ArcNodeRecord({REF_NODE, 8, 3, 4})));
    const auto* pArc = static_cast<CKElectricArcNodeFx*>(arc.object);
    // The number in the record must have become the very object from the map, not a copy of it.
    EXPECT_EQ(pArc->m_pNode, m_pNode);
    EXPECT_EQ(pArc->m_ui8Segments, 8);
    EXPECT_EQ(pArc->m_ui8BranchSegments, 3);
    EXPECT_EQ(pArc->m_ui8FrameCount, 4);
    ASSERT_TRUE(Load(bolt.object, LightningNodeRecord(REF_ANIMATED, REF_TABLE)));
    EXPECT_EQ(static_cast<CKLightningObjectNodeFx*>(bolt.object)->m_pAnimation, m_pTable);
    ASSERT_TRUE(Load(fire.object, FireBallNodeRecord(ball)));
    const auto* pBall = static_cast<CKFireBallNodeFx*>(fire.object);
    EXPECT_EQ(pBall->m_pLight, m_pLight);
    EXPECT_EQ(pBall->m_i32Extra, 0x1234567);
    EXPECT_TRUE(pBall->Has(CKFireBallNodeFx::kLightExternal));
}

// Refusals that depend on the model as well as on the record. The ribbon of the small node has 18
// vertices: 9 segments need 20, and 8 segments with a branch of 1 need 18 + 4 = 22. A branch must
// leave from an inner point, and an arc of one segment has none.
TEST_F(ArcRecordsTest, NodeRecordsThatDoNotFitTheirModelsAreRefused) {
    const struct {
        const char* what;
        uint32_t id;
        Record record;
        const char* record_name;
        const char* text;
    } cases[] = {
        {"no segment", 5708, ArcNodeRecord({REF_NODE, 0, 0, 1}), "electric arc node", "no segment"},
        {"a branch on one segment", 5708, ArcNodeRecord({REF_NODE, 1, 2, 1}), "electric arc node", "inner point"},
        {"no texture frame", 5708, ArcNodeRecord({REF_NODE, 4, 0, 0}), "electric arc node", "no frame"},
        {"no scene node", 5708, ArcNodeRecord({kNoRef, 4, 0, 1}), "electric arc node", "no scene node"},
        {"more segments than the ribbon holds", 5708, ArcNodeRecord({REF_SMALL_NODE, 9, 0, 1}), "electric arc node",
         "room for 20 vertices"},
        {"a branch the ribbon has no room for", 5708, ArcNodeRecord({REF_SMALL_NODE, 8, 1, 1}), "electric arc node",
         "room for 22 vertices"},
        {"a second geometry of one quad", 5708, ArcNodeRecord({REF_SHORT_QUADS, 8, 3, 1}), "electric arc node",
         "two quads"},
        {"an arc on a node without renderables", 5708, ArcNodeRecord({REF_LIGHT, 4, 0, 1}), "effect node",
         "names an object"},
        {"lightning on a node that is not animated", 6476, LightningNodeRecord(REF_NODE, REF_TABLE), "effect node",
         "names an object"},
        {"an animation that is no table", 6476, LightningNodeRecord(REF_ANIMATED, REF_NODE), "lightning node",
         "no animation table"},
        {"a light that is no light", 13260, FireBallNodeRecord({REF_NODE, REF_NODE, 0, 0}), "fire ball node",
         "no scene-graph light"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Made made(c.id);
        ExpectRefused(made.object, RecordData(c.record), c.record_name, c.text);
        // The three node classes share this base, so one cast reaches the node pointer whichever
        // class the case made.
        auto* pNode = dynamic_cast<CKNodeFx*>(made.object);
        ASSERT_NE(pNode, nullptr);
        // The pointer must still be null even where the node reference itself was good and a later
        // value, such as the light, caused the refusal.
        EXPECT_EQ(pNode->m_pNode, nullptr) << "nothing kept";
    }
    // Every cut of a good record is refused.
    const struct {
        uint32_t id;
        Record good;
    } whole[] = {{5708, ArcNodeRecord({REF_NODE, 8, 3, 4})},
                 {6476, LightningNodeRecord(REF_ANIMATED, REF_TABLE)},
                 {13260, FireBallNodeRecord({REF_NODE, REF_LIGHT, 1, 0})}};
    for (const auto& w : whole) {
        const std::vector<uint8_t> bytes = RecordData(w.good);
        for (size_t n = 0; n < bytes.size(); ++n) {
            // A new object for each cut, unlike the data test: here a cut has to fail on a node
            // that never held a good record.
            Made made(w.id);
            EXPECT_FALSE(scenetest::LoadRecord(made.object, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)),
                                               &m_Resolver))
                << w.id << " cut at " << n;
        }
    }
}

}  // namespace
}  // namespace arctest

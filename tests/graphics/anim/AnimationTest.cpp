// Animation banks, handles, dictionaries and controllers seen from outside: what their
// records build (and refuse), which poses the controllers produce over a frame, and how a
// cross-fade moves a blender's weight.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/GraphicsErrors.h"
#include "graphics/SceneFixture.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/anim/CAnimationCrossFade.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/anim/CKBlenderController.h"
#include "graphics/anim/CSectorAnimation.h"
#include "graphics/scene/CAnimatedNode.h"
#include "platform/kit/anim/KitAnimation.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/anim/KitInterpolator.h"
#include "writers/graphics/AnimationRecords.h"

using namespace scenetest;
using graphicstest::LastReportIsGraphicsError;
using testdata::BankAnimationSpec;
using testdata::ControllerSpec;

namespace {

// These tests write animation records in memory, load them through a table of object references
// and check the poses, masks, coverage and weights that come out. Banks give the animations,
// handles and dictionaries name them, key-frame controllers play them and a blender mixes two
// controllers, with a cross-fade moving its weight. An object is loaded first and gets AfterLoad
// once the objects it refers to are in the table. A pose then takes a fixed order: set the
// animation or weight, go to the next frame, UpdateState, Evaluate. The renderer's frame number
// and the kit's custom-data reservation are shared state that the fixture handles.
constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kEnabled = CKAnmController::kFlagEnabled;

// A record is a function that writes itself into a ByteWriter, so running it once gives the bytes
// that LoadRecord takes.
std::vector<uint8_t> RecordBytes(const testdata::Record& a_Record) {
    testdata::ByteWriter out;
    a_Record(out);
    return out.bytes;
}

// The pose of a bone turned a_fDegrees about z and moved a_fX along x.
void ExpectPose(const KitAnimInterpFrame* a_pFrame, float a_fDegrees, float a_fX, const std::string& a_Why) {
    // A null frame ends only this helper, not the test that called it.
    ASSERT_NE(a_pFrame, nullptr) << a_Why;
    // A quaternion holds half the angle, so degrees become radians and are halved in one step: 90
    // * pi / 360 is 45 degrees, with z and w both about 0.7071. The sign is compared too, so a
    // negated quaternion fails although it stands for the same turn.
    const float fHalf = a_fDegrees * kPi / 360.0f;
    EXPECT_NEAR(a_pFrame->m_afRotation[2], std::sin(fHalf), 1e-4f) << a_Why;
    EXPECT_NEAR(a_pFrame->m_afRotation[3], std::cos(fHalf), 1e-4f) << a_Why;
    EXPECT_NEAR(a_pFrame->m_afTranslation[0], a_fX, 1e-4f) << a_Why;
}

std::array<uint32_t, 4> Words(const CBoneMask& a_Mask) {
    return {a_Mask.m_aui32Words[0], a_Mask.m_aui32Words[1], a_Mask.m_aui32Words[2], a_Mask.m_aui32Words[3]};
}

class AnimationTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // Each manager made reserves its bytes once more: count from none.
        KitAnimResetCustomData();
        // Making the manager is what reserves the custom bytes that bank animations keep their
        // bounds in, so it has to exist before a bank is loaded.
        m_pManager = Make<CAnimationManager>();
    }
    void TearDown() override {
        SceneFixture::TearDown();
        // MakeNode creates these hierarchies directly and lists them here, so the fixture destroys
        // them. That comes after the base teardown because controllers hold interpolators that are
        // parts of a hierarchy's own.
        for (KitHAnimHierarchy* p : m_Hierarchies) KitHAnimHierarchyDestroy(p);
        KitAnimResetCustomData();
    }

    // The index returned is the reference a record writes. Adding an object twice gives two
    // indexes for the same object, which does no harm, so helpers add without searching. Entries
    // must not be removed or moved while records still name them.
    int32_t Add(CKObject* a_pObject) {
        m_Resolver.m_Objects.push_back(a_pObject);
        return static_cast<int32_t>(m_Resolver.m_Objects.size() - 1);
    }
    bool Load(CKObject* a_pObject, const testdata::Record& a_Record, int32_t* a_pi32Read = nullptr) {
        return LoadRecord(a_pObject, RecordBytes(a_Record), &m_Resolver, 0, a_pi32Read);
    }

    // A bank of two-key animations of a_ui32Bones bones, each turning from 0 to
    // a_afDegrees[i] and moving 0 to a_afMove[i] in 1 second; sphere i has radius
    // a_afRadius[i] around (a_afCentreX[i], 0, 0).
    struct Anim {
        uint32_t bones;
        float degrees, move;
        float radius = 1.0f, centreX = 0.0f;
        // With the same start and end angle the turn is constant: {2, 90, 2, 1.0f, 0.0f, 90.0f}
        // holds 90 degrees while x goes from 0 to 2. The order of these fields matters, as the
        // tests fill them by position.
        float fromDegrees = 0.0f;
    };
    // A failed load is reported but the bank is still returned, and a refused bank is empty, so
    // GetAnimation then gives null.
    CSectorAnimation* MakeBank(const std::vector<Anim>& a_Anims) {
        std::vector<BankAnimationSpec> specs;
        for (const Anim& a : a_Anims) {
            BankAnimationSpec spec;
            spec.chunk = testdata::TwoKeyAnimationChunk(a.bones, 1.0f, a.fromDegrees, a.degrees, a.move);
            spec.radius = a.radius;
            spec.centre = {a.centreX, 0, 0};
            specs.push_back(spec);
        }
        CSectorAnimation* pBank = Make<CSectorAnimation>();
        EXPECT_TRUE(Load(pBank, testdata::SectorAnimationRecord(specs))) << LastRecordError();
        return pBank;
    }
    // Sets the hierarchy and mask by hand instead of loading a node record, which is enough for
    // controllers to bind to. The mask must cover exactly the bones created.
    CAnimatedNode* MakeNode(int32_t a_i32Bones) {
        CAnimatedNode* pNode = Make<CAnimatedNode>();
        pNode->m_pHierarchy = KitHAnimHierarchyCreate(a_i32Bones, 0, kKitHAnimKeyFrameSize);
        m_Hierarchies.push_back(pNode->m_pHierarchy);
        pNode->m_SkeletonMask = CBoneMask::Range(0, uint32_t(a_i32Bones));
        return pNode;
    }
    ControllerSpec Spec(CAnimatedNode* a_pNode, uint8_t a_ui8First, uint8_t a_ui8Count,
                        uint32_t a_ui32Flags = kEnabled) {
        ControllerSpec spec;
        spec.flags = a_ui32Flags;
        spec.node = Add(a_pNode);
        spec.firstBone = a_ui8First;
        spec.boneCount = a_ui8Count;
        // The mask follows the bone range: first 1 and count 2 set bits 1 and 2, so the first word
        // is 6.
        spec.mask = Words(CBoneMask::Range(a_ui8First, a_ui8Count));
        return spec;
    }
    // AfterLoad has to follow Load before the controller is used. For a range that does not fit
    // the node's skeleton the load still passes, and the controller ends with a report and no
    // interpolator.
    CKAnmKeyFrameController* MakeKeyFrame(CAnimatedNode* a_pNode, uint8_t a_ui8First, uint8_t a_ui8Count,
                                          uint32_t a_ui32Flags = kEnabled) {
        CKAnmKeyFrameController* p = Make<CKAnmKeyFrameController>();
        EXPECT_TRUE(Load(p, testdata::KeyFrameControllerRecord(Spec(a_pNode, a_ui8First, a_ui8Count, a_ui32Flags))));
        p->AfterLoad(0);
        return p;
    }
    CKBlenderController* MakeBlender(CAnimatedNode* a_pNode, CKAnmController* a_pA, CKAnmController* a_pB,
                                     float a_fWeight) {
        CKBlenderController* p = Make<CKBlenderController>();
        // The blender covers the whole skeleton from bone 0, whatever ranges its sources have. The
        // weight is the share of source B.
        const uint8_t ui8Bones = uint8_t(a_pNode->m_pHierarchy->m_i32NodeCount);
        // The two Add calls may run in either order; each returns the index of its own object, so
        // the record names the right sources both ways.
        EXPECT_TRUE(
            Load(p, testdata::BlenderControllerRecord(Spec(a_pNode, 0, ui8Bones), Add(a_pA), Add(a_pB), a_fWeight)));
        p->AfterLoad(0);
        return p;
    }
    // The cast lets the 16-bit number wrap from 65535 to 0. Evaluated poses count for one frame
    // only, so tests call this before they expect a fresh one.
    void NextFrame() { m_pRenderer->SetFrameNumber(uint16_t(m_pRenderer->GetFrameNumber() + 1)); }

    CAnimationManager* m_pManager = nullptr;
    TableResolver m_Resolver;
    std::vector<KitHAnimHierarchy*> m_Hierarchies;
};

// ---------------------------------------------------------------- banks and handles

TEST_F(AnimationTest, BanksReadTheirAnimationsWithBoundsAndReleaseThem) {
    EXPECT_EQ(KitAnimCustomDataSize(KIT_ANIM_STANDARD), CAnimationManager::kCustomDataBytes);
    EXPECT_EQ(KitAnimCustomDataSize(KIT_ANIM_COMPRESSED), CAnimationManager::kCustomDataBytes);

    CSectorAnimation* pEmpty = Make<CSectorAnimation>();
    int32_t i32Read = 0;
    ASSERT_TRUE(Load(pEmpty, testdata::SectorAnimationRecord({}), &i32Read));
    // An empty bank is its 4-byte count and nothing more, and no table is allocated for it.
    EXPECT_EQ(i32Read, 4);
    EXPECT_EQ(pEmpty->GetCount(), 0u);
    EXPECT_EQ(pEmpty->m_ppAnimations, nullptr);
    pEmpty->Release();
    EXPECT_EQ(pEmpty->m_ppAnimations, nullptr);

    std::vector<BankAnimationSpec> specs(3);
    for (int i = 0; i < 3; ++i) {
        // The three animations differ in bone count, length and bounds, so a mix-up between
        // entries shows. Two keys for each bone give 2, 4 and 6 key frames.
        specs[i].chunk = testdata::TwoKeyAnimationChunk(uint32_t(i + 1), 1.0f + float(i), 0, 90, 1);
        specs[i].radius = 2.0f + float(i);
        specs[i].centre = {float(i), 5, -1};
        specs[i].rest = {9, 8, 7, 6};
    }
    CSectorAnimation* pBank = Make<CSectorAnimation>();
    ASSERT_TRUE(Load(pBank, testdata::SectorAnimationRecord(specs))) << LastRecordError();
    ASSERT_EQ(pBank->GetCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const KitAnimation* pAnim = pBank->GetAnimation(i);
        ASSERT_NE(pAnim, nullptr);
        EXPECT_EQ(pAnim->m_ui32KeyFrameCount, 2 * (i + 1));
        EXPECT_EQ(pAnim->m_fDuration, 1.0f + float(i));
        ASSERT_EQ(pAnim->m_ui32CustomSize, 32u);
        // The 32 custom bytes are eight floats: the four rest values, the radius, then the centre.
        // The sphere that controllers answer is laid out differently, with the centre first and
        // the radius at index 3.
        float af[8];
        std::memcpy(af, pAnim->m_pCustomData, sizeof(af));
        const float expected[8] = {9, 8, 7, 6, 2.0f + float(i), float(i), 5, -1};
        for (int k = 0; k < 8; ++k) EXPECT_EQ(af[k], expected[k]) << "animation " << i << " float " << k;
    }
    EXPECT_EQ(pBank->GetAnimation(3), nullptr);
    // The three animations go with the bank; the leak and double-free checks see the rest.
    pBank->Release();
    EXPECT_EQ(pBank->GetCount(), 0u);
    EXPECT_EQ(pBank->m_ppAnimations, nullptr);
}

TEST_F(AnimationTest, BadBanksAreRefusedWholly) {
    BankAnimationSpec good;
    good.chunk = testdata::TwoKeyAnimationChunk(1, 1.0f, 0, 90, 1);
    BankAnimationSpec oneKey;
    // One bone with one key leaves nothing to interpolate towards. In the case list it follows a
    // good animation, so the refusal must also let go of one that was already built.
    oneKey.chunk = testdata::AnimationChunk({{0, {0, 0, 0, 1}, {0, 0, 0}, -1}}, 1.0f);
    testdata::ByteWriter cutBounds;
    testdata::SectorAnimationRecord({good, good})(cutBounds);
    // Takes 8 bytes off the end, so the second animation's chunk is whole and only its bounds fall
    // short.
    cutBounds.bytes.resize(cutBounds.bytes.size() - 8);
    testdata::ByteWriter noChunk;
    // The count promises one animation, but zeros stand where its chunk should begin.
    noChunk.U32(1).Zeros(60);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"count past the record", RecordBytes(testdata::SectorAnimationRecord({good}, 5))},
        {"huge count", RecordBytes(testdata::SectorAnimationRecord({good}, 0xFFFFFFFFu))},
        {"a single key frame", RecordBytes(testdata::SectorAnimationRecord({good, oneKey}))},
        {"bounds cut short", cutBounds.bytes},
        {"no animation chunk", noChunk.bytes},
    };
    for (const Case& c : cases) {
        CSectorAnimation* pBank = Make<CSectorAnimation>();
        ClearLastRecordError();
        EXPECT_FALSE(LoadRecord(pBank, c.bytes, &m_Resolver)) << c.name;
        EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed)) << c.name;
        // The message has to name the kind of record, not just carry the general load error.
        EXPECT_NE(std::string(LastRecordError()).find("sector animation"), std::string::npos) << c.name;
        EXPECT_EQ(pBank->GetCount(), 0u) << c.name;
        EXPECT_EQ(pBank->m_ppAnimations, nullptr) << c.name;
    }
}

TEST_F(AnimationTest, HandlesNameAnAnimationOfABank) {
    CSectorAnimation* pBank0 = MakeBank({{1, 90, 1}});
    CSectorAnimation* pBank1 = MakeBank({{1, 10, 1}, {1, 20, 1}, {1, 30, 1}, {1, 40, 1}});
    ASSERT_TRUE(Load(m_pManager, testdata::AnimationManagerRecord({Add(pBank0), Add(pBank1)})));
    ASSERT_EQ(m_pManager->GetBankCount(), 2u);
    // The top byte of a handle is the bank and the low 24 bits the animation, so 0x01000003 is
    // animation 3 of bank 1.
    EXPECT_EQ(m_pManager->Resolve(0x01000003), pBank1->GetAnimation(3));
    // Two nulls would also compare equal above, so this makes sure that the animation exists.
    EXPECT_NE(pBank1->GetAnimation(3), nullptr);
    EXPECT_EQ(m_pManager->Resolve(0x00000000), pBank0->GetAnimation(0));
    EXPECT_EQ(CAnimationManager::MakeHandle(1, 3), 0x01000003u);
    // In turn: the handle with all bits set, animation 1 of a bank that holds one, a bank 2 that
    // was not loaded, and animation 4 of a bank whose last is 3.
    const uint32_t nothing[] = {0xFFFFFFFFu, 0x00000001u, 0x02000000u, 0x01000004u};
    for (uint32_t h : nothing) EXPECT_EQ(m_pManager->Resolve(h), nullptr) << std::hex << h;

    // The bank part of a handle is one byte, so 256 banks can be named and a table of 257 is
    // refused. The last case names the manager itself, an object of the wrong class.
    struct Case {
        const char* name;
        testdata::Record record;
    } bad[] = {
        {"a count past the record", testdata::AnimationManagerRecord({Add(pBank0)}, 3)},
        {"more banks than handles name", testdata::AnimationManagerRecord(std::vector<int32_t>(257, -1))},
        {"a bank that is no bank", testdata::AnimationManagerRecord({Add(m_pManager)})},
    };
    // The bad records go into the manager that is already loaded, because the rule tested is that
    // a refused record leaves the old table in place.
    for (const Case& c : bad) {
        ClearLastRecordError();
        EXPECT_FALSE(Load(m_pManager, c.record)) << c.name;
        EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed)) << c.name;
        EXPECT_EQ(m_pManager->GetBank(1), pBank1) << c.name << ": the table read before stays";
    }
}

TEST_F(AnimationTest, DictionariesResolveTheirHandlesAfterLoading) {
    CSectorAnimation* pBank0 = MakeBank({{1, 90, 1}});
    CSectorAnimation* pBank1 = MakeBank({{1, 10, 1}, {1, 20, 1}});
    ASSERT_TRUE(Load(m_pManager, testdata::AnimationManagerRecord({Add(pBank0), Add(pBank1)})));
    // AfterLoad finds the manager through this global entry, so it has to be set before the
    // dictionary resolves. The end of the test sets it back to null, since the manager belongs to
    // this fixture.
    CKYellowPages::SetAnimationManager(m_pManager);

    CAnimationDictionary* pDictionary = Make<CAnimationDictionary>();
    EXPECT_EQ(pDictionary->GetRows(), 1u);
    EXPECT_EQ(pDictionary->GetColumns(), 1u);
    testdata::AnimationDictionarySpec spec;
    spec.rows = 2;
    spec.columns = 3;
    // Six entries for 2 rows of 3. The first, third and fourth name animations, the second is the
    // empty handle, and the last two name a bank and an animation that are not there.
    spec.handles = {0x00000000u, 0xFFFFFFFFu, 0x01000001u, 0x01000000u, 0x07000000u, 0x00000005u};
    int32_t i32Read = 0;
    ASSERT_TRUE(Load(pDictionary, testdata::AnimationDictionaryRecord(spec), &i32Read));
    // Two 32-bit sizes, six handles of 4 bytes and 5 bytes after the table: 37 in all.
    EXPECT_EQ(i32Read, 8 + 24 + 5);
    EXPECT_EQ(pDictionary->GetAnimation(0u), nullptr) << "handles until resolved";
    EXPECT_EQ(pDictionary->GetHandle(2), 0x01000001u);
    ClearLastRecordError();
    pDictionary->AfterLoad(0);
    const KitAnimation* expected[] = {pBank0->GetAnimation(0), nullptr, pBank1->GetAnimation(1),
                                      pBank1->GetAnimation(0), nullptr, nullptr};
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(pDictionary->GetAnimation(i), expected[i]) << i;
    // Rows lie one after another, so row 1, column 0 is entry 1 * 3 + 0 = 3.
    EXPECT_EQ(pDictionary->GetAnimation(1, 0), pBank1->GetAnimation(0));
    // Row 0, column 3 would also come to entry 3, which exists, so the column needs its own check
    // against the row's width.
    EXPECT_EQ(pDictionary->GetAnimation(0, 3), nullptr) << "a column past the row";
    EXPECT_EQ(pDictionary->GetAnimation(6u), nullptr);
    // Only the two handles that name something not loaded are counted. 0xFFFFFFFF means no
    // animation and is not reported.
    EXPECT_NE(std::string(LastRecordError()).find("2 handles"), std::string::npos) << LastRecordError();

    CAnimationDictionary* pEmpty = Make<CAnimationDictionary>();
    ASSERT_TRUE(Load(pEmpty, testdata::AnimationDictionaryRecord({0, 4, {}, 0, 0}), &i32Read));
    // With no rows the reading stops after the two sizes: neither handles nor the 5 bytes after
    // them are read.
    EXPECT_EQ(i32Read, 8);
    EXPECT_EQ(pEmpty->m_pui32Handles, nullptr);
    EXPECT_EQ(pEmpty->GetEntryCount(), 0u);

    // The sizes are checked against the bytes left before the table is trusted. In the last case
    // 0x10000 * 0x10001 is 0x100010000, which cut to 32 bits would look like a modest 0x10000
    // entries.
    struct Case {
        const char* name;
        testdata::AnimationDictionarySpec spec;
    } bad[] = {
        {"entries past the record", {1000, 1000, {1, 2, 3}, 0, 0}},
        {"one entry short", {2, 2, {1, 2, 3}, 0, 0}},
        {"rows times columns past 32 bits", {0x10000, 0x10001, {1}, 0, 0}},
    };
    for (const Case& c : bad) {
        CAnimationDictionary* p = Make<CAnimationDictionary>();
        ClearLastRecordError();
        EXPECT_FALSE(Load(p, testdata::AnimationDictionaryRecord(c.spec))) << c.name;
        EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed)) << c.name;
        EXPECT_EQ(p->m_pui32Handles, nullptr) << c.name;
        EXPECT_EQ(p->GetAnimation(0u), nullptr) << c.name;
    }
    CKYellowPages::SetAnimationManager(nullptr);
}

// ---------------------------------------------------------------- controllers

TEST_F(AnimationTest, KeyFrameControllerPlaysItsBoneRangeAtItsWrappedTime) {
    CSectorAnimation* pBank = MakeBank({{2, 90, 2}});
    CAnimatedNode* pNode = MakeNode(4);
    CKAnmKeyFrameController* p = MakeKeyFrame(pNode, 1, 2);
    ASSERT_NE(p->GetInterpolator(), nullptr);
    EXPECT_EQ(p->GetInterpolator()->m_pParent, pNode->m_pHierarchy->m_pInterpolator) << "a range of the skeleton";
    // Without an animation the controller takes no part, yet its duration still answers 1, not 0.
    EXPECT_FALSE(p->UpdateState()) << "no animation";
    EXPECT_EQ(p->GetDuration(), 1.0f);

    p->SetAnimation(pBank->GetAnimation(0), 0.0f);
    EXPECT_TRUE(p->UpdateState());
    EXPECT_TRUE(p->HasFlag(CKAnmController::kFlagActive | CKAnmController::kFlagDrives));
    struct Case {
        // The animation lasts 1 second, so 2.5 wraps to 0.5, while exactly 1.0 stays at the end
        // and does not jump to the start. A time of -0.2 is kept as the local time, but the pose
        // is the one at 0.8: 0.8 * 90 = 72 degrees and 0.8 * 2 = 1.6.
        float time, local, degrees, x;
    } cases[] = {
        {2.5f, 0.5f, 45.0f, 1.0f},
        {1.0f, 1.0f, 90.0f, 2.0f},
        {0.25f, 0.25f, 22.5f, 0.5f},
        {-0.2f, -0.2f, 72.0f, 1.6f},  // rewound past the start into the end
    };
    for (const Case& c : cases) {
        NextFrame();
        p->m_fTime = c.time;
        CBoneMask mask;
        float fCoverage = 0.0f;
        KitAnimInterpolator* pOut = p->Evaluate(&mask, &fCoverage, 0);
        const std::string why = "time " + std::to_string(c.time);
        ASSERT_EQ(pOut, p->GetInterpolator()) << why;
        EXPECT_FLOAT_EQ(p->m_fLocalTime, c.local) << why;
        EXPECT_EQ(fCoverage, 1.0f) << why;
        EXPECT_EQ(mask, CBoneMask::Range(1, 2)) << why;
        EXPECT_EQ(p->GetEvaluated(), p) << why;
        // The frames are numbered within the controller's range, so frame 0 is bone 1 of the
        // skeleton.
        for (int32_t k = 0; k < 2; ++k) ExpectPose(KitAnimInterpolatorGetFrame(pOut, k), c.degrees, c.x, why);
    }
    // Moves on a frame so that the pose evaluated in the last case no longer counts; otherwise the
    // null expected from GetEvaluated would prove nothing.
    NextFrame();
    p->m_fTime = 0.5f;
    EXPECT_EQ(p->Evaluate(nullptr, nullptr, 1), nullptr) << "mode 1 keeps the time only";
    EXPECT_FLOAT_EQ(p->m_fLocalTime, 0.5f);
    EXPECT_EQ(p->GetEvaluated(), nullptr);

    // Its sphere comes from the animation's bounds.
    const float* pfSphere = p->GetBoundingSphere();
    ASSERT_NE(pfSphere, nullptr);
    EXPECT_EQ(pfSphere[3], 1.0f);
    p->Reset();
    EXPECT_EQ(p->GetBoundingSphere(), nullptr);
    EXPECT_EQ(p->GetInterpolator()->m_pCurrentAnim, nullptr);
}

TEST_F(AnimationTest, BlenderMixesFullPosesByItsWeight) {
    // The first animation stands still at 0 degrees and x 0. The second holds 90 degrees and
    // reaches x 2 at 1 second, where B is set, so a weight of 0.5 must give 45 degrees and x 1.
    CSectorAnimation* pBank = MakeBank({{2, 0, 0}, {2, 90, 2, 1.0f, 0.0f, 90.0f}});
    CAnimatedNode* pNode = MakeNode(2);
    CKAnmKeyFrameController* pA = MakeKeyFrame(pNode, 0, 2);
    CKAnmKeyFrameController* pB = MakeKeyFrame(pNode, 0, 2);
    CKBlenderController* pBlender = MakeBlender(pNode, pA, pB, 0.5f);
    pA->SetAnimation(pBank->GetAnimation(0), 0.5f);
    pB->SetAnimation(pBank->GetAnimation(1), 1.0f);

    EXPECT_TRUE(pBlender->UpdateState());
    CBoneMask mask;
    float fCoverage = 0.0f;
    KitAnimInterpolator* pOut = pBlender->Evaluate(&mask, &fCoverage, 0);
    ASSERT_EQ(pOut, pBlender->GetInterpolator());
    EXPECT_EQ(fCoverage, 1.0f);
    EXPECT_EQ(mask, pNode->GetSkeletonMask());
    EXPECT_EQ(pBlender->GetEvaluated(), pBlender);
    for (int32_t k = 0; k < 2; ++k) ExpectPose(KitAnimInterpolatorGetFrame(pOut, k), 45.0f, 1.0f, "t 0.5");

    // Which sources take part at the edges of the weight, and what the blend answers.
    struct Case {
        const char* name;
        float weight;
        bool bSecondary;
        bool includesA, includesB;
        KitAnimInterpolator* answer;
        // When one source is left out, the coverage is the share of the one that stays: 0.99 for B
        // at weight 0.99, and 1 - 0.01 for A at weight 0.01. The pose itself is not scaled down.
        // When both take part the coverage is 1 and the pose is a true mix: 0.99 * 90 = 89.1
        // degrees.
        float coverage;
        float degrees, x;
    } cases[] = {
        {"0.99 leaves A out", 0.99f, false, false, true, pB->GetInterpolator(), 0.99f, 90, 2},
        {"0.01 leaves B out", 0.01f, false, true, false, pA->GetInterpolator(), 0.99f, 0, 0},
        {"a secondary B keeps a primary A in", 0.99f, true, true, true, pBlender->GetInterpolator(), 1.0f, 89.1f,
         1.98f},
    };
    for (const Case& c : cases) {
        NextFrame();
        pBlender->m_fWeight = c.weight;
        pB->SetFlag(CKAnmController::kFlagSecondary, c.bSecondary);
        // UpdateState must come after the weight and flag are set and before Evaluate, since it
        // settles which sources take part.
        pBlender->UpdateState();
        EXPECT_EQ(pBlender->IncludesA(), c.includesA) << c.name;
        EXPECT_EQ(pBlender->IncludesB(), c.includesB) << c.name;
        pOut = pBlender->Evaluate(&mask, &fCoverage, 0);
        EXPECT_EQ(pOut, c.answer) << c.name;
        EXPECT_NEAR(fCoverage, c.coverage, 1e-6f) << c.name;
        ExpectPose(KitAnimInterpolatorGetFrame(pOut, 1), c.degrees, c.x, c.name);
    }

    // A source without an animation: B's interpolator itself, the blender not stamped.
    NextFrame();
    pB->SetFlag(CKAnmController::kFlagSecondary, false);
    // Reset takes A's animation away, so B answers alone with its full pose, while the coverage is
    // still only B's weight of 0.3.
    pA->Reset();
    pBlender->m_fWeight = 0.3f;
    pBlender->UpdateState();
    EXPECT_EQ(pBlender->Evaluate(&mask, &fCoverage, 0), pB->GetInterpolator());
    EXPECT_NEAR(fCoverage, 0.3f, 1e-6f);
    EXPECT_EQ(pBlender->GetEvaluated(), pB);
}

TEST_F(AnimationTest, BlenderOfPartialMasksCopiesOneSidedBonesAndBlendsShared) {
    CSectorAnimation* pBank = MakeBank({{3, 0, 0}, {2, 90, 2, 1.0f, 0.0f, 90.0f}});
    CAnimatedNode* pNode = MakeNode(4);
    // A drives bones 0 to 2 and B bones 2 and 3, so bone 2 is the only one they share. Each
    // animation in the bank has as many bones as the range it is played on.
    CKAnmKeyFrameController* pA = MakeKeyFrame(pNode, 0, 3);
    CKAnmKeyFrameController* pB = MakeKeyFrame(pNode, 2, 2);
    CKBlenderController* pBlender = MakeBlender(pNode, pA, pB, 0.5f);
    pA->SetAnimation(pBank->GetAnimation(0), 0.0f);
    pB->SetAnimation(pBank->GetAnimation(1), 1.0f);
    pBlender->UpdateState();
    CBoneMask mask;
    float fCoverage = 0.0f;
    KitAnimInterpolator* pOut = pBlender->Evaluate(&mask, &fCoverage, 0);
    ASSERT_EQ(pOut, pBlender->GetInterpolator());
    EXPECT_EQ(mask, CBoneMask::Range(0, 4));
    EXPECT_EQ(pBlender->GetPoseMask()->m_aui32Words[0], 0xFu);
    // Bones 0 and 1 come from A and bone 3 from B, each at full strength whatever the weight. Only
    // bone 2 is mixed, halfway between 0 and 90 degrees and between x 0 and 2.
    const float degrees[] = {0, 0, 45, 90}, x[] = {0, 0, 1, 2};
    for (int32_t k = 0; k < 4; ++k)
        ExpectPose(KitAnimInterpolatorGetFrame(pOut, k), degrees[k], x[k], "bone " + std::to_string(k));

    // Only B playing: its own pose and mask, nothing blended.
    NextFrame();
    pA->Reset();
    pBlender->UpdateState();
    EXPECT_EQ(pBlender->Evaluate(&mask, &fCoverage, 0), pB->GetInterpolator());
    // The mask is now B's alone, so a caller must not take bones 0 and 1 from this pose.
    EXPECT_EQ(mask, CBoneMask::Range(2, 2));
}

TEST_F(AnimationTest, BlenderSphereHoldsBothSourcesSpheres) {
    struct Case {
        const char* name;
        // The spheres lie along x. Apart, A spans -1 to 1 and B 3 to 5, so the joint sphere spans
        // -1 to 5: centre 2, radius 3. When one sphere holds the other, the larger is the answer
        // unchanged.
        float radiusA, centreA, radiusB, centreB;
        float radius, centre;
    } cases[] = {
        {"apart", 1, 0, 1, 4, 3, 2},
        {"B inside A", 5, 0, 1, 1, 5, 0},
        {"A inside B", 1, 1, 5, 0, 5, 0},
    };
    for (const Case& c : cases) {
        CSectorAnimation* pBank = MakeBank({{1, 0, 0, c.radiusA, c.centreA}, {1, 0, 0, c.radiusB, c.centreB}});
        CAnimatedNode* pNode = MakeNode(1);
        CKAnmKeyFrameController* pA = MakeKeyFrame(pNode, 0, 1);
        CKAnmKeyFrameController* pB = MakeKeyFrame(pNode, 0, 1);
        CKBlenderController* pBlender = MakeBlender(pNode, pA, pB, 0.5f);
        pA->SetAnimation(pBank->GetAnimation(0), 0.0f);
        pB->SetAnimation(pBank->GetAnimation(1), 0.0f);
        NextFrame();
        const float* pf = pBlender->GetBoundingSphere();
        ASSERT_NE(pf, nullptr) << c.name;
        EXPECT_FLOAT_EQ(pf[0], c.centre) << c.name;
        EXPECT_FLOAT_EQ(pf[3], c.radius) << c.name;
    }
}

// ---------------------------------------------------------------- cross-fades

class CrossFadeTest : public AnimationTest {
protected:
    // Starts with weight 0, so A is current, and A is set at 0.5 s, which is 45 degrees and x 1. B
    // has no animation until a test gives it one.
    void SetUp() override {
        AnimationTest::SetUp();
        m_pBank = MakeBank({{2, 90, 2}, {2, 0, 0}});
        m_pNode = MakeNode(2);
        m_pA = MakeKeyFrame(m_pNode, 0, 2);
        m_pB = MakeKeyFrame(m_pNode, 0, 2);
        m_pBlender = MakeBlender(m_pNode, m_pA, m_pB, 0.0f);
        m_Fade.Attach(m_pBlender);
        m_pA->SetAnimation(m_pBank->GetAnimation(0), 0.5f);
    }
    // The node drawn this frame.
    KitAnimInterpolator* Draw() {
        // A fade can capture only a pose evaluated in the current frame, so tests draw right
        // before a start in mode 1.
        NextFrame();
        m_pBlender->UpdateState();
        return m_pBlender->Evaluate(nullptr, nullptr, 0);
    }

    CSectorAnimation* m_pBank = nullptr;
    CAnimatedNode* m_pNode = nullptr;
    CKAnmKeyFrameController* m_pA = nullptr;
    CKAnmKeyFrameController* m_pB = nullptr;
    CKBlenderController* m_pBlender = nullptr;
    CAnimationCrossFade m_Fade;
};

TEST_F(CrossFadeTest, FadeFromAFrozenPoseMovesTheWeightAndUnfreezes) {
    ASSERT_EQ(Draw(), m_pA->GetInterpolator());
    ASSERT_EQ(m_Fade.Start(1, 0.5f), 1u);
    EXPECT_TRUE(m_pA->HasFlag(CKAnmController::kFlagFrozen));
    EXPECT_EQ(m_pA->m_pAnimation, nullptr) << "the capture ends the old playback";
    EXPECT_EQ(m_Fade.GetCurrentSource(), m_pB);
    // Start only switches the source; the caller then puts the new animation on it. Done before
    // Start, it would land on whichever source is current then.
    m_pB->SetAnimation(m_pBank->GetAnimation(1), 0.0f);

    const struct {
        float step;
        bool running;
        // Over 0.5 seconds a step of 0.25 adds 0.5. The second step reaches weight 1 but still
        // reports running; the third ends the fade and frees A.
        float weight;
    } steps[] = {{0.25f, true, 0.5f}, {0.25f, true, 1.0f}, {0.1f, false, 1.0f}};
    for (const auto& s : steps) {
        EXPECT_EQ(m_Fade.Update(s.step), s.running);
        EXPECT_FLOAT_EQ(m_pBlender->m_fWeight, s.weight);
    }
    EXPECT_FALSE(m_pA->HasFlag(CKAnmController::kFlagFrozen));
    EXPECT_EQ(m_Fade.m_ui32Mode, 0u);
}

TEST_F(CrossFadeTest, ModesAndTheirEdges) {
    // Mode 2 keeps the old animation playing.
    Draw();
    EXPECT_EQ(m_Fade.Start(2, 1.0f), 2u);
    EXPECT_FALSE(m_pA->HasFlag(CKAnmController::kFlagFrozen));
    EXPECT_EQ(m_Fade.GetCurrentSource(), m_pB);

    // A second start in the same step switches no sources again.
    EXPECT_EQ(m_Fade.Start(2, 1.0f), 2u);
    EXPECT_EQ(m_Fade.GetCurrentSource(), m_pB);

    // A fade of 0 ends at the next update on the new source.
    m_Fade.SetFixedWeight(0.0f);
    Draw();
    EXPECT_EQ(m_Fade.Start(1, 0.0f), 1u);
    EXPECT_FALSE(m_Fade.Update(0.016f));
    EXPECT_EQ(m_pBlender->m_fWeight, 1.0f);
    EXPECT_FALSE(m_pA->HasFlag(CKAnmController::kFlagFrozen));

    // Nothing drawn this frame: nothing to capture, the fade cuts.
    m_Fade.SetFixedWeight(0.0f);
    // The capture made by the last start took A's animation away, so it has to be set again before
    // there is anything to draw.
    m_pA->SetAnimation(m_pBank->GetAnimation(0), 0.5f);
    Draw();
    NextFrame();
    // The frame has moved on since the last draw, so the answer is 0 and the weight goes straight
    // to the new source.
    EXPECT_EQ(m_Fade.Start(1, 0.5f), 0u);
    EXPECT_EQ(m_pBlender->m_fWeight, 1.0f);
    EXPECT_FALSE(m_Fade.Update(0.1f));
}

TEST_F(CrossFadeTest, StartingMidFadeFreezesTheBlendedPose) {
    m_pB->SetAnimation(m_pBank->GetAnimation(1), 0.0f);
    // Half of A's 45 degrees and x 1 with B at rest gives the 22.5 degrees and x 0.5 that must be
    // found in the capture.
    m_Fade.SetFixedWeight(0.5f);
    KitAnimInterpolator* pShown = Draw();
    ASSERT_EQ(pShown, m_pBlender->GetInterpolator());
    EXPECT_EQ(m_Fade.Start(2, 0.5f), 1u) << "a blend under way is frozen whatever was asked";
    // The blended pose is copied into source A, which frees B for the animation that comes next.
    ASSERT_TRUE(m_pA->HasFlag(CKAnmController::kFlagFrozen));
    for (int32_t k = 0; k < 2; ++k)
        ExpectPose(KitAnimInterpolatorGetFrame(m_pA->GetInterpolator(), k), 22.5f, 0.5f, "captured");
}

TEST_F(CrossFadeTest, LoadingReturnsToAnIdleFadeOnSourceA) {
    Draw();
    m_Fade.Start(2, 1.0f);
    // Leaves the blender at weight 0.25, so that the 0 expected after loading can only come from
    // Load.
    m_Fade.Update(0.25f);
    CAnimationCrossFade loaded;
    testdata::ByteWriter out;
    testdata::CrossFadeRecord(Add(m_pBlender))(out);
    CKMemoryBuffer buffer;
    // The buffer has 16 spare bytes, but SetSize below gives the record's true length, so reading
    // ends where the record does. The stream is set up by hand because LoadRecord does not pass on
    // the value Load returns, which is checked here.
    ASSERT_TRUE(buffer.Create(uint32_t(out.bytes.size()) + 16, 64));
    std::memcpy(buffer.GetData(), out.bytes.data(), out.bytes.size());
    buffer.SetSize(uint32_t(out.bytes.size()));
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_READ);
    ASSERT_TRUE(stream.Open(&buffer, 0, 0));
    stream.SetReferenceResolver(&m_Resolver);
    EXPECT_EQ(loaded.Load(&stream, 0), 1);
    stream.Close();
    EXPECT_EQ(loaded.m_pBlender, m_pBlender);
    EXPECT_EQ(loaded.m_ui32Mode, 0u);
    EXPECT_EQ(loaded.GetCurrentSource(), m_pA);
    EXPECT_EQ(m_pBlender->m_fWeight, 0.0f);
    EXPECT_FALSE(loaded.Update(0.1f));
}

// ---------------------------------------------------------------- bad controller data

TEST_F(AnimationTest, ControllersRefuseBoneRangesTheyCannotDrive) {
    CAnimatedNode* pNode = MakeNode(4);
    CKAnmKeyFrameController* p = Make<CKAnmKeyFrameController>();
    ClearLastRecordError();
    // Bones 100 to 149 go past the 128 that the mask's four 32-bit words can hold, so Load itself
    // refuses the range.
    EXPECT_FALSE(Load(p, testdata::KeyFrameControllerRecord(Spec(pNode, 100, 50))));
    EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed));
    EXPECT_EQ(p->m_pNode, nullptr) << "nothing kept";

    // Past the skeleton: no interpolator, no pose, no crash.
    for (auto [first, count] : {std::pair<uint8_t, uint8_t>{3, 2}, {0, 5}, {0, 0}}) {
        ClearLastRecordError();
        // With bones 0 to 3 in the skeleton, 3+2 and 0+5 both reach for bone 4, and 0+0 drives no
        // bone. MakeKeyFrame also checks that Load passes, so these ranges are only turned down
        // against the skeleton.
        CKAnmKeyFrameController* pBad = MakeKeyFrame(pNode, first, count);
        EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed)) << int(first) << "+" << int(count);
        EXPECT_EQ(pBad->GetInterpolator(), nullptr);
        pBad->SetAnimation(nullptr, 0.0f);
        EXPECT_EQ(pBad->Evaluate(nullptr, nullptr, 0), nullptr);
    }

    CKBlenderController* pBlender = Make<CKBlenderController>();
    const int32_t i32Self = Add(pBlender);
    ClearLastRecordError();
    // The blender is already in the table and names itself as source A, a loop short enough for
    // Load to see.
    EXPECT_FALSE(Load(pBlender, testdata::BlenderControllerRecord(Spec(pNode, 0, 4), i32Self, -1, 0.5f)));
    EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed));
    EXPECT_EQ(pBlender->m_pSourceA, nullptr);

    // A loop through another blender is cut once all are loaded.
    CKBlenderController* pOther = Make<CKBlenderController>();
    // Here the loop goes pBlender to pOther and back. Neither load can be refused for it, as
    // pOther is still empty when the first record is read, so the check has to wait for AfterLoad.
    ASSERT_TRUE(Load(pBlender, testdata::BlenderControllerRecord(Spec(pNode, 0, 4), Add(pOther), -1, 0.5f)));
    ASSERT_TRUE(Load(pOther, testdata::BlenderControllerRecord(Spec(pNode, 0, 4), i32Self, -1, 0.5f)));
    pBlender->AfterLoad(0);
    EXPECT_EQ(pBlender->m_pSourceA, nullptr);
    // Asking the other blender walks the former loop. It must come to an end and answer false,
    // because no source with an animation is left.
    EXPECT_FALSE(pOther->UpdateState());
}

}  // namespace

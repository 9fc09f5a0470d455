// The records of the sequence, interface and video blocs: each writes what it reads, and
// refuses a record that is cut short, names objects of the wrong kind or counts more
// videos than it holds, keeping what it had.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/loading/RecordErrors.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/postfx/CColorizedScreenFx.h"
#include "scripting/cinematics/blocs/CKFlashUICinematicBloc.h"
#include "scripting/cinematics/blocs/CKPlayVideoCinematicBloc.h"
#include "scripting/cinematics/blocs/CKSekensorCinematicBloc.h"
#include "scripting/cinematics/blocs/SekensBlocFixture.h"
#include "support/core/MapResolver.h"
#include "writers/scripting/SekensBlocRecords.h"

namespace seqbloctest {
namespace {

// Reference words of the records.
enum ERef : int32_t {
    // The words count up from 1, so REF_OTHER is 11. They are the keys under which SetUp registers
    // the objects with the resolver.
    REF_SCENE = 1,
    REF_SEKENS,
    REF_MOVIE,
    REF_ENTRY,
    REF_END,
    REF_CLOSING,
    REF_CLOSE,
    REF_VIDEO_A,
    REF_VIDEO_B,
    REF_FADE,
    REF_OTHER,  // an object of none of those kinds
};

// A sound head that the specs here start from, so a refusal comes from the one thing a case
// changes. Bits 8 and 11 are set besides the two node flags so that a load that drops flags it
// should keep is noticed.
testdata::CinematicBlocHeadSpec Head() {
    testdata::CinematicBlocHeadSpec head;
    head.firstStart = 0;
    head.successorCount = 1;
    head.scene = REF_SCENE;
    head.flags = testdata::kNodeUpdated | testdata::kNodePropagates | (1u << 8) | (1u << 11);
    return head;
}

class SekensBlocRecordsTest : public testing::Test {
protected:
    void SetUp() override {
        // The last error outlives a test, so it is cleared before and after each one.
        ClearLastRecordError();
        m_Resolver.m_Objects = {{REF_SCENE, &m_Scene},     {REF_SEKENS, &m_Sekens}, {REF_MOVIE, &m_Movie},
                                {REF_ENTRY, &m_Entry},     {REF_END, &m_End},       {REF_CLOSING, &m_Closing},
                                {REF_CLOSE, &m_Close},     {REF_VIDEO_A, &m_VideoA}, {REF_VIDEO_B, &m_VideoB},
                                {REF_FADE, &m_Fade},       {REF_OTHER, &m_Other}};
    }
    void TearDown() override { ClearLastRecordError(); }

    // Loads the bytes; on success saves the object again and expects the same bytes.
    void ExpectRoundTrip(CKObject* a_pObject, const std::vector<uint8_t>& a_Bytes) {
        // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
        ASSERT_TRUE(scenetest::LoadRecord(a_pObject, a_Bytes, &m_Resolver)) << LastRecordError();
        // The writer turns the loaded pointers back into reference words through the same map,
        // which is why the saved bytes can equal the loaded ones.
        testdata::MapRefWriter writer(m_Resolver);
        EXPECT_EQ(scenetest::SavedRecord(a_pObject, &writer), a_Bytes);
    }
    // Loads the bytes (the last one cut when asked) expecting the refusal's text to name
    // the record and the fault.
    void ExpectRefused(CKObject* a_pObject, std::vector<uint8_t> a_Bytes, bool a_bCut, const char* a_szRecord,
                       const char* a_szFault) {
        // Otherwise the text left by an earlier case could satisfy the searches below.
        ClearLastRecordError();
        // The bytes come by value, so the cut does not touch the caller's copy. One missing byte
        // is enough to make the last field incomplete.
        if (a_bCut) a_Bytes.pop_back();
        EXPECT_FALSE(scenetest::LoadRecord(a_pObject, a_Bytes, &m_Resolver));
        const std::string text = LastRecordError();
        EXPECT_NE(text.find(a_szRecord), std::string::npos) << text;
        EXPECT_NE(text.find(a_szFault), std::string::npos) << text;
    }

    testdata::MapResolver m_Resolver;
    CKCinematicScene m_Scene;
    CKSekens m_Sekens;
    FakeMovie m_Movie;
    FakeElement m_Entry, m_Closing;
    // These two report themselves as message elements, the two above do not. That lets a case
    // offer a genuine element where a message is required.
    FakeElement m_End{true}, m_Close{true};
    FakeVideo m_VideoA, m_VideoB;
    CColorizedScreenFx m_Fade;
    OtherBloc m_Other;
};

// Changes a copy and returns it, so the good spec stays as it was and each case differs from it in
// one point only.
template <class Spec, class Change>
Spec With(Spec a_Spec, Change a_Change) {
    a_Change(a_Spec);
    return a_Spec;
}

// One bad record: the name labels a failure, cut asks ExpectRefused to drop the last byte, and
// fault is a piece of text the error must contain.
template <class Spec>
struct RefusalCase {
    const char* name;
    Spec spec;
    bool cut;
    const char* fault;
};

// ---------------------------------------------------------------- sequence bloc

TEST_F(SekensBlocRecordsTest, TheSequenceBlocWritesWhatItReads) {
    testdata::SekensorBlocSpec spec;
    spec.head = Head();
    spec.sequence = REF_SEKENS;
    CKSekensorCinematicBloc bloc;
    ExpectRoundTrip(&bloc, testdata::RecordData(testdata::SekensorBlocRecord(spec)));
    EXPECT_EQ(bloc.m_pSekens, &m_Sekens);
    EXPECT_EQ(bloc.m_pScene, &m_Scene);

    // The taken mark is the bloc's run time, never the record's.
    spec.head.flags |= CKSekensorCinematicBloc::kFlagTaken;
    // Loaded only, not round-tripped: the mark is dropped on loading, so the saved bytes would
    // differ from these.
    ASSERT_TRUE(scenetest::LoadRecord(&bloc, testdata::RecordData(testdata::SekensorBlocRecord(spec)), &m_Resolver));
    EXPECT_EQ(bloc.m_ui32Flags & CKSekensorCinematicBloc::kFlagTaken, 0u);
    spec.sequence = testdata::kNoRef;
    // The mark is taken out again for the round trip. The bloc still holds a sequence from the
    // loads above, so the null below shows that an empty reference replaces it.
    ExpectRoundTrip(&bloc, testdata::RecordData(testdata::SekensorBlocRecord(With(spec, [](auto& s) {
                               s.head.flags &= ~CKSekensorCinematicBloc::kFlagTaken;
                           }))));
    EXPECT_EQ(bloc.m_pSekens, nullptr);
}

TEST_F(SekensBlocRecordsTest, TheSequenceBlocRefusesBadRecords) {
    using Spec = testdata::SekensorBlocSpec;
    Spec good;
    good.head = Head();
    good.sequence = REF_SEKENS;
    const RefusalCase<Spec> cases[] = {
        {"ends early", good, true, "ends early"},
        {"a sequence of another kind", With(good, [](Spec& s) { s.sequence = REF_OTHER; }), false, "no sequence"},
        {"a bad head", With(good, [](Spec& s) { s.head.scene = REF_SEKENS; }), false, "no cinematic scene"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKSekensorCinematicBloc bloc;
        CKSekens kept;
        // A pointer that no record can name. If a refused load had stored anything, this value
        // would be gone.
        bloc.m_pSekens = &kept;
        // A bad scene is refused while the common head is read, so that error names the cinematic
        // bloc and the others the sequence bloc. The std::string makes the comparison go by text
        // and not by address.
        ExpectRefused(&bloc, testdata::RecordData(testdata::SekensorBlocRecord(c.spec)), c.cut,
                      c.fault == std::string("no cinematic scene") ? "cinematic bloc" : "sequence bloc", c.fault);
        EXPECT_EQ(bloc.m_pSekens, &kept);
        // In the first two cases the head itself is good, so a null scene shows that even the head
        // is not stored until the whole record has passed.
        EXPECT_EQ(bloc.m_pScene, nullptr);
    }
}

// ---------------------------------------------------------------- interface bloc

testdata::FlashUIBlocSpec GoodFlash() {
    // Each reference names an object of the right kind, the two messages being elements that
    // report themselves as such.
    testdata::FlashUIBlocSpec spec;
    spec.head = Head();
    spec.phase = 1;
    spec.sequence = REF_SEKENS;
    spec.movie = REF_MOVIE;
    spec.entryElement = REF_ENTRY;
    spec.endMessage = REF_END;
    spec.closingElement = REF_CLOSING;
    spec.closeMessage = REF_CLOSE;
    return spec;
}

TEST_F(SekensBlocRecordsTest, TheInterfaceBlocWritesWhatItReads) {
    CKFlashUICinematicBloc bloc;
    ExpectRoundTrip(&bloc, testdata::RecordData(testdata::FlashUIBlocRecord(GoodFlash())));
    EXPECT_EQ(bloc.m_ui8Phase, 1);
    EXPECT_EQ(bloc.m_pSekens, &m_Sekens);
    EXPECT_EQ(bloc.m_pFlashUI, &m_Movie);
    EXPECT_EQ(bloc.GetMovie(), &m_Movie);
    EXPECT_EQ(bloc.m_pEntryElement, &m_Entry);
    EXPECT_EQ(bloc.m_pEndMessage, &m_End);
    EXPECT_EQ(bloc.m_pClosingElement, &m_Closing);
    EXPECT_EQ(bloc.m_pCloseMessage, &m_Close);

    // Every reference may be none.
    testdata::FlashUIBlocSpec bare;
    // The same bloc is loaded again, so the old pointers must be overwritten with null and not
    // merely left unset.
    bare.head = Head();
    ExpectRoundTrip(&bloc, testdata::RecordData(testdata::FlashUIBlocRecord(bare)));
    EXPECT_EQ(bloc.GetMovie(), nullptr);

    // The saved input state and the pending start are run time.
    testdata::FlashUIBlocSpec running = GoodFlash();
    running.head.flags |= CKFlashUICinematicBloc::kFlagInputWasEnabled | CKFlashUICinematicBloc::kFlagStartSekens;
    // Only loaded, since the saved flags would lack the two run-time bits and the bytes would not
    // match.
    ASSERT_TRUE(scenetest::LoadRecord(&bloc, testdata::RecordData(testdata::FlashUIBlocRecord(running)), &m_Resolver));
    // Comparing all the flags shows two things at once: the run-time bits are gone, and the
    // others, bits 8 and 11 among them, are kept.
    EXPECT_EQ(bloc.m_ui32Flags, Head().flags);
}

TEST_F(SekensBlocRecordsTest, TheInterfaceBlocRefusesBadRecords) {
    using Spec = testdata::FlashUIBlocSpec;
    const Spec good = GoodFlash();
    // Several wrong objects are near misses: the entry is a real element but no message, and the
    // movie is a real interface object but no element. The check therefore has to look at the
    // exact kind.
    const RefusalCase<Spec> cases[] = {
        {"ends early", good, true, "ends early"},
        {"phase 3", With(good, [](Spec& s) { s.phase = 3; }), false, "phase 3"},
        {"a sequence of another kind", With(good, [](Spec& s) { s.sequence = REF_MOVIE; }), false, "no sequence"},
        {"a movie of another kind", With(good, [](Spec& s) { s.movie = REF_ENTRY; }), false, "no interface movie"},
        {"an entry that is no element", With(good, [](Spec& s) { s.entryElement = REF_OTHER; }), false,
         "no element"},
        {"a closing element that is no element", With(good, [](Spec& s) { s.closingElement = REF_MOVIE; }), false,
         "no element"},
        {"an end message that is no message", With(good, [](Spec& s) { s.endMessage = REF_ENTRY; }), false,
         "no message"},
        {"a close message of another kind", With(good, [](Spec& s) { s.closeMessage = REF_SEKENS; }), false,
         "no message"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKFlashUICinematicBloc bloc;
        // Phase 2 differs from the good record's 1, and the object set below is no movie; both are
        // there only to show whether a refused load wrote anything.
        bloc.m_ui8Phase = 2;
        bloc.m_pFlashUI = &m_Other;
        ExpectRefused(&bloc, testdata::RecordData(testdata::FlashUIBlocRecord(c.spec)), c.cut, "interface bloc",
                      c.fault);
        EXPECT_EQ(bloc.m_ui8Phase, 2);
        EXPECT_EQ(bloc.m_pFlashUI, &m_Other);
        EXPECT_EQ(bloc.m_pEndMessage, nullptr);
        EXPECT_EQ(bloc.m_pScene, nullptr);
    }
}

// ---------------------------------------------------------------- video bloc

testdata::PlayVideoBlocSpec GoodVideos() {
    // The three lists run in parallel, one entry per video: A has sequence 3 and may be skipped, B
    // has no sequence (-1) and may not.
    testdata::PlayVideoBlocSpec spec;
    spec.head = Head();
    spec.videos = {REF_VIDEO_A, REF_VIDEO_B};
    spec.sequences = {3, -1};
    spec.skippable = {1, 0};
    spec.fadeTime = 0.75f;
    spec.screenFx = REF_FADE;
    return spec;
}

TEST_F(SekensBlocRecordsTest, TheVideoBlocWritesWhatItReads) {
    CKPlayVideoCinematicBloc bloc;
    ExpectRoundTrip(&bloc, testdata::RecordData(testdata::PlayVideoBlocRecord(GoodVideos())));
    ASSERT_EQ(bloc.m_ui32VideoCount, 2u);
    EXPECT_EQ(bloc.m_ppVideos[0], &m_VideoA);
    EXPECT_EQ(bloc.m_ppVideos[1], &m_VideoB);
    EXPECT_EQ(bloc.m_pi32Sequences[0], 3);
    EXPECT_EQ(bloc.m_pi32Sequences[1], -1);
    EXPECT_EQ(bloc.m_pui8Skippable[0], 1);
    EXPECT_EQ(bloc.m_pui8Skippable[1], 0);
    EXPECT_FLOAT_EQ(bloc.m_fFadeTime, 0.75f);
    EXPECT_EQ(bloc.m_pScreenFx, &m_Fade);
    // Neither value is in the record: a loaded bloc stands before its first video and shows no
    // subtitle.
    EXPECT_EQ(bloc.m_i32Current, -1);
    EXPECT_EQ(bloc.m_i32SubtitleObject, -1);

    // No videos: the three lists are neither read nor written.
    testdata::PlayVideoBlocSpec none;
    none.head = Head();
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::PlayVideoBlocRecord(none));
    // Beyond the head only the count, the fade time and the effect's reference remain, four bytes
    // each, which makes 12.
    EXPECT_EQ(bytes.size(), testdata::RecordData(testdata::CinematicBlocHeadRecord(Head())).size() + 12u);
    // The bloc held two videos until now, so this load also has to give up the old lists and leave
    // them null.
    ExpectRoundTrip(&bloc, bytes);
    EXPECT_EQ(bloc.m_ui32VideoCount, 0u);
    EXPECT_EQ(bloc.m_ppVideos, nullptr);
    EXPECT_EQ(bloc.m_pScreenFx, nullptr);
    // Releasing a bloc without lists must work too and leave the count at 0.
    bloc.Release();
    EXPECT_EQ(bloc.m_ui32VideoCount, 0u);
}

TEST_F(SekensBlocRecordsTest, TheVideoBlocRefusesBadRecordsBeforeItAllocates) {
    using Spec = testdata::PlayVideoBlocSpec;
    const Spec good = GoodVideos();
    // The count is set apart from the lists: 3 is claimed where two entries follow, and 4294967295
    // is the largest 32-bit value, so it has to be measured against the record before anything is
    // allocated. NaN has its own case because it compares false with everything, so a plain "less
    // than zero" test would let it through.
    const RefusalCase<Spec> cases[] = {
        {"ends early", good, true, "ends early"},
        {"more videos than the record holds", With(good, [](Spec& s) { s.count = 3; }), false,
         "3 videos, more than the record holds"},
        {"a count no stream holds", With(good, [](Spec& s) { s.count = 0xFFFFFFFFll; }), false,
         "4294967295 videos"},
        {"a video of another kind", With(good, [](Spec& s) { s.videos[1] = REF_FADE; }), false, "video 1 names no video"},
        {"a screen effect of another kind", With(good, [](Spec& s) { s.screenFx = REF_VIDEO_A; }), false,
         "no colour fade"},
        {"a negative fade time", With(good, [](Spec& s) { s.fadeTime = -0.5f; }), false, "fade time"},
        {"a fade time that is no number", With(good, [](Spec& s) { s.fadeTime = std::numeric_limits<float>::quiet_NaN(); }),
         false, "fade time"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKPlayVideoCinematicBloc bloc;
        // What it had before stays whole.
        testdata::PlayVideoBlocSpec before;
        // The earlier contents differ from the good spec in each value checked below: one video
        // instead of two, sequence 5 instead of 3, and neither a fade time nor an effect. A partly
        // stored record would show.
        before.head = Head();
        before.videos = {REF_VIDEO_B};
        before.sequences = {5};
        before.skippable = {1};
        ASSERT_TRUE(scenetest::LoadRecord(&bloc, testdata::RecordData(testdata::PlayVideoBlocRecord(before)),
                                          &m_Resolver));
        ExpectRefused(&bloc, testdata::RecordData(testdata::PlayVideoBlocRecord(c.spec)), c.cut, "video bloc",
                      c.fault);
        // An ASSERT, because the lines below index the lists and need the one entry to be there.
        ASSERT_EQ(bloc.m_ui32VideoCount, 1u);
        EXPECT_EQ(bloc.m_ppVideos[0], &m_VideoB);
        EXPECT_EQ(bloc.m_pi32Sequences[0], 5);
        // Zero is the default of the earlier record; 0.75 here would mean the refused one had been
        // partly taken over.
        EXPECT_FLOAT_EQ(bloc.m_fFadeTime, 0.0f);
        EXPECT_EQ(bloc.m_pScreenFx, nullptr);
    }
}

}  // namespace
}  // namespace seqbloctest

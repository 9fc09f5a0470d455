// Music lists and the music service on the silent twin: who plays and who waits by
// priority, requests while the music is held, the play order with its loop-back and
// shuffle, a list that stops itself, the prefetch three seconds before the end and the
// gapless change, the detectors, and the records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/runtime/CoreUtilities.h"
#include "devices/interfaces/CKDetectorMusicInterface.h"
#include "devices/sound/streams/CKMusicPlayList.h"
#include "formats/KitError.h"
#include "StreamRig.h"
#include "writers/formats/AudioChunks.h"
#include "support/core/MapResolver.h"

namespace {

using inputtest::BytesStream;
using soundtest::StreamRig;
using testdata::ByteWriter;

// A detector of the scripting layer as the service sees it: it records its checks and,
// when told to, plays a list and marks the service.
class FakeDetector : public CKObject, public CKDetectorMusicInterface {
    K_DECLARE_CLASS_WITH(FakeDetector, CKObject, CKClassIdentity::Concrete(12, 2042, "FakeDetector"))
public:
    int32_t GetMusicSector() const override { return m_i32Sector; }
    // Without a list it just counts the check. With one it plays the list and then marks the
    // service, which keeps the detectors after it from being checked in that frame.
    void CheckMusic() override {
        ++m_iChecks;
        if (!m_pPlays) return;
        CKSrvMusic::GetCurrent()->PlayPlayList(m_pPlays, false);
        CKSrvMusic::GetCurrent()->SetDetectorActed();
    }
    int32_t m_i32Sector = 0;
    int m_iChecks = 0;
    CKMusicPlayList* m_pPlays = nullptr;
};

// The tests fill this by position, as in {{t}, 1, 0, 0, 1} for priority 1, no loop-back, no flags,
// resumable. Reordering the byte fields would still compile and silently change the cases.
struct ListSpec {
    std::vector<int32_t> tracks;  // references
    uint8_t priority = 0, loopBack = 0, flags = 0, resumable = 0;
    float stopFade = 0.5f;
};
// The track count is one byte, so a record holds at most 255 tracks. No test here checks the word
// after each reference or the 9.0f; the stop fade after it is checked.
ByteWriter ListRecord(const ListSpec& a_Spec) {
    ByteWriter w;
    w.U8(static_cast<uint8_t>(a_Spec.tracks.size()));
    for (int32_t r : a_Spec.tracks) w.Ref(r).U32(0xAB);
    w.F32(9.0f).F32(a_Spec.stopFade).U8(a_Spec.priority).U8(a_Spec.loopBack).U8(a_Spec.flags).U8(a_Spec.resumable);
    return w;
}

// Builds lists and the music service from records. Tracks, lists and detectors get references in
// one resolver: tracks count up from 100, lists and detectors from 1000, so the ranges stay apart
// for the few objects a test makes.
class MusicPlayListTest : public StreamRig {
protected:
    void SetUp() override {
        StreamRig::SetUp();
        m_Resolver.m_Objects.clear();
    }
    // A stream object on the sample music with the duration and fade-out given.
    int32_t Track(float a_fDuration, float a_fFadeOut, const char* a_szFile = testdata::kSampleMusicFile) {
        // The reference comes from the resolver's size, so it is new each time as long as objects
        // are only added: the first track is 100, the second 101.
        CKStreamObject* object = StreamObject(StreamWave(a_szFile, a_fDuration), 0.0f, a_fFadeOut);
        const int32_t ref = static_cast<int32_t>(m_Resolver.m_Objects.size()) + 100;
        m_Resolver.m_Objects[ref] = object;
        return ref;
    }
    // The cast is unchecked, so the reference must be one that Track gave out.
    CKStreamObject* Object(int32_t a_i32Ref) { return static_cast<CKStreamObject*>(m_Resolver.m_Objects[a_i32Ref]); }
    CKMusicPlayList* List(const ListSpec& a_Spec) {
        CKMusicPlayList* list = Make<CKMusicPlayList>();
        BytesStream in(ListRecord(a_Spec).bytes);
        in->SetReferenceResolver(&m_Resolver);
        EXPECT_EQ(list->Load(in.Get(), 0), 1);
        return list;
    }
    // The service of a level with these lists and three priority levels, after its load.
    CKSrvMusic* LoadService(const std::vector<CKMusicPlayList*>& a_Lists, const std::vector<CKObject*>& a_Detectors = {}) {
        // The record is the list count and lists, the number of priority levels, then the detector
        // count and detectors. With three levels the priorities run from 0 to 2.
        ByteWriter w;
        w.U32(static_cast<uint32_t>(a_Lists.size()));
        int32_t ref = 1000;
        for (CKMusicPlayList* list : a_Lists) {
            m_Resolver.m_Objects[ref] = list;
            w.Ref(ref++);
        }
        w.U8(3).U32(static_cast<uint32_t>(a_Detectors.size()));
        for (CKObject* detector : a_Detectors) {
            m_Resolver.m_Objects[ref] = detector;
            w.Ref(ref++);
        }
        CKSrvMusic* service = Service();
        BytesStream in(w.bytes);
        in->SetReferenceResolver(&m_Resolver);
        EXPECT_EQ(service->Load(in.Get(), 0), 1);
        // AfterLoad runs with the clock stopped, and the clock must be running again afterwards,
        // since the service does nothing in a frame while it is not.
        Timer()->m_ui32State = CKTimer::STOPPED;
        service->AfterLoad(1);
        Timer()->m_ui32State = CKTimer::RUNNING;
        return service;
    }
    // Frames until the list's current track changes; answers it (255 when it stops).
    uint8_t NextTrack(CKMusicPlayList* a_pList, float a_fLimit = 5.0f) {
        // When the limit passes without a change, the old track is answered, so a caller that
        // expects another one fails instead of hanging.
        const uint8_t before = a_pList->m_ui8CurrentTrack;
        FramesUntil([&] { return a_pList->m_ui8CurrentTrack != before; }, a_fLimit);
        return a_pList->m_ui8CurrentTrack;
    }
    float TimeOf(int32_t a_i32Ref) {
        int32_t segment = 0;
        float time = 0.0f;
        Object(a_i32Ref)->GetPosition(&segment, &time);
        return time;
    }

    testdata::MapResolver m_Resolver;
};

TEST_F(MusicPlayListTest, PrioritiesDecideWhoPlaysAndWhoWaits) {
    // At 100 seconds the track can't end during a case, so every change of list comes from a
    // request.
    const int32_t t = Track(100.0f, 0.0f);
    // Lists a and a2 differ only in whether they resume, and so do c and b one priority higher.
    CKMusicPlayList* a = List({{t}, 1, 0, 0, 1});
    CKMusicPlayList* a2 = List({{t}, 1, 0, 0, 0});
    CKMusicPlayList* b = List({{t}, 2, 0, 0, 0});
    CKMusicPlayList* c = List({{t}, 2, 0, 0, 1});
    CKSrvMusic* s = LoadService({a, a2, b, c});
    EXPECT_EQ(Music()->GetPlayerCount(), 2u) << "two players for cross-fades";
    using Op = std::function<void()>;
    // The stored table is indexed by priority. Playing a (1) and then b (2) leaves b current and a
    // in slot 1, because a is resumable; with a2 the slot stays empty.
    struct Case {
        const char* name;
        std::vector<Op> ops;
        CKMusicPlayList* current;
        CKMusicPlayList* stored1;
        CKMusicPlayList* stored2;
    } cases[] = {
        {"a higher list replaces and the lower waits", {[&] { s->PlayPlayList(a, false); }, [&] { s->PlayPlayList(b, false); }}, b, a, nullptr},
        {"stopping the higher brings the lower back",
         {[&] { s->PlayPlayList(a, false); }, [&] { s->PlayPlayList(b, false); }, [&] { s->StopPlayList(b); }}, a, nullptr, nullptr},
        {"a lower list waits", {[&] { s->PlayPlayList(b, false); }, [&] { s->PlayPlayList(a, false); }}, b, a, nullptr},
        {"a lower list that does not resume is dropped", {[&] { s->PlayPlayList(b, false); }, [&] { s->PlayPlayList(a2, false); }}, b, nullptr, nullptr},
        {"an equal priority replaces without storing", {[&] { s->PlayPlayList(c, false); }, [&] { s->PlayPlayList(b, false); }}, b, nullptr, nullptr},
        {"clearing lower drops the waiting lists", {[&] { s->PlayPlayList(a, false); }, [&] { s->PlayPlayList(b, true); }}, b, nullptr, nullptr},
        {"stopping a waiting list takes it from the table",
         {[&] { s->PlayPlayList(b, false); }, [&] { s->PlayPlayList(a, false); }, [&] { s->StopPlayList(a); }}, b, nullptr, nullptr},
        {"stopping a priority returns to the one below",
         {[&] { s->PlayPlayList(a, false); }, [&] { s->PlayPlayList(b, false); }, [&] { s->StopPriority(2, false); }}, a, nullptr, nullptr},
        {"stopping a priority and those below",
         {[&] { s->PlayPlayList(a, false); }, [&] { s->PlayPlayList(b, false); }, [&] { s->StopPriority(2, true); }}, nullptr, nullptr, nullptr},
        {"the clear message empties the table",
         {[&] { s->PlayPlayList(a, false); }, [&] { s->PlayPlayList(b, false); }, [&] { EXPECT_EQ(s->HandleMessage(0x102, nullptr), 0); }}, b, nullptr, nullptr},
        {"the list's messages play and stop it",
         {[&] { EXPECT_EQ(c->HandleMessage(0x100, nullptr), 0); }, [&] { EXPECT_EQ(c->HandleMessage(0x101, nullptr), 0); },
          [&] { EXPECT_EQ(c->HandleMessage(0x103, nullptr), 1); }}, nullptr, nullptr, nullptr},
    };
    for (const Case& k : cases) {
        // A frame after each request lets the service act on it before the next one arrives.
        for (const Op& op : k.ops) {
            op();
            Frame();
        }
        EXPECT_EQ(s->m_pCurrent, k.current) << k.name;
        EXPECT_EQ(s->m_ppStored[1], k.stored1) << k.name;
        EXPECT_EQ(s->m_ppStored[2], k.stored2) << k.name;
        // A loaded list that has not started has position 255, so 0 shows that the list was really
        // started, also when it was brought back from the table.
        if (k.current) EXPECT_EQ(k.current->m_ui8Position, 0) << k.name << ": from its first track";
        // Empties the service between cases, then waits for the streams to settle, so the next
        // case doesn't begin with music still stopping.
        s->PlaceFromState();
        m_pManager->WaitForStreams(0);
    }
}

TEST_F(MusicPlayListTest, RequestsWhileHeldComeDownToOnePendingPlay) {
    const int32_t t = Track(100.0f, 0.0f);
    CKMusicPlayList* low = List({{t}, 0, 0, 0, 1});
    CKMusicPlayList* b = List({{t}, 2, 0, 0, 0});
    CKMusicPlayList* c = List({{t}, 2, 0, 0, 0});
    CKSrvMusic* s = LoadService({low, b, c});
    s->PlayPlayList(low, false);
    Frame();
    // From here requests are reduced to one pending list: b is taken, c replaces it at equal
    // priority, and low, with priority 0, can't displace c.
    m_pManager->HoldStreams();
    EXPECT_TRUE(s->IsMusicHeld());
    s->PlayPlayList(b, false);
    s->PlayPlayList(c, false);
    s->PlayPlayList(low, false);
    // Neither stop may touch the current list or the pending one while the music is held.
    s->StopPlayList(low);
    s->StopPriority(0, true);
    EXPECT_EQ(s->m_pPending, c) << "equal priority: the later one";
    EXPECT_EQ(s->m_pCurrent, low) << "stops are ignored while held";
    // The start time must move during the held frame, so that held time is not counted as time
    // played.
    const float before = low->m_fStartTime;
    Frame(0.5f);
    EXPECT_GT(low->m_fStartTime, before) << "the held list is restamped";
    m_pManager->ReleaseStreamHold();
    // The pending play is carried out in the first frame after the release, and the pending slot
    // is then emptied.
    Frame();
    EXPECT_EQ(s->m_pCurrent, c);
    EXPECT_EQ(s->m_pPending, nullptr);
}

TEST_F(MusicPlayListTest, ARepeatingListReturnsToItsLoopBackPosition) {
    // Three tracks with priority 1, loop-back position 1 and REPEAT. After track 2 the list goes
    // to position 1 and not 0, so track 0 is heard once.
    ListSpec spec{{Track(1.0f, 0.3f), Track(1.0f, 0.3f), Track(1.0f, 0.3f)}, 1, 1, CKMusicPlayList::REPEAT, 0};
    CKMusicPlayList* list = List(spec);
    CKSrvMusic* s = LoadService({list});
    s->PlayPlayList(list, false);
    // The first track is current as soon as PlayPlayList returns, before any frame; the four
    // changes that follow make up the rest of the order.
    std::vector<uint8_t> order{list->m_ui8CurrentTrack};
    for (int i = 0; i < 4; ++i) order.push_back(NextTrack(list));
    EXPECT_EQ(order, (std::vector<uint8_t>{0, 1, 2, 1, 2}));
    EXPECT_FALSE(Object(spec.tracks[2])->m_bLoop) << "the list returns to two tracks, none loops alone";
}

TEST_F(MusicPlayListTest, AListOfOneTrackStopsAtTheFadeOutPointOrLoopsWhenItRepeats) {
    // One second with a 0.4 s fade-out puts the stop at 0.6 s, so the fade has run out when the
    // track ends.
    const int32_t once = Track(1.0f, 0.4f);
    CKMusicPlayList* single = List({{once}, 1});
    const int32_t looped = Track(1.0f, 0.0f);
    CKMusicPlayList* repeating = List({{looped}, 1, 0, CKMusicPlayList::REPEAT});
    CKSrvMusic* s = LoadService({single, repeating});
    s->PlayPlayList(single, false);
    ASSERT_TRUE(FramesUntil([&] { return Object(once)->m_pPlayer != nullptr; }));
    float stoppedAt = -1.0f;
    // The time is taken in the same frame in which the service drops the list; read later, the
    // fading stream would have moved on.
    FramesUntil([&] {
        if (s->m_pCurrent) return false;
        stoppedAt = TimeOf(once);
        return true;
    });
    EXPECT_NEAR(stoppedAt, 0.6f, 0.05f);
    EXPECT_EQ(single->m_ui8CurrentTrack, CKMusicPlayList::kNone);
    EXPECT_EQ(Object(once)->m_Ramp.m_fTarget, 0.0f) << "stopped with its fade";
    EXPECT_EQ(Object(once)->m_fStopFade, 0.5f) << "the list's stop fade";
    // The stopped track has to be gone before the next list plays, because the loop below expects
    // a single object in the music group.
    m_pManager->WaitForStreams(0);

    s->PlayPlayList(repeating, false);
    // After its only track this list returns to that same track, so the stream itself is set to
    // loop instead of being switched.
    EXPECT_TRUE(Object(looped)->m_bLoop);
    ASSERT_TRUE(FramesUntil([&] { return Object(looped)->m_pPlayer && KitPlaying(Object(looped)->m_pPlayer); }));
    // Taken once before the loop, so the checks show that this very player goes on playing and not
    // a replacement.
    CKStreamPlayer* player = Object(looped)->m_pPlayer;
    bool steady = true;
    for (int i = 0; i < 300; ++i) {
        Frame();
        steady = steady && repeating->m_ui8CurrentTrack == 0 && player->m_ui8State == CKStreamPlayer::PLAYING &&
                 Music()->m_Objects.size() == 1;
    }
    EXPECT_TRUE(steady) << "the track loops in its player and is never switched";
}

TEST_F(MusicPlayListTest, ATrackWithoutFadeOutOpensTheNextThreeSecondsEarlyAndHandsOverWithoutAGap) {
    // Twelve seconds of 8 kHz mono: longer than the ten the tracks are said to last.
    testdata::StreamSpec spec;
    spec.blockSize = 2048;
    testdata::StreamSegmentSpec segment;
    // 94 * 2048 is 192512 bytes; at 8000 samples a second of two bytes each that is about 12.03
    // seconds. The stream therefore still has data when the list changes track at the stated ten.
    segment.dataSize = 94 * 2048;
    spec.segments = {segment};
    testdata::StreamTrackSpec track;
    testdata::AudioFormatSpec format;
    format.rate = 8000;
    format.channels = 1;
    format.bits = 16;
    track.format = format;
    track.channelRun = 2048;
    track.bytesPerBlock = 2048;
    spec.tracks = {track};
    spec.data.assign(segment.dataSize, 0x11);
    const std::vector<uint8_t> bytes = testdata::StreamContainer(spec);
    std::ofstream(m_World.Path("Long.rws"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    // Neither track has a fade-out, so there is no cross-fade to hide a late start, and the second
    // must be ready before the first ends.
    const int32_t first = Track(10.0f, 0.0f, "Long.rws");
    const int32_t second = Track(10.0f, 0.0f, "Long.rws");
    CKMusicPlayList* list = List({{first, second}, 1});
    CKSrvMusic* s = LoadService({list});
    s->PlayPlayList(list, false);
    float openedAt = -1.0f;
    // The second object getting its group marks the moment it is opened. The time is read from the
    // first track: 10 - 3 = 7 seconds, within about one 0.05 s frame.
    ASSERT_TRUE(FramesUntil(
        [&] {
            if (openedAt < 0.0f && Object(second)->m_pGroup) openedAt = TimeOf(first);
            return openedAt >= 0.0f;
        },
        12.0f, 0.05f));
    EXPECT_NEAR(openedAt, 7.0f, 0.06f);
    EXPECT_EQ(list->m_pPrefetched, Object(second));
    // The prefetched track gets its player early but stays paused, so at the change it needs only
    // to be resumed.
    ASSERT_TRUE(FramesUntil([&] { return Object(second)->m_pPlayer != nullptr; }, 1.0f));
    CKStreamPlayer* next = Object(second)->m_pPlayer;
    EXPECT_EQ(next->m_ui8State, CKStreamPlayer::PAUSED);
    float handedAt = -1.0f;
    // About three seconds of the first track are left, so a limit of four is enough for the
    // change.
    ASSERT_TRUE(FramesUntil(
        [&] {
            if (list->m_ui8CurrentTrack != 1) return false;
            handedAt = m_World.m_fNow;
            return true;
        },
        4.0f, 0.05f));
    EXPECT_EQ(next->m_ui8State, CKStreamPlayer::PLAYING) << "resumed in the frame the first track ends";
    Frame(0.05f);
    EXPECT_TRUE(KitPlaying(next));
    // Allows two frames of 0.05 s after the change; a larger value would mean the second track had
    // been running before its turn.
    EXPECT_LT(TimeOf(second), 0.11f) << "from its start";
    FramesUntil([&] { return Object(first)->m_pGroup == nullptr; }, 0.5f, 0.05f);
    EXPECT_EQ(Object(first)->m_pGroup, nullptr) << "the finished track is let go at once";
    EXPECT_GT(handedAt, 0.0f);
}

TEST_F(MusicPlayListTest, DetectorsOfTheSectorAreCheckedUntilOneActs) {
    const int32_t t = Track(100.0f, 0.0f);
    CKMusicPlayList* list = List({{t}, 1});
    // The detectors live on the stack and not in the kept objects. The Release at the end makes
    // the service drop them before they go out of scope, ahead of TearDown.
    FakeDetector elsewhere, quiet, acting, after;
    // The others keep sector 0. This one comes first in the list, so skipping it also shows that a
    // detector of another sector doesn't end the search.
    elsewhere.m_i32Sector = 5;
    acting.m_pPlays = list;
    CKSrvMusic* s = LoadService({list}, {&elsewhere, &quiet, &acting, &after});
    Timer()->m_ui32State = CKTimer::PAUSED;
    Frame();
    EXPECT_EQ(quiet.m_iChecks, 0) << "nothing while the clock is not running";
    Timer()->m_ui32State = CKTimer::RUNNING;
    Frame();
    EXPECT_EQ(elsewhere.m_iChecks, 0);
    EXPECT_EQ(quiet.m_iChecks, 1);
    // The acting detector marks the service, so the search ends there and the fourth detector gets
    // no check.
    EXPECT_EQ(acting.m_iChecks, 1);
    EXPECT_EQ(after.m_iChecks, 0);
    EXPECT_EQ(s->m_pCurrent, list);
    EXPECT_EQ(s->GetPlayList(0), list);
    // The service has one list, so index 1 is already past the end and must answer null.
    EXPECT_EQ(s->GetPlayList(1), nullptr);
    s->Release();
    EXPECT_EQ(s->m_ui32DetectorCount, 0u);
}

TEST_F(MusicPlayListTest, ThePhasesStopRestampAndForgetTheCurrentList) {
    const int32_t t = Track(100.0f, 0.0f);
    CKMusicPlayList* list = List({{t}, 1, 0, 0, 1});
    CKSrvMusic* s = LoadService({list});
    s->PlayPlayList(list, false);
    Frame(0.5f);
    const float started = list->m_fStartTime;
    // The clock runs on during the suspension, so the start time has to be moved on resume or the
    // break would count as played time.
    s->Suspend();
    Frame(0.5f);
    s->Unsuspend();
    EXPECT_GT(list->m_fStartTime, started) << "restamped on resume";
    // StopRunning stops the track but keeps the list current. The play request after it therefore
    // does nothing, until ResetToInitial clears the current list.
    s->StopRunning();
    EXPECT_EQ(s->m_pCurrent, list) << "the list stays current";
    EXPECT_EQ(list->m_ui8CurrentTrack, CKMusicPlayList::kNone);
    EXPECT_EQ(Object(t)->m_Ramp.m_fValue, 0.0f) << "stopped without fade";
    s->PlayPlayList(list, false);
    EXPECT_EQ(list->m_ui8CurrentTrack, CKMusicPlayList::kNone) << "already current: nothing";
    s->ResetToInitial();
    EXPECT_EQ(s->m_pCurrent, nullptr);
    s->PlayPlayList(list, false);
    EXPECT_EQ(list->m_ui8CurrentTrack, 0);
    // Unlike StopRunning, this both stops the list and clears the current one.
    s->PlaceFromState();
    EXPECT_EQ(s->m_pCurrent, nullptr);
    EXPECT_EQ(list->m_ui8CurrentTrack, CKMusicPlayList::kNone);
}

TEST_F(MusicPlayListTest, TheShuffleDrawsEachPositionFromThePool) {
    std::vector<int32_t> tracks;
    for (int i = 0; i < 6; ++i) tracks.push_back(Track(1.0f, 0.0f));
    for (unsigned seed : {1u, 7u, 99u}) {
        // The list draws its order while it loads, so the seed is set just before that and set
        // again to replay the same draws for the expected order.
        std::srand(seed);
        CKMusicPlayList* list = List({tracks, 0, 0, CKMusicPlayList::SHUFFLE});
        std::srand(seed);
        std::vector<uint8_t> pool{0, 1, 2, 3, 4, 5}, expected;
        while (pool.size() > 1) {
            // Scales a 15-bit random number to an index into the pool: with 6 left and a draw of
            // 16384, 6 * 16384 >> 15 is 3. The largest draw, 32767, gives 5, so the index stays
            // inside.
            const uint32_t k = (static_cast<uint32_t>(pool.size()) * static_cast<uint32_t>(RandInt())) >> 15;
            expected.push_back(pool[k]);
            // Erasing keeps the remaining tracks in order. Filling the gap with the last track
            // would give other results for the same draws.
            pool.erase(pool.begin() + k);
        }
        // The last position takes what is left without a draw, so six tracks need five draws.
        expected.push_back(pool[0]);
        EXPECT_EQ(std::vector<uint8_t>(list->m_pPlayOrder, list->m_pPlayOrder + 6), expected) << "seed " << seed;
    }
    CKMusicPlayList* plain = List({{tracks[0], tracks[1], tracks[2]}});
    EXPECT_EQ(std::vector<uint8_t>(plain->m_pPlayOrder, plain->m_pPlayOrder + 3), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(plain->m_ui8Position, CKMusicPlayList::kNone);
    // A list with no tracks must survive Start and Step without reading a play order, and stay at
    // no track.
    CKMusicPlayList* empty = List({});
    empty->Start();
    empty->Step(Timer());
    EXPECT_EQ(empty->m_ui8CurrentTrack, CKMusicPlayList::kNone);
}

TEST_F(MusicPlayListTest, BadRecordsAreRefused) {
    const int32_t t = Track(1.0f, 0.0f);
    CKMusicPlayList* list = List({{t}});
    m_Resolver.m_Objects[50] = list;
    // A stream wave is neither a stream object, a list nor a detector, so it serves as the wrong
    // type in two of the cases.
    m_Resolver.m_Objects[51] = StreamWave("x.rws", 1.0f);
    ByteWriter hugeLists, listNotList, detectorNotDetector;
    hugeLists.U32(0x20000000);
    // The rest of the record is well formed, so the type of the referenced object is the one
    // reason to refuse it.
    listNotList.U32(1).Ref(t).U8(2).U32(0);
    // The list before the bad detector is valid and is read first; the count of 0 checked after
    // the loop shows that it isn't kept.
    detectorNotDetector.U32(1).Ref(50).U8(2).U32(1).Ref(51);
    ByteWriter cutList = ListRecord({{t, t}});
    // Just the last byte, the resumable flag, is missing, so a check that covers the tracks alone
    // would let this through.
    cutList.bytes.resize(cutList.bytes.size() - 1);
    // The loop-back case has two tracks, at positions 0 and 1, and gives 2, the first value out of
    // range.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        CKObject* reader;
    } cases[] = {
        {"a list count past the end", hugeLists.bytes, Service()},
        {"a list that is a stream object", listNotList.bytes, Service()},
        {"a detector that is a stream wave", detectorNotDetector.bytes, Service()},
        {"a track count past the end", {200, 1, 2, 3}, Make<CKMusicPlayList>()},
        {"a cut list", cutList.bytes, Make<CKMusicPlayList>()},
        {"a loop-back past the tracks", ListRecord({{t, t}, 0, 2}).bytes, Make<CKMusicPlayList>()},
        {"a track that is a wave", ListRecord({{51}}).bytes, Make<CKMusicPlayList>()},
    };
    for (const Case& c : cases) {
        BytesStream in(c.bytes);
        in->SetReferenceResolver(&m_Resolver);
        KitErrorClear();
        EXPECT_EQ(c.reader->Load(in.Get(), 0), 0) << c.name;
        EXPECT_EQ(KitLastError().m_ui32Module, KIT_MODULE_AUDIO) << c.name;
        EXPECT_NE(std::strstr(KitLastError().m_szMessage, "K_Err"), nullptr) << c.name;
    }
    EXPECT_EQ(Service()->m_ui32PlayListCount, 0u);
    // Kind 1 is a single byte on the service, and it must still load after the refused records.
    BytesStream flag(std::vector<uint8_t>{1});
    EXPECT_EQ(Service()->Load(flag.Get(), 1), 1);
    EXPECT_EQ(Service()->m_bGameFlag, 1);
}

// The game file's streams as the sample game has them: the music and speech groups and
// their two stream waves, which then play.
TEST_F(MusicPlayListTest, AGameFileWithMusicAndSpeechLoadsAndPlays) {
    std::vector<CKStreamWave*> waves;
    for (const char* file : {testdata::kSampleMusicFile, testdata::kSampleSpeechFile}) {
        // A stream wave's record is a 16-bit name length, the characters without a closing zero,
        // then the duration.
        ByteWriter record;
        record.U16(static_cast<uint16_t>(std::strlen(file)));
        for (const char* p = file; *p; ++p) record.U8(static_cast<uint8_t>(*p));
        record.F32(5.2f);
        CKStreamWave* wave = Make<CKStreamWave>();
        BytesStream in(record.bytes);
        ASSERT_EQ(wave->Load(in.Get(), 1), 1);
        waves.push_back(wave);
    }
    // The order of the files above fixes the references: 1 is the music wave and 2 the speech
    // wave, as the game record lists them.
    m_Resolver.m_Objects = {{1, waves[0]}, {2, waves[1]}};
    BytesStream game(soundtest::GameRecord({1, 2}, {{"Musics", 0.9f}, {"Speech", 1.0f, 0.5f}}).bytes);
    game->SetReferenceResolver(&m_Resolver);
    ASSERT_EQ(m_pManager->Load(game.Get(), 1), 1);
    ASSERT_EQ(Streams()->m_ui32WaveCount, 2u);
    EXPECT_EQ(Streams()->m_ppStreamWaves[1], waves[1]);
    ASSERT_NE(Music(), nullptr);
    ASSERT_NE(Speech(), nullptr);
    // The music coefficient is the volume of the Musics group, and no longer the 1.0 answered
    // while there is no such group.
    EXPECT_FLOAT_EQ(m_pManager->GetMusicCoefficient(), 0.9f);
    EXPECT_EQ(Speech()->m_fDuckLevel, 0.5f);
    Service();
    Timer()->m_ui32State = CKTimer::STOPPED;
    m_pService->AfterLoad(1);
    Timer()->m_ui32State = CKTimer::RUNNING;
    EXPECT_EQ(Streams()->CountPlayers(), 3u);
    EXPECT_EQ(Instances()->m_ui32VoiceCount, 13u);
    CKStreamObject* music = StreamObject(waves[0], 0.0f, 0.0f, true);
    CKStreamObject* speech = StreamObject(waves[1]);
    music->Play(Music(), false);
    speech->Play(Speech(), false);
    // Set before the first frame. With the speech group's duck level at 0.5, the music player is
    // still expected at the full 0.9 of its group below.
    Speech()->m_fDuckTime = 0.0f;
    ASSERT_TRUE(FramesUntil([&] {
        return music->m_pPlayer && KitPlaying(music->m_pPlayer) && speech->m_pPlayer && KitPlaying(speech->m_pPlayer);
    }));
    EXPECT_STREQ(waves[0]->m_szFullPath, m_World.Path(testdata::kSampleMusicFile).c_str());
    EXPECT_FLOAT_EQ(music->m_pPlayer->m_fLastVolume, 0.9f);
    EXPECT_STREQ(AudioStreamPlayerGetError(speech->m_pPlayer->m_pKitPlayer), "");
}

}  // namespace

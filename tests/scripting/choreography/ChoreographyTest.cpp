// Choreographies and their keys: one key per advance, the taken places carried to the
// next key, the level records, and the enemy placement record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/SceneTestSupport.h"
#include "scripting/choreography/CKChoreoKey.h"
#include "scripting/choreography/CKChoreography.h"
#include "scripting/choreography/CKEnemyPlacement.h"
#include "support/core/MapResolver.h"
#include "writers/scripting/ChoreographyRecords.h"

namespace choreographytest {

using Taken = std::vector<int>;

// Builds choreographies and keys by loading test records, so the tests see objects in the state a
// real load leaves them in. Key makes a key, Choreography names keys through Ref, and both go
// through Load, which resolves the reference words in m_Resolver. m_Objects owns what the helpers
// create, so the raw pointers they return stay valid until the test ends.
class ChoreographyTest : public testing::Test {
protected:
    // The last record error lives outside the fixture, so it is cleared on both sides of a test; a
    // message left behind could otherwise match in a later one.
    void SetUp() override { ClearLastRecordError(); }
    void TearDown() override { ClearLastRecordError(); }

    // Gives an object the word that records use to name it, adding it to the map on first use. An
    // object that is already mapped keeps its word, so a key listed twice is written with the same
    // word twice. New words count up from 100: with two objects mapped, the third gets 102.
    int32_t Ref(CKObject* a_pObject) {
        for (const auto& [i32Word, pObject] : m_Resolver.m_Objects)
            if (pObject == a_pObject) return i32Word;
        const int32_t i32Word = 100 + static_cast<int32_t>(m_Resolver.m_Objects.size());
        m_Resolver.m_Objects[i32Word] = a_pObject;
        return i32Word;
    }
    // Takes ownership for the rest of the test and hands back a plain pointer. It does not map the
    // object; only Ref does that.
    template <class T>
    T* Own(std::unique_ptr<T> a_pObject) {
        // Must be read before the move, which leaves a_pObject empty.
        T* p = a_pObject.get();
        m_Objects.push_back(std::move(a_pObject));
        return p;
    }
    // A refused record fails the test here but does not stop it: the object is still returned, in
    // whatever state the load left it.
    template <class T>
    T* Load(const testdata::Record& a_Record, int a_iKind = 0) {
        T* p = Own(std::make_unique<T>());
        EXPECT_TRUE(scenetest::LoadRecord(p, testdata::RecordData(a_Record), &m_Resolver, a_iKind)) << LastRecordError();
        return p;
    }
    // Loads over an object that already exists and only reports the outcome, so the refusal tests
    // can expect false and then look at what the object kept.
    bool LoadInto(CKObject* a_pObject, const std::vector<uint8_t>& a_Bytes) {
        return scenetest::LoadRecord(a_pObject, a_Bytes, &m_Resolver);
    }

    // A key of a_ui32Places places lasting a_fDuration.
    CKChoreoKey* Key(float a_fDuration, uint32_t a_ui32Places = 3) {
        testdata::ChoreoKeySpec spec;
        spec.duration = a_fDuration;
        // The entries keep the spec's defaults; the tests that use Key care about how many places
        // there are and how long the key lasts.
        spec.entries.resize(a_ui32Places);
        return Load<CKChoreoKey>(testdata::ChoreoKeyRecord(spec));
    }
    // An empty list is allowed and gives a choreography without keys. The same key may appear more
    // than once.
    CKChoreography* Choreography(const std::vector<CKChoreoKey*>& a_Keys, uint8_t a_ui8Current = 0) {
        testdata::ChoreographySpec spec;
        spec.currentKey = a_ui8Current;
        for (CKChoreoKey* pKey : a_Keys) spec.keys.push_back(Ref(pKey));
        return Load<CKChoreography>(testdata::ChoreographyRecord(spec));
    }

    // Widened to int so that a failed comparison prints numbers and not characters.
    static Taken TakenOf(const CKChoreoKey* a_pKey) {
        Taken taken;
        for (const CKChoreoEntry& entry : a_pKey->m_Entries) taken.push_back(entry.m_ui8Taken);
        return taken;
    }
    // Sets the first places of the key and leaves any others alone. The list must not be longer
    // than the key's entries, since the index is not checked.
    static void SetTaken(CKChoreoKey* a_pKey, const Taken& a_Taken) {
        for (size_t i = 0; i < a_Taken.size(); ++i) a_pKey->m_Entries[i].m_ui8Taken = static_cast<uint8_t>(a_Taken[i]);
    }

    // Holds plain pointers under their words and owns none of them.
    testdata::MapResolver m_Resolver;
    std::vector<std::unique_ptr<CKObject>> m_Objects;
};

// The durations 1, 2 and 0.5 and the frame times are exact in binary, so the times can be compared
// with plain equality.
TEST_F(ChoreographyTest, OneKeyPerAdvanceKeepingTheSurplus) {
    CKChoreoKey* apKeys[3] = {Key(1.0f), Key(2.0f), Key(0.5f)};
    CKChoreography* pChoreography = Choreography({apKeys[0], apKeys[1], apKeys[2]});
    struct Step {
        float frame;
        bool changed;
        CKChoreoKey* key;
        float time;
    };
    // The rows build on each other and cannot be reordered. The 5 s frame ends the 2 s key with 3
    // s left over; the next two calls add nothing, yet each uses up one key: 3 - 0.5 = 2.5, then
    // 2.5 - 1 = 1.5. That is less than the 2 s of the second key, so the last call changes
    // nothing.
    const Step steps[] = {
        {0.5f, false, apKeys[0], 0.5f},
        {0.5f, true, apKeys[1], 0.0f},   // exactly the duration
        {5.0f, true, apKeys[2], 3.0f},   // a long frame moves one key, keeping the rest
        {0.0f, true, apKeys[0], 2.5f},   // after the last, the first
        {0.0f, true, apKeys[1], 1.5f},
        {0.0f, false, apKeys[1], 1.5f},
    };
    int iStep = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(pChoreography->Advance(s.frame), s.changed) << "step " << iStep;
        EXPECT_EQ(pChoreography->GetCurrentKey(), s.key) << "step " << iStep;
        EXPECT_EQ(pChoreography->m_fTime, s.time) << "step " << iStep;
        ++iStep;
    }
}

// With one key, the next key is the same key, yet Advance still answers true when the duration is
// used up, so a caller can see each restart.
TEST_F(ChoreographyTest, ALoneKeyRestartsEveryDurationKeepingItsPlaces) {
    CKChoreoKey* pKey = Key(2.0f);
    CKChoreography* pChoreography = Choreography({pKey});
    SetTaken(pKey, {1, 0, 1});
    std::vector<int> changes;
    for (int i = 1; i <= 10; ++i)
        if (pChoreography->Advance(0.5f)) changes.push_back(i);
    // Four frames of 0.5 s fill the 2 s duration, so the restarts fall on frames 4 and 8. Ten
    // frames make 5 s; less two durations, 1 s is left on the clock.
    EXPECT_EQ(changes, (std::vector<int>{4, 8}));
    EXPECT_EQ(pChoreography->GetCurrentKey(), pKey);
    EXPECT_EQ(pChoreography->m_fTime, 1.0f);
    EXPECT_EQ(TakenOf(pKey), (Taken{1, 0, 1}));
}

TEST_F(ChoreographyTest, TakenPlacesCarryOverOnlyWhereBothKeysHaveThem) {
    CKChoreoKey* pFew = Key(1.0f, 3);
    CKChoreoKey* pMany = Key(1.0f, 5);
    CKChoreography* pChoreography = Choreography({pFew, pMany});
    SetTaken(pFew, {1, 0, 1});
    SetTaken(pMany, {1, 1, 1, 1, 1});  // left from an earlier pass
    // Places 0 to 2 are copied from the shorter key. Places 3 and 4 have no counterpart there and
    // are freed, which wipes their old marks.
    ASSERT_TRUE(pChoreography->Advance(1.0f));
    EXPECT_EQ(TakenOf(pMany), (Taken{1, 0, 1, 0, 0})) << "places beyond the previous key start free";
    EXPECT_EQ(TakenOf(pFew), (Taken{1, 0, 1})) << "the previous key keeps its own";

    // Now the wrap from the last key to the first, from five places to three: the first three are
    // copied and the other two have nowhere to go.
    SetTaken(pMany, {0, 1, 1, 1, 1});
    ASSERT_TRUE(pChoreography->Advance(1.0f));
    EXPECT_EQ(pChoreography->GetCurrentKey(), pFew);
    EXPECT_EQ(TakenOf(pFew), (Taken{0, 1, 1}));

    // The same key twice in a row keeps its places.
    CKChoreography* pTwice = Choreography({pFew, pFew});
    // Here the key left and the key entered are one object. Freeing the next key's places before
    // copying would lose the 0, 1, 1.
    ASSERT_TRUE(pTwice->Advance(1.0f));
    EXPECT_EQ(TakenOf(pFew), (Taken{0, 1, 1}));
}

// The record starts on the second key and the clock is set part way, so going back to the first
// key at time 0 is a visible change.
TEST_F(ChoreographyTest, ResetGoesBackToAFreeFirstKey) {
    CKChoreoKey* pFirst = Key(1.0f);
    CKChoreoKey* pSecond = Key(1.0f);
    CKChoreography* pChoreography = Choreography({pFirst, pSecond}, 1);
    pChoreography->m_fTime = 0.75f;
    SetTaken(pFirst, {1, 1, 0});
    SetTaken(pSecond, {0, 1, 1});
    pChoreography->Reset();
    EXPECT_EQ(pChoreography->GetCurrentKey(), pFirst);
    EXPECT_EQ(pChoreography->m_fTime, 0.0f);
    EXPECT_EQ(TakenOf(pFirst), (Taken{0, 0, 0}));
    // Reset frees the first key only. Stale marks on a later key do no harm, because Advance
    // overwrites them with the carried places when it enters that key.
    EXPECT_EQ(TakenOf(pSecond), (Taken{0, 1, 1}));
    pSecond->ClearTaken();
    EXPECT_EQ(TakenOf(pSecond), (Taken{0, 0, 0}));
}

// A current key of 0 is accepted when there are no keys, although it names nothing. The clock must
// also stay at 0, so that time does not pile up while there is nothing to play.
TEST_F(ChoreographyTest, WithoutKeysNothingMoves) {
    CKChoreography* pChoreography = Choreography({});
    EXPECT_EQ(pChoreography->GetCurrentKey(), nullptr);
    EXPECT_FALSE(pChoreography->Advance(5.0f));
    EXPECT_EQ(pChoreography->m_fTime, 0.0f);
    pChoreography->Reset();
    EXPECT_EQ(pChoreography->GetCurrentKey(), nullptr);
}

// A frame record: the choreography takes its frame time.
class ChoreoFrame : public CKTimer {
public:
    // Fills all the deltas with the same time, so the result does not depend on which of them the
    // choreography reads.
    explicit ChoreoFrame(float a_fFrameTime) {
        m_ui32State = RUNNING;
        for (float& f : m_afDelta) f = a_fFrameTime;
    }
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
};

TEST_F(ChoreographyTest, AdvancesByTheFramesTime) {
    CKChoreography* pChoreography = Choreography({Key(1.0f), Key(1.0f)});
    ChoreoFrame frame(0.75f);
    EXPECT_FALSE(pChoreography->Advance(&frame));
    // The second frame brings the clock to 1.5 s, past the 1 s key, and leaves the 0.5 s checked
    // at the end.
    EXPECT_TRUE(pChoreography->Advance(&frame));
    EXPECT_EQ(pChoreography->m_ui8CurrentKey, 1u);
    // The cast picks the overload that takes a timer; a null timer counts as no time passing.
    EXPECT_FALSE(pChoreography->Advance(static_cast<CKTimer*>(nullptr)));
    // Once added, NaN would stay in the clock: any later sum is NaN and compares false with a
    // duration, so the key could not change again.
    EXPECT_FALSE(pChoreography->Advance(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(pChoreography->m_fTime, 0.5f) << "a frame time that is no number is not added";
}

TEST_F(ChoreographyTest, RecordsSaveWhatTheyLoad) {
    testdata::ChoreoKeySpec keySpec;
    // The two entries differ in each field, so swapped fields or entries show up. The 255 is the
    // value of kNoMember, checked below.
    keySpec.entries = {{{1, 2, 3}, {4, 5, 6}, 7, 255}, {{-1, -2, -3}, {0, 0, 1}, 2, 0}};
    keySpec.duration = 1.25f;
    keySpec.value = 0xBEEF;
    CKChoreoKey* pKey = Load<CKChoreoKey>(testdata::ChoreoKeyRecord(keySpec));
    ASSERT_EQ(pKey->m_Entries.size(), 2u);
    const CKChoreoEntry& entry = pKey->m_Entries[1];
    EXPECT_EQ(entry.m_First.x, -1.0f);
    EXPECT_EQ(entry.m_First.z, -3.0f);
    EXPECT_EQ(entry.m_Second.z, 1.0f);
    EXPECT_EQ(entry.m_ui8Kind, 2u);
    EXPECT_EQ(entry.m_ui8Member, 0u);
    EXPECT_EQ(pKey->m_Entries[0].m_ui8Member, CKChoreoKey::kNoMember);
    EXPECT_EQ(pKey->m_fDuration, 1.25f);
    EXPECT_EQ(pKey->m_ui16Value, 0xBEEF);

    // Turns object pointers back into words through the same map used for loading, which lets the
    // saved bytes be compared with the source record.
    testdata::MapRefWriter writer(m_Resolver);
    EXPECT_EQ(scenetest::SavedRecord(pKey, &writer), testdata::RecordData(testdata::ChoreoKeyRecord(keySpec)));
    // Marks both places first, so the zeros after the reload come from the load itself and not
    // from a fresh object.
    SetTaken(pKey, {1, 1});
    ASSERT_TRUE(LoadInto(pKey, testdata::RecordData(testdata::ChoreoKeyRecord(keySpec))));
    EXPECT_EQ(TakenOf(pKey), (Taken{0, 0})) << "no place is taken after a load";

    testdata::ChoreographySpec spec{0.5f, 1, {Ref(pKey), Ref(Key(2.0f))}};
    CKChoreography* pChoreography = Load<CKChoreography>(testdata::ChoreographyRecord(spec));
    EXPECT_EQ(pChoreography->m_fTime, 0.5f);
    EXPECT_EQ(pChoreography->m_ui8CurrentKey, 1u);
    ASSERT_EQ(pChoreography->m_Keys.size(), 2u);
    EXPECT_EQ(pChoreography->m_Keys[0], pKey);
    EXPECT_EQ(scenetest::SavedRecord(pChoreography, &writer),
              testdata::RecordData(testdata::ChoreographyRecord(spec)));

    // Every kind but the saving passes reads the record; those read and write nothing.
    EXPECT_EQ(Load<CKChoreoKey>(testdata::ChoreoKeyRecord(keySpec), 2)->m_ui16Value, 0xBEEF);
    // The position starts at -1, so reading back 0 shows that the stream was opened and nothing
    // was taken from it.
    for (int iKind : {4, 5, 6}) {
        int32_t i32Position = -1;
        EXPECT_TRUE(scenetest::LoadRecord(pChoreography, {1, 2, 3, 4, 5, 6}, &m_Resolver, iKind, &i32Position));
        EXPECT_EQ(i32Position, 0) << "kind " << iKind;
        EXPECT_TRUE(scenetest::LoadRecord(pKey, {1, 2, 3, 4, 5, 6}, &m_Resolver, iKind, &i32Position));
        EXPECT_EQ(i32Position, 0) << "kind " << iKind;
    }
    // The ignored bytes left the loaded state alone.
    EXPECT_EQ(pChoreography->m_ui8CurrentKey, 1u);
}

TEST_F(ChoreographyTest, RecordsTheDataCannotHoldAreRefused) {
    CKChoreoKey* pKey = Key(1.0f);
    // A choreography is a real object that the map can resolve, so a record naming it as a key has
    // to be refused for its class and not for a missing reference.
    CKObject* pNotAKey = Own(std::make_unique<CKChoreography>());
    // A count of -1 writes the true number of entries; another value makes the record claim more
    // than it holds.
    auto keyBytes = [](float a_fDuration, uint32_t a_ui32Entries = 1, int64_t a_i64Count = -1) {
        testdata::ChoreoKeySpec spec;
        spec.entries.resize(a_ui32Entries);
        spec.duration = a_fDuration;
        spec.entryCount = a_i64Count;
        return testdata::RecordData(testdata::ChoreoKeyRecord(spec));
    };
    std::vector<uint8_t> shortKey = keyBytes(1.0f);
    // The missing byte belongs to the value after the entries, yet the error speaks of the
    // entries: the size check covers them together with the fields that follow.
    shortKey.pop_back();
    // All 4097 entries are present in the data, so this record can only be refused by the limit of
    // 4096, not for being short.
    std::vector<uint8_t> tooManyEntries = keyBytes(1.0f, CKChoreoKey::kMaxEntries + 1);
    auto choreographyBytes = [](testdata::ChoreographySpec a_Spec) {
        return testdata::RecordData(testdata::ChoreographyRecord(a_Spec));
    };
    std::vector<uint8_t> shortChoreography = choreographyBytes({0.0f, 0, {Ref(pKey), Ref(pKey)}});
    shortChoreography.pop_back();

    struct Case {
        const char* name;
        bool key;  // else a choreography
        std::vector<uint8_t> bytes;
        const char* record;
        const char* detail;
    };
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    // Each row breaks one rule. NaN has rows of its own because it would slip past a plain test
    // for a negative value. A current key of 2 with two keys is the first bad index, as only 0 and
    // 1 exist.
    const std::vector<Case> cases = {
        {"entries past the end", true, keyBytes(1.0f, 2, 3), "choreography key", "3 entries do not fit"},
        {"an entry count for no data", true, keyBytes(1.0f, 0, 0xFFFFFFFFll), "choreography key",
         "4294967295 entries do not fit"},
        {"more entries than a key holds", true, tooManyEntries, "choreography key", "4097 entries do not fit"},
        {"a key without its value", true, shortKey, "choreography key", "1 entries do not fit"},
        {"a key without a count", true, {1, 0}, "choreography key", "ends before its entries"},
        {"a negative duration", true, keyBytes(-0.5f), "choreography key", "its duration -0.5 s is not a time"},
        {"a duration that is no number", true, keyBytes(fNaN), "choreography key", "is not a time"},
        {"keys past the end", false, choreographyBytes({0.0f, 0, {Ref(pKey)}, 2}), "choreography",
         "2 keys do not fit"},
        {"a short choreography", false, shortChoreography, "choreography", "2 keys do not fit"},
        {"a choreography without its count", false, {0, 0, 0, 0, 0}, "choreography", "ends before its keys"},
        {"a current key past the keys", false, choreographyBytes({0.0f, 2, {Ref(pKey), Ref(pKey)}}), "choreography",
         "its current key 2 is past its 2 keys"},
        {"a missing key", false, choreographyBytes({0.0f, 0, {Ref(pKey), testdata::kNoRef}}), "choreography",
         "key 1 of 2 names no object"},
        {"a choreography for a key", false, choreographyBytes({0.0f, 0, {Ref(pNotAKey)}}), "choreography",
         "key 0 of 1 names an object of category 12, class 27"},
        {"a time that is no number", false, choreographyBytes({fNaN, 0, {Ref(pKey)}}), "choreography",
         "its time is not a finite number"},
    };
    for (const Case& c : cases) {
        // Without this, a load that failed silently could pass on the message of the case before.
        ClearLastRecordError();
        // A new object for each case, so nothing loaded earlier can affect the outcome. Both
        // branches are cast because the conditional operator needs one common type.
        CKObject* pObject = c.key ? static_cast<CKObject*>(Own(std::make_unique<CKChoreoKey>()))
                                  : static_cast<CKObject*>(Own(std::make_unique<CKChoreography>()));
        EXPECT_FALSE(LoadInto(pObject, c.bytes)) << c.name;
        const std::string error = LastRecordError();
        EXPECT_NE(error.find(std::string(c.record) + " record"), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.detail), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(ChoreographyTest, ARefusedRecordLeavesWhatWasLoaded) {
    CKChoreoKey* pKey = Key(1.5f, 4);
    // This record has no entries and a bad duration. Storing the entries before checking the
    // duration would leave the key with 0 places instead of 4.
    EXPECT_FALSE(LoadInto(pKey, testdata::RecordData(testdata::ChoreoKeyRecord({{}, -1.0f}))));
    EXPECT_EQ(pKey->m_Entries.size(), 4u);
    EXPECT_EQ(pKey->m_fDuration, 1.5f);

    CKChoreography* pChoreography = Choreography({pKey}, 0);
    // The first key is valid and the second is the choreography itself, so the refusal comes after
    // one good key. The old list must survive until the whole new one has been accepted.
    EXPECT_FALSE(LoadInto(pChoreography, testdata::RecordData(
                                             testdata::ChoreographyRecord({0.0f, 0, {Ref(pKey), Ref(pChoreography)}}))));
    ASSERT_EQ(pChoreography->m_Keys.size(), 1u);
    EXPECT_EQ(pChoreography->GetCurrentKey(), pKey);
}

TEST_F(ChoreographyTest, BothRegisterForSavingButInTheSavingPasses) {
    CKChoreoKey* pKey = Key(1.0f);
    CKChoreography* pChoreography = Choreography({pKey});
    CKSavingManager* pPrevious = CKYellowPages::GetSavingManager();
    auto pSaving = std::make_unique<CKSavingManager>();
    // The objects find the saving manager through this global, so it is swapped for the test and
    // put back after the pass ends.
    CKYellowPages::SetSavingManager(pSaving.get());
    pSaving->BeginPass(4);
    // The saving codes are answered with 1 like the others, so only the registered count shows
    // that they were ignored.
    for (int iCode : {4, 5, 6}) {
        EXPECT_EQ(pKey->Notify(iCode), 1);
        EXPECT_EQ(pChoreography->Notify(iCode), 1);
    }
    EXPECT_EQ(pSaving->GetRegisteredCount(), 0u);
    EXPECT_EQ(pKey->Notify(0), 1);
    EXPECT_EQ(pChoreography->Notify(2), 1);
    // Registration follows the order of the Notify calls, so the key comes first.
    ASSERT_EQ(pSaving->GetRegisteredCount(), 2u);
    EXPECT_EQ(pSaving->GetRegistered(0), pKey);
    EXPECT_EQ(pSaving->GetRegistered(1), pChoreography);
    pSaving->EndPass();
    CKYellowPages::SetSavingManager(pPrevious);

    // They write nothing in the saving passes.
    CKMemoryBuffer buffer;
    ASSERT_TRUE(buffer.Create(16, 32));
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_WRITE);
    ASSERT_TRUE(stream.Open(&buffer, 0, 0));
    // Save reports success although it writes nothing; the empty buffer below is the real check.
    EXPECT_EQ(pKey->Save(&stream, 5), 1);
    EXPECT_EQ(pChoreography->Save(&stream, 6), 1);
    stream.Close();
    EXPECT_EQ(buffer.GetSize(), 0u);
}

// ---------------------------------------------------------------- enemy placement

// Reads the placement from the bytes with the kind; answers whether the stream held.
bool ReadPlacement(CKEnemyPlacement* a_pPlacement, const std::vector<uint8_t>& a_Bytes, int a_iKind,
                   int32_t* a_pi32Position = nullptr) {
    CKMemoryBuffer buffer;
    // The spare 16 bytes keep the buffer from having size zero when the input is empty.
    if (!buffer.Create(static_cast<uint32_t>(a_Bytes.size()) + 16, 64)) return false;
    std::memcpy(buffer.GetData(), a_Bytes.data(), a_Bytes.size());
    // Sets the end of the data to the bytes given, so a read past them is an error and does not
    // run on into the spare room.
    buffer.SetSize(static_cast<uint32_t>(a_Bytes.size()));
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_READ);
    if (!stream.Open(&buffer, 0, 0)) return false;
    // Load answers 1 even when the record is too short. The failure shows only in the stream's
    // read error, so that is what this function returns.
    EXPECT_EQ(a_pPlacement->Load(&stream, a_iKind), 1);
    const bool bHeld = !stream.HasReadError();
    // Asked while the stream is still open; after an early return the caller's value is left
    // unchanged.
    if (a_pi32Position) *a_pi32Position = stream.Tell();
    stream.Close();
    return bHeld;
}

// Returns a copy of the bytes, since the buffer ends with this function. An empty result means
// that the kind wrote nothing.
std::vector<uint8_t> WritePlacement(const CKEnemyPlacement& a_Placement, int a_iKind) {
    CKMemoryBuffer buffer;
    EXPECT_TRUE(buffer.Create(16, 64));
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_WRITE);
    EXPECT_TRUE(stream.Open(&buffer, 0, 0));
    EXPECT_EQ(a_Placement.Save(&stream, a_iKind), 1);
    stream.Close();
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

TEST(EnemyPlacementTest, ReadsAndWritesItsFortyBytes) {
    const testdata::EnemyPlacementSpec spec{{1, 2, 3}, {0, -1, 0}, {7, 0xFFFFFFFF, 9}, 0x12345678};
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::EnemyPlacementRecord(spec));
    // Two vectors of three floats, three words and a last word make ten values of 4 bytes, 40 in
    // all. The state byte is not among them.
    ASSERT_EQ(bytes.size(), CKEnemyPlacement::kStreamBytes);
    CKEnemyPlacement placement;
    // A value other than zero, so that the clearing by the load can be seen.
    placement.m_ui8State = 5;
    int32_t i32Position = -1;
    ASSERT_TRUE(ReadPlacement(&placement, bytes, 0, &i32Position));
    EXPECT_EQ(i32Position, 40);
    EXPECT_EQ(placement.m_Position.y, 2.0f);
    EXPECT_EQ(placement.m_Direction.y, -1.0f);
    EXPECT_EQ(placement.m_aui32Words[1], 0xFFFFFFFFu);
    EXPECT_EQ(placement.m_ui32LastWord, 0x12345678u);
    EXPECT_EQ(placement.m_ui8State, 0u) << "the run-time byte is cleared";
    EXPECT_EQ(WritePlacement(placement, 0), bytes);
    // Kind 3 writes the same bytes as kind 0.
    EXPECT_EQ(WritePlacement(placement, 3), bytes);

    for (int iKind : {4, 5, 6}) {
        CKEnemyPlacement untouched = placement;
        untouched.m_ui8State = 9;
        // Bytes of 0xAB differ from what the placement holds, and there are enough of them for a
        // full record, so only the kind can stop the read.
        EXPECT_TRUE(ReadPlacement(&untouched, std::vector<uint8_t>(40, 0xAB), iKind, &i32Position));
        EXPECT_EQ(i32Position, 0) << "kind " << iKind;
        EXPECT_EQ(untouched.m_ui8State, 9u) << "kind " << iKind;
        EXPECT_TRUE(WritePlacement(placement, iKind).empty()) << "kind " << iKind;
    }

    // A short record marks the stream and leaves the placement as it was.
    CKEnemyPlacement kept = placement;
    kept.m_ui8State = 3;
    // With 39 bytes only the last word is incomplete. The state byte staying at 3 shows that it is
    // cleared only after the whole record has been read.
    EXPECT_FALSE(ReadPlacement(&kept, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 39), 0));
    EXPECT_EQ(kept.m_ui32LastWord, 0x12345678u);
    EXPECT_EQ(kept.m_Position.x, 1.0f);
    EXPECT_EQ(kept.m_ui8State, 3u);
}

}  // namespace choreographytest

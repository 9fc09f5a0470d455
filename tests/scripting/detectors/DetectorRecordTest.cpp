// The level records of the detectors, their lists and the detect service: each saves what
// it loads, and counts or references that the data cannot hold refuse the record.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scripting/detectors/CKDetectorMusic.h"
#include "scripting/detectors/DetectorFixture.h"

namespace detectorrecordtest {

using detectortest::DetectorWorld;

// Feeds hand-built record bytes to the detectors, their lists and the detect service, then looks
// at what they save, hold or refuse. SetUp makes two nodes, a box geometry and a list, and Ref
// turns them into the numbers a record stores. m_Resolver turns those numbers back into pointers
// on loading, and a MapRefWriter over the same resolver does the reverse on saving, so the two
// byte strings can be compared whole. The refusal tests load broken records instead and read
// LastRecordError, which has to be cleared between loads for a message to belong to its own case.
class DetectorRecord : public DetectorWorld {
protected:
    // The base fixture is set up first because the nodes, the geometry and the list are added to
    // it. The list holds only m_pNodeA; m_pNodeB stays free for event lists and for records that
    // need a second movable.
    void SetUp() override {
        DetectorWorld::SetUp();
        m_pNodeA = AddNode({0, 0, 0});
        m_pNodeB = AddNode({1, 0, 0});
        m_pGeometry = AddGeometry(testdata::BoxShape({1, 1, 1}, {-1, -1, -1}));
        m_pList = AddList({m_pNodeA});
    }

    // A valid detector part with sector 7, a value the tests can tell from 0. The default flags
    // set bit 10 besides the two named ones, so a round trip also has to keep that bit.
    testdata::DetectorSpec Detector(uint32_t a_ui32Flags = testdata::kDetectorEnabled |
                                                          testdata::kDetectorInitiallyEnabled | (1u << 10)) {
        return testdata::DetectorSpec{a_ui32Flags, Ref(m_pGeometry), Ref(m_pList), 7};
    }

    // Loads the bytes into a fresh object and answers what it saves.
    template <class T>
    std::vector<uint8_t> RoundTrip(const std::vector<uint8_t>& a_Bytes, T** a_ppLoaded = nullptr) {
        // Own hands the object to the fixture, so the pointer given out through a_ppLoaded stays
        // usable after this method returns.
        T* p = Own(std::make_unique<T>());
        // EXPECT rather than ASSERT, since gtest's fatal checks need a function that returns void.
        // After a failed load the object is still handed out and saved.
        EXPECT_TRUE(scenetest::LoadRecord(p, a_Bytes, &m_Resolver)) << LastRecordError();
        if (a_ppLoaded) *a_ppLoaded = p;
        // The writer must share the resolver used for loading; only then does a pointer go back to
        // the number it was read from.
        testdata::MapRefWriter writer(m_Resolver);
        return scenetest::SavedRecord(p, &writer);
    }

    // Made anew for each test, since gtest builds a fresh fixture object and runs SetUp every
    // time.
    CSGMovable* m_pNodeA = nullptr;
    CSGMovable* m_pNodeB = nullptr;
    CMultiGeometry* m_pGeometry = nullptr;
    CKDetectedMovable* m_pList = nullptr;
};

TEST_F(DetectorRecord, EachRecordSavesWhatItLoads) {
    // The three event lists get different lengths, one left, two entered and none inside, so a
    // list saved in another's place would change the bytes.
    testdata::EventDetectorSpec event;
    event.detector = Detector();
    event.leftEvents = {Ref(m_pNodeA)};
    event.enteredEvents = {Ref(m_pNodeB), Ref(m_pNodeA)};
    testdata::MusicDetectorSpec music;
    music.detector = Detector(testdata::kDetectorNotRunByService);
    music.action = 1;
    // Four different bytes, so a wrong byte order or a truncated number shows up in the
    // comparison.
    music.number = 0x01020304;
    music.flag = 1;
    // The function hides the record's class: each lambda fixes the T of RoundTrip, which lets one
    // loop run them all.
    struct Case {
        const char* name;
        testdata::Record record;
        std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> roundTrip;
    };
    // Lists are tried with several entries and with none. The detected movables name m_pNodeA
    // twice under different sector keys, so entries may not be merged by movable.
    const std::vector<Case> cases = {
        {"detector", testdata::DetectorRecord(Detector()),
         [this](const std::vector<uint8_t>& b) { return RoundTrip<CKDetectorBase>(b); }},
        {"event detector", testdata::EventDetectorRecord(event),
         [this](const std::vector<uint8_t>& b) { return RoundTrip<CKDetectorEvent>(b); }},
        {"music detector", testdata::MusicDetectorRecord(music),
         [this](const std::vector<uint8_t>& b) { return RoundTrip<CKDetectorMusic>(b); }},
        {"gate", testdata::ShapeRecord(testdata::GateShape({1, 2, 3}, 4, 5, 3)),
         [this](const std::vector<uint8_t>& b) { return RoundTrip<CMultiGeometry>(b); }},
        {"sector detector", testdata::SectorDetectorRecord({Ref(AddEventDetector(m_pGeometry, m_pList)),
                                                            Ref(AddEventDetector(m_pGeometry, m_pList))}),
         [this](const std::vector<uint8_t>& b) { return RoundTrip<CKSectorDetector>(b); }},
        {"detected movables",
         testdata::DetectedMovableRecord({{Ref(m_pNodeA), 0, 1}, {Ref(m_pNodeB), 3, 0}, {Ref(m_pNodeA), 2, 1}}),
         [this](const std::vector<uint8_t>& b) { return RoundTrip<CKDetectedMovable>(b); }},
        {"empty sector detector", testdata::SectorDetectorRecord({}),
         [this](const std::vector<uint8_t>& b) { return RoundTrip<CKSectorDetector>(b); }},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = testdata::RecordData(c.record);
        EXPECT_EQ(c.roundTrip(bytes), bytes) << c.name;
    }
    // The service's slot is taken by the fixture's; this one is read and written alone.
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::DetectServiceRecord({Ref(m_pList), Ref(m_pList)}));
    // Loaded into the fixture's own service, hence not through RoundTrip, which would make
    // another. The same list is named twice and both references have to come back.
    ASSERT_TRUE(scenetest::LoadRecord(m_pService.get(), bytes, &m_Resolver)) << LastRecordError();
    testdata::MapRefWriter writer(m_Resolver);
    EXPECT_EQ(scenetest::SavedRecord(m_pService.get(), &writer), bytes);
}

TEST_F(DetectorRecord, ALoadedRecordHoldsItsFields) {
    testdata::EventDetectorSpec spec;
    // The enabled bit is left out on purpose: IsEnabled can then be true only because loading
    // derives it from the initially-enabled bit.
    spec.detector = Detector(testdata::kDetectorInitiallyEnabled | CKDetectorBase::kInside);
    spec.insideEvents = {Ref(m_pNodeB)};
    CKDetectorEvent* pDetector = nullptr;
    // Only the loaded object matters here; the saved bytes are dropped.
    RoundTrip<CKDetectorEvent>(testdata::RecordData(testdata::EventDetectorRecord(spec)), &pDetector);
    ASSERT_NE(pDetector, nullptr);
    EXPECT_EQ(pDetector->m_pGeometry, m_pGeometry);
    EXPECT_EQ(pDetector->m_pMovables, m_pList);
    EXPECT_EQ(pDetector->m_ui32Sector, 7u);
    EXPECT_TRUE(pDetector->IsEnabled()) << "enabled by its initially-enabled bit";
    EXPECT_EQ(pDetector->m_InsideEvents.m_ui32Count, 1u);
    EXPECT_EQ(pDetector->m_LeftEvents.m_ui32Count, 0u);

    CKDetectedMovable* pList = nullptr;
    RoundTrip<CKDetectedMovable>(
        testdata::RecordData(testdata::DetectedMovableRecord({{Ref(m_pNodeA), 0, 1}, {Ref(m_pNodeB), 3, 0}})), &pList);
    ASSERT_NE(pList, nullptr);
    // Fatal, because the lines below follow the entry pointers and would read through null in a
    // shorter list.
    ASSERT_EQ(pList->GetCount(), 2u);
    const CKDetectedMovable::Entry* pFirst = pList->GetFirst();
    ASSERT_NE(pFirst->m_pNext, nullptr);
    EXPECT_EQ(pFirst->m_pMovable, m_pNodeA);
    EXPECT_EQ(pFirst->m_bPresent, 0) << "no entry is present before its sector loads";
    EXPECT_EQ(pFirst->m_pNext->m_pMovable, m_pNodeB);
    EXPECT_EQ(pFirst->m_pNext->m_ui32SectorKey, 3u);
    EXPECT_EQ(pFirst->m_pNext->m_bTracked, 0);
    EXPECT_EQ(pFirst->m_pNext->m_pNext, nullptr);
}

// The list operations by sector and movable.
TEST_F(DetectorRecord, EntriesFollowTheirSectorAndTheHeroCode) {
    // Each entry is movable, sector key, tracked. m_pNodeB has two entries, in sectors 3 and 0, so
    // the checks can tell matching by movable from matching by sector.
    CKDetectedMovable* pList = Load<CKDetectedMovable>(
        testdata::DetectedMovableRecord({{Ref(m_pNodeA), 0, 1}, {Ref(m_pNodeB), 3, 0}, {Ref(m_pNodeB), 0, 0}}));
    // The chain keeps the order of the record, which is what ties these three names to their
    // entries.
    CKDetectedMovable::Entry* pA = pList->GetFirst();
    CKDetectedMovable::Entry* pB3 = pA->m_pNext;
    CKDetectedMovable::Entry* pB0 = pB3->m_pNext;
    pList->EnableSector(3);
    EXPECT_TRUE(pB3->m_bPresent);
    EXPECT_FALSE(pA->m_bPresent || pB0->m_bPresent);
    EXPECT_TRUE(detectortest::At(pB3->m_Previous, {1, 0, 0})) << "from where it stands";
    // Both entries of m_pNodeB match, but only the one in sector 3 is present and becomes tracked.
    pList->EnableMovable(m_pNodeB);
    EXPECT_TRUE(pB3->m_bTracked);
    EXPECT_FALSE(pB0->m_bTracked) << "an entry that is not present is left alone";
    Move(m_pNodeB, {2, 0, 0});
    pList->StorePositions();
    EXPECT_TRUE(detectortest::At(pB3->m_Previous, {2, 0, 0}));
    // Writes the given point without moving the node: it still stands at (2, 0, 0) while its
    // previous position reads (9, 9, 9).
    pList->ResetPosition(m_pNodeB, {9, 9, 9});
    EXPECT_TRUE(detectortest::At(pB3->m_Previous, {9, 9, 9}));
    EXPECT_FALSE(detectortest::At(pB0->m_Previous, {9, 9, 9}));
    pList->DisableMovable(m_pNodeB);
    EXPECT_FALSE(pB3->m_bTracked);
    pList->DisableSector(3);
    EXPECT_FALSE(pB3->m_bPresent);
    // The entry is now neither tracked nor present, so storing must not replace (9, 9, 9) with (4,
    // 0, 0).
    Move(m_pNodeB, {4, 0, 0});
    pList->StorePositions();
    EXPECT_TRUE(detectortest::At(pB3->m_Previous, {9, 9, 9})) << "only present and tracked entries store";
}

struct Refusal {
    const char* name;
    const char* record;  // the name the refusal gives
    // A fragment searched for within the error, so it need not be the whole message.
    const char* detail;
};

// Each case makes its object, loads bytes with one thing wrong, and expects false plus an error
// naming both the record and the cause.
TEST_F(DetectorRecord, CountsAndReferencesTheDataCannotHoldRefuseTheRecord) {
    // Shares category 12 with m_pGeometry but is class 197 instead of 158, so the detector must
    // check the class and not just the category.
    CMultiGeometryBasic plainShape;
    testdata::EventDetectorSpec longList;
    longList.detector = Detector();
    longList.insideEvents = {Ref(m_pNodeA)};
    // Overrides the count that is written: the record claims 1000 references while a single one
    // follows.
    longList.insideCount = 1000;
    testdata::MusicDetectorSpec shortMusic;
    shortMusic.detector = Detector();
    std::vector<uint8_t> shortMusicBytes = testdata::RecordData(testdata::MusicDetectorRecord(shortMusic));
    // The flag is the last byte of the record, so dropping one byte removes just that.
    shortMusicBytes.pop_back();

    struct Case {
        Refusal refusal;
        // A function, so the object is made only when its case runs; the service cases hand back
        // the fixture's service instead.
        std::function<CKObject*()> make;
        std::vector<uint8_t> bytes;
    };
    auto detector = [this] { return Own(std::make_unique<CKDetectorBase>()); };
    // Flags and sector stay fixed, leaving the two references as the only possible cause of a
    // refusal.
    auto withGeometry = [](int32_t a_i32Geometry, int32_t a_i32Movables) {
        return testdata::RecordData(testdata::DetectorRecord({0x30, a_i32Geometry, a_i32Movables, 0}));
    };
    std::vector<uint8_t> shortDetectorBytes = withGeometry(Ref(m_pGeometry), Ref(m_pList));
    // Twelve bytes hold the flags and the two references at four bytes each, so the data stops
    // right where the sector would begin.
    shortDetectorBytes.resize(12);
    // An absent reference and the unmapped number 12345 give the same refusal, as neither yields
    // an object. Indexes in the messages count from 0: "detector 1 of 2" is the second, reached
    // after a valid first. The count 4000000000 fits an unsigned 32-bit number but not a signed
    // one, so it must be compared unsigned and without overflowing when multiplied by an entry's
    // size.
    const std::vector<Case> cases = {
        {{"no geometry", "detector", "names no geometry"}, detector, withGeometry(testdata::kNoRef, Ref(m_pList))},
        {{"an unmapped geometry", "detector", "names no geometry"}, detector, withGeometry(12345, Ref(m_pList))},
        {{"a plain shape for a geometry", "detector", "its geometry is an object of category 12, class 197"}, detector,
         withGeometry(Ref(&plainShape), Ref(m_pList))},
        {{"no movables", "detector", "names no detected movables"}, detector,
         withGeometry(Ref(m_pGeometry), testdata::kNoRef)},
        {{"a node for the movables", "detector", "detected movables are an object"}, detector,
         withGeometry(Ref(m_pGeometry), Ref(m_pNodeA))},
        {{"a short record", "detector", "ends before its sector"}, detector, shortDetectorBytes},
        {{"an event list past the end", "event detector", "its inside list does not fit"},
         [this] { return Own(std::make_unique<CKDetectorEvent>()); },
         testdata::RecordData(testdata::EventDetectorRecord(longList))},
        {{"a music detector without its flag", "music detector", "ends before its flag"},
         [this] { return Own(std::make_unique<CKDetectorMusic>()); }, shortMusicBytes},
        {{"detectors past the end", "sector detector", "1000 detectors do not fit"},
         [this] { return Own(std::make_unique<CKSectorDetector>()); },
         testdata::RecordData(testdata::SectorDetectorRecord({Ref(m_pGeometry)}, 1000))},
        {{"a shape for a detector", "sector detector", "detector 1 of 2 names an object of category 12, class 158"},
         [this] { return Own(std::make_unique<CKSectorDetector>()); },
         testdata::RecordData(testdata::SectorDetectorRecord({Ref(AddEventDetector(m_pGeometry, m_pList)),
                                                              Ref(m_pGeometry)}))},
        {{"no detector", "sector detector", "detector 0 of 1 names no object"},
         [this] { return Own(std::make_unique<CKSectorDetector>()); },
         testdata::RecordData(testdata::SectorDetectorRecord({testdata::kNoRef}))},
        {{"entries past the end", "detected movables", "4000000000 entries do not fit"},
         [this] { return Own(std::make_unique<CKDetectedMovable>()); },
         testdata::RecordData(testdata::DetectedMovableRecord({{Ref(m_pNodeA), 0, 1}}, 4000000000ll))},
        {{"an entry without a movable", "detected movables", "entry 1 of 2 names no movable"},
         [this] { return Own(std::make_unique<CKDetectedMovable>()); },
         testdata::RecordData(testdata::DetectedMovableRecord({{Ref(m_pNodeA), 0, 1}, {testdata::kNoRef, 0, 1}}))},
        {{"a shape for a movable", "detected movables", "entry 0 of 1 names an object of category 12, class 158"},
         [this] { return Own(std::make_unique<CKDetectedMovable>()); },
         testdata::RecordData(testdata::DetectedMovableRecord({{Ref(m_pGeometry), 0, 1}}))},
        {{"lists past the end", "detect service", "2 movable lists do not fit"},
         [this] { return m_pService.get(); },
         testdata::RecordData(testdata::DetectServiceRecord({Ref(m_pList)}, 2))},
        {{"a detector for a list", "detect service", "movable list 0 of 1 names an object"},
         [this] { return m_pService.get(); },
         testdata::RecordData(testdata::DetectServiceRecord({Ref(AddEventDetector(m_pGeometry, m_pList))}))},
    };
    for (const Case& c : cases) {
        // Without this, a message left by the previous case could satisfy the searches below.
        ClearLastRecordError();
        CKObject* pObject = c.make();
        EXPECT_FALSE(scenetest::LoadRecord(pObject, c.bytes, &m_Resolver)) << c.refusal.name;
        const std::string error = LastRecordError();
        EXPECT_NE(error.find(std::string(c.refusal.record) + " record"), std::string::npos)
            << c.refusal.name << ": " << error;
        EXPECT_NE(error.find(c.refusal.detail), std::string::npos) << c.refusal.name << ": " << error;
    }
}

// A refused record leaves what was loaded before as it was.
TEST_F(DetectorRecord, ARefusedRecordLeavesTheObjectAsItWas) {
    // Starts from a good record with one detector; the refused one names a shape in its place.
    CKSectorDetector* pSectorDetector =
        Load<CKSectorDetector>(testdata::SectorDetectorRecord({Ref(AddEventDetector(m_pGeometry, m_pList))}));
    ASSERT_EQ(pSectorDetector->m_Detectors.size(), 1u);
    EXPECT_FALSE(scenetest::LoadRecord(
        pSectorDetector, testdata::RecordData(testdata::SectorDetectorRecord({Ref(m_pGeometry)})), &m_Resolver));
    EXPECT_EQ(pSectorDetector->m_Detectors.size(), 1u);

    CKDetectedMovable* pList = Load<CKDetectedMovable>(testdata::DetectedMovableRecord({{Ref(m_pNodeB), 4, 1}}));
    EXPECT_FALSE(scenetest::LoadRecord(
        pList, testdata::RecordData(testdata::DetectedMovableRecord({{testdata::kNoRef, 0, 1}})), &m_Resolver));
    // Fatal, since GetFirst is dereferenced next. The entry must still be m_pNodeB's, not a
    // half-read one from the refused record.
    ASSERT_EQ(pList->GetCount(), 1u);
    EXPECT_EQ(pList->GetFirst()->m_pMovable, m_pNodeB);

    CKDetectorBase* pDetector = Load<CKDetectorBase>(testdata::DetectorRecord(Detector()));
    // The refused record differs in flags, geometry and sector. Finding the old geometry and
    // sector 7 afterwards shows that neither was overwritten before the refusal.
    EXPECT_FALSE(scenetest::LoadRecord(
        pDetector, testdata::RecordData(testdata::DetectorRecord({0, Ref(m_pNodeA), Ref(m_pList), 1})), &m_Resolver));
    EXPECT_EQ(pDetector->m_pGeometry, m_pGeometry);
    EXPECT_EQ(pDetector->m_ui32Sector, 7u);
}

}  // namespace detectorrecordtest

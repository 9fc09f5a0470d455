// The records of the interface movies, their elements, hot spots, events and manager,
// built byte by byte: what each reads, and the damaged records each refuses whole.
#include <gtest/gtest.h>

#include "core/loc/CKLocTextAccessor.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "FlashFixture.h"
#include "formats/2d/TwoDStream.h"
#include "writers/formats/TwoDChunks.h"
#include "ui/flash/CKFlashPlaySoundEvent.h"
#include "ui/flash/CKFlashStartEventEvent.h"

namespace flashtest {
namespace {

// Checks loading by writing records with the kit's builders, reading them through LoadFrom and
// comparing the object's fields with what was written. LoadFrom returns Load's own result, where 1
// means the record was taken. References in a record are numbers that m_Resolver turns into
// pointers during the load, so the objects a record names are created and registered before it is
// read. The tests of damaged records look at the object after the refusal too: what was read ahead
// of the damage must be gone again.
class FlashRecordsTest : public FlashFixture {};

TEST_F(FlashRecordsTest, TheMovieRecordReadsEveryFieldInOrder) {
    auto* pAnimation = Element<CKFlashAnimation>(0, AnimationElementRecord("Spin", 0, {}));
    auto* pText = Element<CKFlashText>(1, TextElementRecord("Title", 0, TextSpec()));
    auto* pIn0 = Element<CKFlashMessageIn>(2, MessageInRecord("Go", 3, {}));
    auto* pIn1 = Element<CKFlashMessageIn>(3, MessageInRecord("Back", 4, {}));
    auto* pOut = Element<CKFlashMessageOut>(4, ElementRecord("Blink", 5).bytes);
    auto* pHotSpot = Element<CFlashHotSpot>(5, HotSpotRecord({}, {}, testdata::kNoRef));
    // Registered under REF_SOUNDS before the movie is loaded; the record holds only the number,
    // and the load turns it into this pointer.
    auto* pSounds = Owned<CKSoundDictionaryID>(REF_SOUNDS);
    MovieSpec spec;
    spec.animations = {REF_ELEMENT + 0};
    spec.texts = {REF_ELEMENT + 1};
    spec.messagesIn = {REF_ELEMENT + 2, REF_ELEMENT + 3};
    spec.messagesOut = {REF_ELEMENT + 4};
    spec.listeners = {REF_LISTENER};
    spec.sounds = REF_SOUNDS;
    // The sum is 0x100 + 0x80 + 0x20 + 0x08. The load clears 0x20, which leaves the 0x188 expected
    // below.
    spec.flags = 0x1A8;  // owner-driven, held, fixed step, one press
    spec.hotSpots = {REF_ELEMENT + 5};
    // Slot i holds 100 + i, so the first reads 100 and the last, slot 39, reads 139. A reader that
    // starts one slot off or reads too few would miss one of the two.
    for (int i = 0; i < 40; ++i) spec.bindings[size_t(i)] = 100 + i;
    spec.closeLabel = 7;
    spec.fontFlag = 1;
    spec.alignment = 2;
    bool bAllRead = false;
    ASSERT_EQ(LoadFrom(&m_Movie, MovieRecord(spec), &m_Resolver, &bAllRead), 1);
    EXPECT_TRUE(bAllRead) << "without an animation chunk the fields after its place are read";

    ASSERT_EQ(m_Movie.m_ui32AnimationCount, 1u);
    EXPECT_EQ(m_Movie.m_ppAnimations[0], pAnimation);
    ASSERT_EQ(m_Movie.m_ui32TextCount, 1u);
    EXPECT_EQ(m_Movie.m_ppTexts[0], pText);
    ASSERT_EQ(m_Movie.m_ui32MessageInCount, 2u);
    EXPECT_EQ(m_Movie.m_ppMessagesIn[0], pIn0);
    EXPECT_EQ(m_Movie.m_ppMessagesIn[1], pIn1);
    ASSERT_EQ(m_Movie.m_ui32MessageOutCount, 1u);
    EXPECT_EQ(m_Movie.m_ppMessagesOut[0], pOut);
    ASSERT_EQ(m_Movie.m_ui32ListenerCount, 1u);
    EXPECT_EQ(m_Movie.m_ppListeners[0], &m_Listener);
    ASSERT_EQ(m_Movie.m_ui32HotSpotCount, 1u);
    EXPECT_EQ(m_Movie.m_ppHotSpots[0], pHotSpot);
    EXPECT_EQ(m_Movie.GetSoundDictionary(), pSounds);
    EXPECT_EQ(m_Movie.m_ui32Flags, 0x188u) << "the held flag does not survive a load";
    EXPECT_EQ(m_Movie.m_ai32Bindings[0], 100);
    EXPECT_EQ(m_Movie.m_ai32Bindings[39], 139);
    EXPECT_EQ(m_Movie.m_i32CloseLabel, 7);
    EXPECT_EQ(m_Movie.m_pVideo, nullptr);
    EXPECT_EQ(m_Movie.m_i32FontFlag, 1);
    // The spec leaves its sector at the default REF_SECTOR, which stands for the fixture's
    // m_Sector.
    EXPECT_EQ(m_Movie.m_pSector, &m_Sector);
    EXPECT_EQ(m_Movie.m_i32Alignment, 2);
    EXPECT_FALSE(m_Movie.IsLoaded()) << "no chunk, no player";

    // Empty lists stay null; the release gives everything back.
    m_Movie.Release();
    EXPECT_EQ(m_Movie.m_ppAnimations, nullptr);
    EXPECT_EQ(m_Movie.m_ui32MessageInCount, 0u);
    EXPECT_EQ(m_Movie.m_i32CloseLabel, -1);
    // Slot 5 held 105 after the load, so the -1 comes from the release and is not a leftover.
    EXPECT_EQ(m_Movie.m_ai32Bindings[5], -1);
    EXPECT_EQ(m_Movie.m_i32FontFlag, -1);
    EXPECT_EQ(m_Movie.m_pSector, nullptr);
    // These labels were 3 and 5 in the records. The release reaches through the movie's lists to
    // elements it shares with the test, which is why the lists must still exist when the labels
    // are reset.
    EXPECT_EQ(pIn0->m_i32Label, CKFlashElementBase::kResetLabel) << "the release resets the elements' labels";
    EXPECT_EQ(pOut->m_i32Label, CKFlashElementBase::kResetLabel);
}

TEST_F(FlashRecordsTest, TheAnimationChunkIsFoundPastOtherChunksAndGivesTheBoundingBox) {
    testdata::MaestroSpec maestro;
    // The four kept values come back as the movie's box in the same order, so 320 and 240 are
    // expected in m_afBox[2] and m_afBox[3].
    maestro.m_afKept[0] = 0.0f;
    maestro.m_afKept[1] = 0.0f;
    maestro.m_afKept[2] = 320.0f;
    maestro.m_afKept[3] = 240.0f;
    maestro.m_Scene.m_ui32Kind = 1;
    MovieSpec spec;
    // A chunk of another type comes first and is skipped.
    spec.chunk = testdata::Cat({testdata::Chunk(0x1A2, {1, 2, 3, 4}), testdata::MaestroChunk(maestro)});
    // The font flag, the sector and the alignment follow the chunk in the record. They come out
    // right only if the reader continues exactly where the animation chunk ends.
    spec.fontFlag = 5;
    spec.alignment = 1;
    bool bAllRead = false;
    ASSERT_EQ(LoadFrom(&m_Movie, MovieRecord(spec), &m_Resolver, &bAllRead), 1);
    EXPECT_TRUE(bAllRead);
    EXPECT_EQ(m_Movie.m_i32FontFlag, 5);
    EXPECT_EQ(m_Movie.m_pSector, &m_Sector);
    EXPECT_EQ(m_Movie.m_i32Alignment, 1);
    EXPECT_EQ(m_Movie.m_afBox[2], 320.0f);
    EXPECT_EQ(m_Movie.m_afBox[3], 240.0f);
}

TEST_F(FlashRecordsTest, DamagedMovieRecordsAreRefusedWhole) {
    // Both elements load properly and can be resolved, so a case that names one of them fails for
    // its count or its class, not for an unknown reference.
    Element<CKFlashAnimation>(0, AnimationElementRecord("Spin", 0, {}));
    Element<CKFlashText>(1, TextElementRecord("Title", 0, TextSpec()));
    testdata::MaestroSpec flat;
    flat.m_afKept[3] = 0.0f;  // no height
    // Each entry is a complete input for a new movie. The first count, 0x40000000, would come to
    // exactly 2^32 bytes at four bytes an entry, which wraps to 0 in 32-bit arithmetic, so a limit
    // check must not multiply that way.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"an animation count past the end", ByteWriter().U32(0x40000000).bytes},
        {"a text count past the end", ByteWriter().U32(1).Ref(REF_ELEMENT + 0).U32(3).Ref(REF_ELEMENT + 1).bytes},
        {"a text list naming an animation element", [] {
             // The reference resolves, but to an animation element; the list has to check the
             // class of what it gets before keeping the pointer.
             MovieSpec s;
             s.texts = {REF_ELEMENT + 0};
             return MovieRecord(s);
         }()},
        {"a hot-spot count past the end", [] {
             ByteWriter w;
             // Five empty lists stand for animations, texts, messages in, messages out and
             // listeners. After the sound reference and the flags comes a count of 1000 hot spots
             // with no bytes behind it.
             for (int i = 0; i < 5; ++i) w.U32(0);
             w.Ref(testdata::kNoRef).U32(0).U32(1000);
             return w.bytes;
         }()},
        {"a damaged animation chunk", [] {
             MovieSpec s;
             // The chunk is well formed as a container, but its content is only four bytes long.
             s.chunk = testdata::Chunk(0x1B1, {1, 2, 3, 4});
             return MovieRecord(s);
         }()},
        {"an animation without height", [&flat] {
             MovieSpec s;
             s.chunk = testdata::MaestroChunk(flat);
             return MovieRecord(s);
         }()},
        {"a record cut after the animation's place", [] {
             std::vector<uint8_t> bytes = MovieRecord(MovieSpec());
             // The alignment takes the last four bytes, so cutting six removes it and the end of
             // the sector reference before it.
             bytes.resize(bytes.size() - 6);
             return bytes;
         }()},
        {"a sector reference naming a text element", [] {
             MovieSpec s;
             s.sector = REF_ELEMENT + 1;
             return MovieRecord(s);
         }()},
    };
    for (const Case& c : cases) {
        // A new movie for each case keeps one refusal from hiding what another left behind.
        CKFlashUI movie;
        EXPECT_NE(LoadFrom(&movie, c.bytes, &m_Resolver), 1) << c.name;
        // In the text count case one animation reference has already been read when the damage is
        // met, so a null list here shows that the earlier part was given back.
        EXPECT_EQ(movie.m_ppAnimations, nullptr) << c.name;
        EXPECT_EQ(movie.m_ui32AnimationCount, 0u) << c.name;
        EXPECT_EQ(movie.m_ppTexts, nullptr) << c.name;
        EXPECT_EQ(movie.m_ui32HotSpotCount, 0u) << c.name;
        EXPECT_EQ(movie.m_pSector, nullptr) << c.name;
        EXPECT_FALSE(movie.IsLoaded()) << c.name;
    }
}

TEST_F(FlashRecordsTest, ElementRecordsReadTheirNamesAndOwnFields) {
    const std::string longName(300, 'x');
    auto* pAnimation = Element<CKFlashAnimation>(
        0, AnimationElementRecord("Spin", 1, {{7, "In"}, {8, longName}}));
    EXPECT_STREQ(pAnimation->m_szName, "Spin");
    EXPECT_EQ(pAnimation->m_pMovie, &m_Movie);
    EXPECT_EQ(pAnimation->m_ui8ElementFlags, 1);
    ASSERT_EQ(pAnimation->m_ui32Count, 2u);
    EXPECT_EQ(pAnimation->m_pRecords[0].m_ui8Byte, 7);
    EXPECT_STREQ(pAnimation->m_pRecords[0].m_szName, "In");
    // The record stores only a byte and a name for each entry, so the load has no label to give
    // and leaves the "none" value.
    EXPECT_EQ(pAnimation->m_pRecords[1].m_ui16Label, CKFlashAnimation::kNoLabel);
    // The name was written with 300 characters; 259 and the terminating zero make 260 bytes.
    EXPECT_EQ(std::string(pAnimation->m_pRecords[1].m_szName), std::string(259, 'x')) << "names are cut to 259";

    auto* pAccessor = Owned<CKLocTextAccessor>(REF_ACCESSOR);
    // The values differ from one another, so a field read from the wrong place shows up in the
    // checks.
    TextSpec textSpec;
    textSpec.accessor = REF_ACCESSOR;
    textSpec.literal = 1;
    textSpec.size = 0.25f;
    textSpec.justification = 2;
    textSpec.font = 3;
    auto* pText = Element<CKFlashText>(1, TextElementRecord("Title", 0, textSpec));
    EXPECT_EQ(pText->m_pAccessor, pAccessor);
    EXPECT_EQ(pText->m_bLiteral, 1);
    EXPECT_EQ(pText->m_fSize, 0.25f);
    EXPECT_EQ(pText->m_i32Justification, 2);
    EXPECT_EQ(pText->m_i32Font, 3);

    // Both events exist before the message that lists them, since the message's load resolves the
    // references in its list.
    auto* pEventA = Owned<CKFlashPlaySoundEvent>(REF_EVENT_A);
    auto* pEventB = Owned<CKFlashStartEventEvent>(REF_EVENT_B);
    auto* pIn = Element<CKFlashMessageIn>(2, MessageInRecord("Go", 12, {REF_EVENT_A, REF_EVENT_B}));
    EXPECT_EQ(pIn->m_i32Label, 12);
    ASSERT_EQ(pIn->m_ui32EventCount, 2u);
    EXPECT_EQ(pIn->m_ppEvents[0], pEventA);
    EXPECT_EQ(pIn->m_ppEvents[1], pEventB);

    // A negative length: no name at all.
    ByteWriter unnamed;
    // After the length of -1 the movie reference follows at once, with no name bytes between.
    // Reading label 9 correctly proves that the reader skipped none.
    unnamed.I16(-1).Ref(REF_MOVIE).I32(9).U8(0);
    auto* pOut = Element<CKFlashMessageOut>(3, unnamed.bytes);
    EXPECT_EQ(pOut->m_szName, nullptr);
    EXPECT_EQ(pOut->m_i32Label, 9);

    // The events: the owner, then their own fields.
    EXPECT_EQ(LoadFrom(pEventA, ByteWriter().Ref(REF_ELEMENT + 2).I32(4).bytes, &m_Resolver), 1);
    // The owner could be resolved only now: the event was created before the message, and its own
    // record is loaded after it.
    EXPECT_EQ(pEventA->m_pOwner, pIn);
    EXPECT_EQ(pEventA->m_i32Sound, 4);
}

// HotSpotRecord takes A, B and writes B, then A. The loader must fill its array from the end, so
// that A is back at index 0 and B at index 1.
TEST_F(FlashRecordsTest, HotSpotRecordsAreStoredFromTheLastToTheFirst) {
    auto* pElement = Element<CKFlashAnimation>(0, AnimationElementRecord("Spin", 0, {}));
    auto* pA = Owned<Kept2dObject>(REF_OBJECT_A);
    auto* pB = Owned<Kept2dObject>(REF_OBJECT_B);
    auto* pNode = Owned<CNode>(REF_NODE_A);
    auto* pHotSpot = Element<CFlashHotSpot>(
        1, HotSpotRecord({{REF_OBJECT_A, 0.1f, 0.2f, 0x1}, {REF_OBJECT_B, 0.3f, 0.4f, 0x100}},
                         {{REF_NODE_A, 1.0f, 2.0f, 3.0f, 0x10}}, REF_ELEMENT + 0, REF_LISTENER));
    ASSERT_EQ(pHotSpot->m_ui32ObjectCount, 2u);
    EXPECT_EQ(pHotSpot->m_pObjects[0].m_pObject, pA);
    EXPECT_EQ(pHotSpot->m_pObjects[0].m_afOffset[1], 0.2f);
    EXPECT_EQ(pHotSpot->m_pObjects[0].m_ui32Flags, 0x1u);
    EXPECT_EQ(pHotSpot->m_pObjects[1].m_pObject, pB);
    EXPECT_EQ(pHotSpot->m_pObjects[1].m_ui32Flags, 0x100u);
    ASSERT_EQ(pHotSpot->m_ui32NodeCount, 1u);
    EXPECT_EQ(pHotSpot->m_pNodes[0].m_pNode, pNode);
    EXPECT_EQ(pHotSpot->m_pNodes[0].m_afOffset[2], 3.0f);
    // The two references that close the record, after both lists; they are right only if the
    // object and node records were read at their full length.
    EXPECT_EQ(pHotSpot->m_pElement, pElement);
    EXPECT_EQ(pHotSpot->m_pSecond, &m_Listener);

    // After the load everything it carries is hidden and it is off screen.
    pA->Show();
    // The object, the node and the flag are first put into the opposite state, so the checks after
    // AfterLoad see a real change.
    pNode->SetFrozen(false);
    pHotSpot->m_bOnScreen = 1;
    ASSERT_EQ(pHotSpot->AfterLoad(0), 1);
    EXPECT_FALSE(pA->IsVisible());
    EXPECT_TRUE(pNode->IsFrozen());
    EXPECT_TRUE(pHotSpot->IsOffScreen());

    auto* pEmpty = Element<CFlashHotSpot>(2, HotSpotRecord({}, {}, REF_ELEMENT + 0));
    EXPECT_EQ(pEmpty->m_ui32ObjectCount, 0u);
    EXPECT_EQ(pEmpty->m_ui32ObjectCapacity, 1u) << "an empty list still has room for one record";
    EXPECT_NE(pEmpty->m_pObjects, nullptr);
    EXPECT_EQ(pEmpty->m_ui32NodeCapacity, 1u);
}

// Records of elements, hot spots and events that end too early or name an object of the wrong
// class. Besides refusing, the load must leave the object's pointers null, because it is deleted
// afterwards.
TEST_F(FlashRecordsTest, BadCountsInElementRecordsAreRefused) {
    Element<CKFlashAnimation>(0, AnimationElementRecord("Spin", 0, {}));
    Owned<Kept2dObject>(REF_OBJECT_A);
    ByteWriter longName;
    // The length promises 200 characters and only two follow.
    longName.I16(200).Raw({'a', 'b'});
    ByteWriter animations = ElementRecord("Spin", 0);
    animations.U32(2).U8(0).String16("In");  // one of two records
    ByteWriter messages = ElementRecord("Go", 0);
    messages.U32(0x10000000);
    ByteWriter objects;
    objects.U32(3).Ref(REF_OBJECT_A).F32(0).F32(0).U32(0);
    // No objects, then a count of two nodes with one record behind it, so the failure lies in the
    // second list.
    ByteWriter nodes;
    nodes.U32(0).U32(2).Ref(REF_NODE_A).F32(0).F32(0).F32(0).U32(0);
    // This record has its full length: one object, no nodes and both closing references. Only the
    // class of the object reference, an animation element, gives a reason to refuse it.
    ByteWriter wrongKind;
    wrongKind.U32(1).Ref(REF_ELEMENT + 0).F32(0).F32(0).U32(0).U32(0).Ref(REF_ELEMENT + 0).Ref(testdata::kNoRef);
    // The table holds plain pointers to new objects; the loop below deletes each one after its
    // checks.
    struct Case {
        const char* name;
        CKObject* object;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a name longer than the record", new CKFlashMessageOut(), longName.bytes},
        {"animation records past the end", new CKFlashAnimation(), animations.bytes},
        {"events past the end", new CKFlashMessageIn(), messages.bytes},
        {"object records past the end", new CFlashHotSpot(), objects.bytes},
        {"node records past the end", new CFlashHotSpot(), nodes.bytes},
        {"an object record naming an element", new CFlashHotSpot(), wrongKind.bytes},
        {"a movie reference naming an element", new CKFlashText(),
         ElementRecord("T", 0, 0, REF_ELEMENT + 0).bytes},
        {"a text record cut in its own fields", new CKFlashText(), ElementRecord("T", 0).Ref(testdata::kNoRef).U8(1).bytes},
        {"a sound event without its index", new CKFlashPlaySoundEvent(), ByteWriter().Ref(testdata::kNoRef).bytes},
        {"an event-list event naming a movie as its owner", new CKFlashStartEventEvent(),
         ByteWriter().Ref(REF_MOVIE).U32(0).bytes},
        {"an event list past the end", new CKFlashStartEventEvent(), ByteWriter().Ref(testdata::kNoRef).U32(9).bytes},
    };
    for (const Case& c : cases) {
        EXPECT_NE(LoadFrom(c.object, c.bytes, &m_Resolver), 1) << c.name;
        // The casts choose the checks by class, and one object can match several: an animation is
        // tested as an element and again for its own records.
        if (auto* pElement = dynamic_cast<CKFlashElementBase*>(c.object)) {
            EXPECT_EQ(pElement->m_szName, nullptr) << c.name;
            EXPECT_EQ(pElement->m_pMovie, nullptr) << c.name;
        }
        if (auto* pAnimation = dynamic_cast<CKFlashAnimation*>(c.object)) {
            EXPECT_EQ(pAnimation->m_pRecords, nullptr) << c.name;
        }
        if (auto* pIn = dynamic_cast<CKFlashMessageIn*>(c.object)) {
            EXPECT_EQ(pIn->m_ppEvents, nullptr) << c.name;
        }
        if (auto* pEvent = dynamic_cast<CKFlashEventBase*>(c.object)) {
            EXPECT_EQ(pEvent->m_pOwner, nullptr) << c.name;
        }
        if (auto* pSound = dynamic_cast<CKFlashPlaySoundEvent*>(c.object)) {
            // The index is missing from the record, so the field must keep -1 and not a half-read
            // value.
            EXPECT_EQ(pSound->m_i32Sound, -1) << c.name;
        }
        if (auto* pHotSpot = dynamic_cast<CFlashHotSpot*>(c.object)) {
            EXPECT_EQ(pHotSpot->m_pObjects, nullptr) << c.name;
            EXPECT_EQ(pHotSpot->m_pNodes, nullptr) << c.name;
            EXPECT_EQ(pHotSpot->m_pElement, nullptr) << c.name;
        }
        // The checks in this loop are EXPECTs, which carry on after a failure; an ASSERT would
        // leave the test here and leak this object and those still to come.
        delete c.object;
    }
}

TEST_F(FlashRecordsTest, TheManagerListsItsMoviesAndRefusesABadCount) {
    CKFlashUI second;
    // REF_HOT_SPOT is just a free number here; what counts is the object stored under it, a second
    // movie.
    m_Resolver.m_Objects[REF_HOT_SPOT] = &second;
    // The same manager is loaded four times in this test, so every load has to replace the list of
    // the one before.
    EXPECT_EQ(LoadFrom(m_pManager, ByteWriter().U32(2).Ref(REF_MOVIE).Ref(REF_HOT_SPOT).bytes, &m_Resolver), 1);
    ASSERT_EQ(m_pManager->m_ui32MovieCount, 2u);
    EXPECT_EQ(m_pManager->m_ppMovies[1], &second);

    EXPECT_EQ(LoadFrom(m_pManager, ByteWriter().U32(0).bytes, &m_Resolver), 1);
    EXPECT_EQ(m_pManager->m_ppMovies, nullptr) << "no movies: no list";

    // Three movies are announced and one reference follows; the manager must end with no movies,
    // not with the one it could have read.
    EXPECT_NE(LoadFrom(m_pManager, ByteWriter().U32(3).Ref(REF_MOVIE).bytes, &m_Resolver), 1);
    EXPECT_EQ(m_pManager->m_ui32MovieCount, 0u);
    EXPECT_NE(LoadFrom(m_pManager, ByteWriter().U32(1).Ref(REF_LISTENER).bytes, &m_Resolver), 1)
        << "an entry that is no movie";
}

}  // namespace
}  // namespace flashtest

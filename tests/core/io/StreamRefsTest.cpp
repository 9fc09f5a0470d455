// Object references read from records: through the stream's resolver, or, without one,
// the word passed over and the field null; the kind checks that mark the stream or refuse
// the record, and the counted lists checked against what the stream holds.
#include "core/io/CKStreamRefs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/memory/EngineHeap.h"
#include "core/objects/CKObject.h"
#include "core/runtime/CoreUtilities.h"
#include "support/core/MapResolver.h"
#include "writers/platform/ByteWriter.h"

namespace {

// The three classes share category 12 and differ in their class number, so the kind checks below
// cannot succeed or fail on the category alone. CRefOther has no relation to CRefBase except
// through CKObject.
class CRefBase : public CKObject {
    K_DECLARE_CLASS_WITH(CRefBase, CKObject, CKClassIdentity::Concrete(12, 2093, "CRefBase"))
};
class CRefDerived : public CRefBase {
    K_DECLARE_CLASS_WITH(CRefDerived, CRefBase, CKClassIdentity::Concrete(12, 2094, "CRefDerived"))
};
class CRefOther : public CKObject {
    K_DECLARE_CLASS_WITH(CRefOther, CKObject, CKClassIdentity::Concrete(12, 2095, "CRefOther"))
};

// The words as they stand in the stream. The null reference is -1, four bytes of 0xFF, and has no
// entry in the resolver's map.
constexpr int32_t kBaseRef = 5, kDerivedRef = 6, kOtherRef = 7, kNullRef = -1;
// Handed in explicitly, so the test can tell that the refusal reports the caller's code.
constexpr int kOwnCode = 0x20002;

// One stream, one buffer and one resolver serve all reads of a test. The last record error and the
// refusal are global, so they are cleared before and after each test.
class StreamRefsTest : public testing::Test {
protected:
    void SetUp() override {
        coretest::EnsureEngineHeap();
        m_Resolver.m_Objects = {{kBaseRef, &m_Base}, {kDerivedRef, &m_Derived}, {kOtherRef, &m_Other}};
        ClearLastRecordError();
        ClearRefusal();
    }
    void TearDown() override {
        m_Stream.Close();
        ClearLastRecordError();
        ClearLastKErrCode();
        ClearRefusal();
    }
    // A read stream over the bytes, with the map resolver or none.
    CKStream* Open(const std::vector<uint8_t>& a_Bytes, bool a_bResolver) {
        // Tests call this several times. The stream has to let go of the buffer before m_Bytes
        // changes, because the buffer borrows that memory.
        m_Stream.Close();
        // The bytes are kept in a member because the attached buffer makes no copy; the caller's
        // vector is often a temporary.
        m_Bytes = a_Bytes;
        m_Bytes.push_back(0);  // an empty buffer opens no stream
        m_Buffer.Attach(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
        // Takes the extra byte out of the used size again. For {6, 0} the buffer has three bytes,
        // but the stream ends after two.
        m_Buffer.SetSize(static_cast<uint32_t>(a_Bytes.size()));
        m_Stream.SetAccess(CKStream::ACCESS_READ);
        // Set on every open, null included, since the reused stream would otherwise keep the
        // resolver of the previous read.
        m_Stream.SetReferenceResolver(a_bResolver ? &m_Resolver : nullptr);
        m_Stream.ClearReadError();
        EXPECT_TRUE(m_Stream.Open(&m_Buffer, 0, 0));
        return &m_Stream;
    }
    static std::vector<uint8_t> Words(const std::vector<int32_t>& a_Words) {
        testdata::ByteWriter out;
        for (int32_t i32 : a_Words) out.I32(i32);
        return out.bytes;
    }

    CRefBase m_Base;
    CRefDerived m_Derived;
    CRefOther m_Other;
    testdata::MapResolver m_Resolver;
    std::vector<uint8_t> m_Bytes;
    CKMemoryBuffer m_Buffer;
    CKMemoryStream m_Stream;
};

// Each case is read three times from a new stream: untyped, typed, and typed with a refusal of the
// record. All three take the same bytes; they differ in what another kind of object leads to.
TEST_F(StreamRefsTest, OneReferenceThroughEachReader) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool resolver;
        CKObject* object;    // what the untyped reader answers
        bool kindOfBase;     // the object is of kind CRefBase (or there is none)
        bool marked;         // the stream fails whatever the kind
        int32_t tell;
    };
    // A whole word moves the stream by 4 even when it is null or has no resolver. A cut stream is
    // read to its end at 2. Only the CRefOther case has the wrong kind, and the untyped reader
    // still delivers that object.
    const Case cases[] = {
        {"an object", Words({kDerivedRef}), true, &m_Derived, true, false, 4},
        {"an object of another kind", Words({kOtherRef}), true, &m_Other, false, false, 4},
        {"the null reference", Words({kNullRef}), true, nullptr, true, false, 4},
        {"no resolver: the word is passed over", Words({kDerivedRef, 9}), false, nullptr, true, false, 4},
        {"a cut stream", {6, 0}, true, nullptr, true, true, 2},
        {"a cut stream without a resolver", {6, 0}, false, nullptr, true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKStream* pStream = Open(c.bytes, c.resolver);
        EXPECT_EQ(StreamReadResolvedRef(pStream), c.object);
        EXPECT_EQ(pStream->HasReadError(), c.marked);
        EXPECT_EQ(pStream->Tell(), c.tell);

        // Typed: another kind marks the stream.
        pStream = Open(c.bytes, c.resolver);
        // Starts with a valid pointer, so a null afterwards proves that the reader wrote the field
        // and did not merely leave it.
        CRefBase* pBase = &m_Base;
        StreamReadRef(pStream, &pBase);
        EXPECT_EQ(pBase, c.kindOfBase ? c.object : nullptr);
        EXPECT_EQ(pStream->HasReadError(), c.marked || !c.kindOfBase);
        EXPECT_EQ(pStream->Tell(), c.tell);

        // Refusing: another kind refuses the record under the code given; a cut stream
        // is left to the record's own check.
        pStream = Open(c.bytes, c.resolver);
        ClearLastRecordError();
        // The counter runs on across reads, so the test compares the difference: one refusal for
        // the wrong kind, none otherwise.
        const uint32_t ui32Refusals = RecordRefusalCount();
        CRefBase* pRecordRef = &m_Base;
        // For a cut stream the answer is true although the stream is marked. A caller must
        // therefore check the stream's read error as well as this answer.
        EXPECT_EQ(StreamReadRecordRef(pStream, "test", "base", &pRecordRef, kOwnCode), c.kindOfBase);
        EXPECT_EQ(pRecordRef, c.kindOfBase ? c.object : nullptr);
        EXPECT_EQ(pStream->HasReadError(), c.marked || !c.kindOfBase);
        EXPECT_EQ(RecordRefusalCount() - ui32Refusals, c.kindOfBase ? 0u : 1u);
        if (!c.kindOfBase) {
            EXPECT_EQ(GetLastKErrCode(), kOwnCode);
            // The offset in the message is the position after the word, so a reference at the very
            // start is reported at 4.
            EXPECT_EQ(std::string(LastRecordError()),
                      "K_Err: test record at offset 4: the base reference names an object of category 12, class "
                      "2095, not of class " + std::to_string(CRefBase::kClassId));
        }
    }
}

TEST_F(StreamRefsTest, TheKindOfADerivedClassIsItsBasesKind) {
    // The first word asks whether a derived object passes as its base, the second whether a base
    // passes as the derived class. Only the first may succeed.
    CKStream* pStream = Open(Words({kDerivedRef, kBaseRef}), true);
    EXPECT_EQ(StreamReadRef<CRefBase>(pStream), &m_Derived);
    EXPECT_EQ(StreamReadRecordRef<CRefDerived>(pStream, "test", "derived"), nullptr) << "a base is no derived";
    EXPECT_TRUE(pStream->HasReadError());
    EXPECT_EQ(GetLastKErrCode(), kSceneLoadFailed) << "the default code";
}

TEST_F(StreamRefsTest, ArraysAndCountedLists) {
    struct Case {
        const char* name;
        std::vector<int32_t> words;
        bool resolver;
        uint32_t max;
        bool read;
        std::vector<CKObject*> entries;
        int32_t tell;  // where a list that was read leaves the stream
    };
    // A list is a count and then one word per entry, so two entries end at 4 + 2 * 4 = 12. A count
    // of 3 with 8 bytes left needs 12 and is refused. The count -2 reads as 4,294,967,294 and must
    // be refused before any memory is taken for it.
    const Case cases[] = {
        {"two entries", {2, kDerivedRef, kNullRef}, true, UINT32_MAX, true, {&m_Derived, nullptr}, 12},
        {"no entries", {0, kOtherRef}, true, UINT32_MAX, true, {}, 4},
        {"no resolver: the words are passed over", {2, kDerivedRef, kBaseRef, 9}, false, UINT32_MAX, true,
         {nullptr, nullptr}, 12},
        {"a count past what remains", {3, kDerivedRef, kBaseRef}, true, UINT32_MAX, false, {}, 0},
        {"a count past the limit", {2, kDerivedRef, kBaseRef}, true, 1, false, {}, 0},
        {"an entry of another kind", {2, kBaseRef, kOtherRef}, true, UINT32_MAX, false, {}, 0},
        {"a huge count", {-2, kBaseRef}, true, UINT32_MAX, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKStream* pStream = Open(Words(c.words), c.resolver);
        CRefBase** ppList = nullptr;
        // 99 is a marker: a refused list has to set the count to zero, or a caller would walk over
        // a null array.
        uint32_t ui32Count = 99;
        EXPECT_EQ(StreamReadRefList(pStream, &ppList, &ui32Count, c.max), c.read);
        EXPECT_EQ(pStream->HasReadError(), !c.read);
        EXPECT_EQ(ui32Count, c.entries.size());
        EXPECT_EQ(ppList == nullptr, c.entries.empty()) << "an array only for entries";
        for (uint32_t i = 0; i < ui32Count; ++i) EXPECT_EQ(ppList[i], c.entries[i]) << i;
        // The position is checked for lists that were read; after a refusal the test makes no
        // demand on where the stream stands.
        if (c.read) EXPECT_EQ(pStream->Tell(), c.tell);
        // The list comes from the engine heap and belongs to the caller. In the empty and refused
        // cases the pointer is null here.
        MemFree(ppList);
    }
}

}  // namespace

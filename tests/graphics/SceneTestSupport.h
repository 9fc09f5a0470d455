#pragma once
// What the scene-graph, geometry and material tests share: render lists that record what
// was queued, a reference resolver over a table of objects, a frame record the test
// drives, record writers for the scene classes and a loader over a memory stream.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/io/CKReferenceResolver.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/render/CRenderList.h"
#include "graphics/render/CRendable.h"
#include "writers/platform/ByteWriter.h"
#include "support/graphics/TableResolver.h"

namespace scenetest {

class RecordingList : public CRenderList {
public:
    void Add(CRendable* a_pRendable) override { m_Added.push_back(a_pRendable); }
    void Discard() override { m_Added.clear(); }
    bool IsEmpty() const override { return m_Added.empty(); }
    void Reset() override { m_Added.clear(); }
    void SetStates() override {}
    void Draw(CKTimer*) override {}

    std::vector<CRendable*> m_Added;
};

// The renderer's 23 lists, each recording.
struct RecordingLists {
    RecordingList m_aLists[CRendable::kRenderListCount];
    CRenderList* m_apLists[CRendable::kRenderListCount];

    RecordingLists() {
        for (uint32_t i = 0; i < CRendable::kRenderListCount; ++i) m_apLists[i] = &m_aLists[i];
    }
    CRenderList** Get() { return m_apLists; }
    // The list a renderable was queued in, -1 when none; counts queuings in a_piTimes.
    int ListOf(const CRendable* a_pRendable, int* a_piTimes = nullptr) const {
        int iList = -1, iTimes = 0;
        for (uint32_t i = 0; i < CRendable::kRenderListCount; ++i)
            for (CRendable* p : m_aLists[i].m_Added)
                if (p == a_pRendable) iList = static_cast<int>(i), ++iTimes;
        if (a_piTimes) *a_piTimes = iTimes;
        return iList;
    }
    size_t Total() const {
        size_t n = 0;
        for (const RecordingList& list : m_aLists) n += list.m_Added.size();
        return n;
    }
    void Clear() {
        for (RecordingList& list : m_aLists) list.m_Added.clear();
    }
};

using TableResolver = testdata::TableResolver;

// References written as indexes into a table, as TableResolver reads them.
class TableWriter : public CKSavingManager {
public:
    explicit TableWriter(const std::vector<CKObject*>& a_Objects) : m_Objects(a_Objects) {}
    int32_t WriteObjectRef(CKStream* a_pStream, CKObject* a_pObject) override {
        int32_t i32Ref = -1;
        for (size_t i = 0; i < m_Objects.size(); ++i)
            if (m_Objects[i] == a_pObject) i32Ref = int32_t(i);
        a_pStream->WriteI32(i32Ref);
        return 4;
    }
    const std::vector<CKObject*>& m_Objects;
};

// A frame record whose time the test sets.
class TestTimer : public CKTimer {
public:
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
    void Set(float a_fTime, float a_fDelta, uint32_t a_ui32State = RUNNING) {
        m_afAccumulated[0] = a_fTime;
        m_afDelta[0] = a_fDelta;
        m_ui32State = a_ui32State;
    }
};

// Loads one record from bytes through the resolver; answers whether the stream held
// together (no short read, nothing refused).
inline bool LoadRecord(CKObject* a_pObject, const std::vector<uint8_t>& a_Bytes, CKReferenceResolver* a_pResolver,
                       int a_iKind = 0, int32_t* a_pi32Position = nullptr) {
    CKMemoryBuffer buffer;
    if (!buffer.Create(static_cast<uint32_t>(a_Bytes.size()) + 16, 64)) return false;
    std::memcpy(buffer.GetData(), a_Bytes.data(), a_Bytes.size());
    buffer.SetSize(static_cast<uint32_t>(a_Bytes.size()));
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_READ);
    if (!stream.Open(&buffer, 0, 0)) return false;
    stream.SetReferenceResolver(a_pResolver);
    a_pObject->Load(&stream, a_iKind);
    bool bOk = !stream.HasReadError();
    if (a_pi32Position) *a_pi32Position = stream.Tell();
    stream.Close();
    return bOk;
}

// The record an object saves (kind 0) to a memory stream, its references written by the
// writer given (none by default).
inline std::vector<uint8_t> SavedRecord(CKObject* a_pObject, CKSavingManager* a_pReferences = nullptr) {
    CKMemoryBuffer buffer;
    EXPECT_TRUE(buffer.Create(16, 32));
    CKMemoryStream writer;
    writer.SetAccess(CKStream::ACCESS_WRITE);
    EXPECT_TRUE(writer.Open(&buffer, 0, 0));
    if (a_pReferences) writer.SetReferenceWriter(a_pReferences);
    EXPECT_EQ(a_pObject->Save(&writer, 0), 1);
    writer.Close();
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

template <class T>
T* Create() {
    return static_cast<T*>(CreateObjectById(T::kClassId));
}

// ---------------------------------------------------------------- record writers

// The 64-byte stream form (little-endian host).
inline void WriteMatrix(testdata::ByteWriter& a_Out, const CMatrix& a_Matrix) {
    std::vector<uint8_t> bytes(sizeof(CMatrix));
    std::memcpy(bytes.data(), &a_Matrix, sizeof(CMatrix));
    a_Out.Raw(bytes);
}

inline CMatrix Translation(float a_fX, float a_fY, float a_fZ) {
    CMatrix m;
    m.SetIdentity();
    m.m_Pos = {a_fX, a_fY, a_fZ};
    m.m_ui32Flags = CMatrix::kTypeOrthonormal;
    return m;
}

struct NodeFields {
    CMatrix m_Matrix = Translation(0, 0, 0);
    int32_t m_i32Parent = -1;
    uint32_t m_ui32Flags = 0;
    uint8_t m_ui8Bone = 255;
    int32_t m_i32Next = -1;
    int32_t m_i32FirstChild = -1;
    int32_t m_i32FirstRenderable = -1;
    float m_fMaxDistanceSq = 0.0f;
};
// The CNode record (CSGBranch's with the last two fields left off).
inline std::vector<uint8_t> NodeRecord(const NodeFields& a_Fields, bool a_bNode = true) {
    testdata::ByteWriter out;
    WriteMatrix(out, a_Fields.m_Matrix);
    out.Ref(a_Fields.m_i32Parent).U32(a_Fields.m_ui32Flags).U8(a_Fields.m_ui8Bone).Ref(a_Fields.m_i32Next);
    out.Ref(a_Fields.m_i32FirstChild);
    if (a_bNode) out.Ref(a_Fields.m_i32FirstRenderable).F32(a_Fields.m_fMaxDistanceSq);
    return out.bytes;
}

struct GeometryFields {
    int32_t m_i32BatchLeader = -1;
    int32_t m_i32LightSet = -1;
    uint32_t m_ui32Flags = 0;
    int32_t m_i32Next = -1;
    int32_t m_i32Material = -1;
    int32_t m_i32Attached = -1;
    uint8_t m_aui8Colour[4] = {255, 255, 255, 255};
    uint8_t m_ui8Source = 1;                // 1: the atomic chunk follows
    std::vector<uint8_t> m_AtomicChunk;    // with source 1
    int32_t m_i32AtomicSource = -1;        // with another source
    uint8_t m_ui8Fog = 1;
};
inline std::vector<uint8_t> GeometryRecord(const GeometryFields& a_Fields) {
    testdata::ByteWriter out;
    out.Ref(a_Fields.m_i32BatchLeader).Ref(a_Fields.m_i32LightSet).U32(a_Fields.m_ui32Flags);
    out.Ref(a_Fields.m_i32Next).Ref(a_Fields.m_i32Material).Ref(a_Fields.m_i32Attached);
    for (uint8_t b : a_Fields.m_aui8Colour) out.U8(b);
    if (!(a_Fields.m_ui32Flags & CRendable::kNoAtomic)) {
        out.U8(a_Fields.m_ui8Source);
        if (a_Fields.m_ui8Source == 1)
            out.Raw(a_Fields.m_AtomicChunk);
        else
            out.Ref(a_Fields.m_i32AtomicSource);
    }
    out.U8(a_Fields.m_ui8Fog);
    return out.bytes;
}

}  // namespace scenetest

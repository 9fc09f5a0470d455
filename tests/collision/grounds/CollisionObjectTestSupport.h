#pragma once
// What the ground and wall tests share: the record an object saves for a given kind, and
// ray cases checked against a fresh hit.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "collision/grounds/CCollisionHit.h"
#include "collision/grounds/CCollisionObject.h"
#include "collision/grounds/CKRaySegment.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"

namespace collisiontest {

// Saved to a memory stream without a reference writer.
inline std::vector<uint8_t> SavedAs(CKObject* a_pObject, int a_iKind, bool* a_pbWriteError = nullptr) {
    CKMemoryBuffer buffer;
    EXPECT_TRUE(buffer.Create(16, 32));
    CKMemoryStream writer;
    writer.SetAccess(CKStream::ACCESS_WRITE);
    EXPECT_TRUE(writer.Open(&buffer, 0, 0));
    EXPECT_EQ(a_pObject->Save(&writer, a_iKind), 1);
    if (a_pbWriteError) *a_pbWriteError = writer.HasWriteError();
    writer.Close();
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

struct RayCase {
    const char* name;
    CVector3 origin;
    CVector3 delta;
    uint8_t cull;
    int32_t index;  // -1: no hit
    float t;
};

inline std::string RayCaseName(const testing::TestParamInfo<RayCase>& a_Info) { return a_Info.param.name; }

// The object's answer, and the hit it leaves, for one ray against a fresh hit.
inline void ExpectRay(CCollisionObject* a_pObject, const RayCase& c) {
    CKRaySegment ray{c.origin, c.delta};
    CCollisionHit hit;
    hit.Reset();
    EXPECT_EQ(a_pObject->RayCast(&ray, &hit, c.cull), c.index >= 0) << c.name;
    EXPECT_EQ(hit.m_i32Index, c.index) << c.name;
    EXPECT_EQ(hit.m_pObject, c.index >= 0 ? a_pObject : nullptr) << c.name;
    EXPECT_NEAR(hit.m_fDistance, c.index >= 0 ? c.t : FLT_MAX, 1e-6f) << c.name;
}

}  // namespace collisiontest

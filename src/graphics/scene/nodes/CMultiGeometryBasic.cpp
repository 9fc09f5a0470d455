/*
 * Saves, loads and tests a shape whose kind decides how one 24-byte area is read. Save and Load
 * both take the data length from ShapeDataBytes, so the two stay in step, and the getters read the
 * same floats as corners or as centre and radius. Load builds the shape in a local copy and
 * commits it at the end.
 */
#include "graphics/scene/nodes/CMultiGeometryBasic.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/saving/CKSavingManager.h"

K_REGISTER_CLASS(CMultiGeometryBasic);

namespace {

constexpr const char* kShapeRecord = "shape";

// Bytes of shape data the kind's record carries (the kind-2 type byte not counted).
uint32_t ShapeDataBytes(uint8_t a_ui8Kind) {
    // With the kind byte, and the type byte of a segment shape, a record takes 25 bytes for a box,
    // 21 for a sphere, 22 for a segment shape and 1 for no shape.
    switch (a_ui8Kind) {
        case CMultiGeometryBasic::kBox: return CMultiGeometryBasic::kShapeBytes;
        case CMultiGeometryBasic::kSphere: return CMultiGeometryBasic::kSphereBytes;
        case CMultiGeometryBasic::kSegmentShape: return CMultiGeometryBasic::kSegmentShapeBytes;
        default: return 0;
    }
}

}  // namespace

CMultiGeometryBasic::CMultiGeometryBasic() : m_afShape{}, m_ui8ShapeKind(kNoShape) {}

int CMultiGeometryBasic::Notify(int a_iCode) { return RegisterForSavingOn(this, a_iCode); }

uint8_t CMultiGeometryBasic::GetSegmentType() const {
    // The segment data fills bytes 0 to 19, so the type is byte 20, the first of m_afShape[5].
    return reinterpret_cast<const uint8_t*>(m_afShape)[kSegmentShapeBytes];
}

int CMultiGeometryBasic::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteU8(m_ui8ShapeKind);
    const uint8_t ui8Kind = GetShapeKind();
    a_pStream->Write(m_afShape, static_cast<int32_t>(ShapeDataBytes(ui8Kind)));
    if (ui8Kind == kSegmentShape) a_pStream->WriteU8(GetSegmentType());
    return 1;
}

int CMultiGeometryBasic::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint8_t ui8Kind = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    // Any bit above the low two refuses the record: 3 passes, 4 does not.
    if (ui8Kind & ~kKindMask) return RefuseRecord(a_pStream, kShapeRecord, "shape kind %u is outside 0 to 3", ui8Kind);
    // Zeroed because shorter kinds do not fill it: a sphere leaves the last word at 0.
    float afShape[kShapeBytes / 4] = {};
    if (!a_pStream->ReadExact(afShape, static_cast<int32_t>(ShapeDataBytes(ui8Kind)))) return kSceneLoadFailed;
    if (ui8Kind == kSegmentShape) {
        const uint8_t ui8Type = a_pStream->ReadU8();
        if (a_pStream->HasReadError()) return kSceneLoadFailed;
        if (ui8Type > kMaxSegmentType)
            return RefuseRecord(a_pStream, kShapeRecord, "segment shape type %u is outside 0 to %u", ui8Type, kMaxSegmentType);
        reinterpret_cast<uint8_t*>(afShape)[kSegmentShapeBytes] = ui8Type;
    }
    std::memcpy(m_afShape, afShape, sizeof(m_afShape));
    m_ui8ShapeKind = ui8Kind;
    return 1;
}

bool CMultiGeometryBasic::ContainsPoint(const CVector3& a_Point) const {
    switch (GetShapeKind()) {
        case kBox: {
            const CVector3& max = GetBoxMax();
            const CVector3& min = GetBoxMin();
            return a_Point.x >= min.x && a_Point.x <= max.x && a_Point.y >= min.y && a_Point.y <= max.y &&
                   a_Point.z >= min.z && a_Point.z <= max.z;
        }
        // The radius and its square are stored separately, so a change to one must be made to the
        // other.
        case kSphere: return a_Point.IsWithinDistanceSq(&GetSphereCentre(), GetSphereRadius(), GetSphereRadiusSq());
        default: return false;
    }
}

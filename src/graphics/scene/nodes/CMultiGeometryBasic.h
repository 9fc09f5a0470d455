#pragma once
// A simple shape placed in the world: a box, a sphere, a 20-byte shape that only the
// detectors read, or none. Zone nodes test the camera against it; display boxes are one.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"

class CMultiGeometryBasic : public CKObject {
    K_DECLARE_CLASS(CMultiGeometryBasic, CKObject)
public:
    enum EShapeKind : uint8_t { kBox = 0, kSphere = 1, kSegmentShape = 2, kNoShape = 3 };
    static constexpr uint8_t kKindMask = 0x3;
    // The type byte of a kind-2 shape, kept in the last word of the shape area.
    static constexpr uint8_t kMaxSegmentType = 5;
    static constexpr uint32_t kShapeBytes = 24;
    static constexpr uint32_t kSegmentShapeBytes = 20;
    static constexpr uint32_t kSphereBytes = 20;

    CMultiGeometryBasic();

    int Notify(int a_iCode) override;
    // Kind 0: the kind byte, then the shape data of that kind.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: as Save writes. A kind byte outside 0 to 3 or a kind-2 type above 5 refuses
    // the record and leaves the shape as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    EShapeKind GetShapeKind() const { return static_cast<EShapeKind>(m_ui8ShapeKind & kKindMask); }
    // Box: maximum then minimum corner. Sphere: centre, radius and squared radius.
    const CVector3& GetBoxMax() const { return *reinterpret_cast<const CVector3*>(&m_afShape[0]); }
    const CVector3& GetBoxMin() const { return *reinterpret_cast<const CVector3*>(&m_afShape[3]); }
    const CVector3& GetSphereCentre() const { return *reinterpret_cast<const CVector3*>(&m_afShape[0]); }
    float GetSphereRadius() const { return m_afShape[3]; }
    float GetSphereRadiusSq() const { return m_afShape[4]; }
    uint8_t GetSegmentType() const;
    const float* GetShapeData() const { return m_afShape; }

    // A box holds the point with every coordinate between its corners (both included), a
    // sphere when it lies within the stored radius; the other kinds never hold one.
    bool ContainsPoint(const CVector3& a_Point) const;

    float m_afShape[kShapeBytes / 4];
    uint8_t m_ui8ShapeKind;
};

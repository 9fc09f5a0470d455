#pragma once
// The simple shapes the collision service tests against each other every frame. A volume
// is a scene leaf: its centre and orientation are its frame's world matrix, and it names
// the object that receives its contact reports.
#include <cstdint>

#include "collision/CollisionClassIds.h"
#include "core/math/CVector3.h"
#include "graphics/scene/CSGLeaf.h"

struct CAxisAlignedBox;

class CKBoundingVolume : public CSGLeaf {
    K_DECLARE_ABSTRACT_CLASS(CKBoundingVolume, CSGLeaf)
public:
    // Flag bits.
    static constexpr uint8_t kFlagInWorld = 0x01;      // tested by the contact pass
    static constexpr uint8_t kFlagInUse = 0x02;        // a pooled projectile sphere handed out
    static constexpr uint8_t kFlagWanted = 0x04;       // activation requested
    static constexpr uint8_t kFlagPoolSphere = 0x08;   // handed out from the service's pool
    static constexpr uint8_t kFlagTrackMotion = 0x10;  // dynamic spheres keep their centres
    static constexpr uint8_t kFlagSwept = 0x20;        // tested as the swept shape
    static constexpr uint8_t kFlagOwnReports = 0x80;   // reports collected on the volume

    // Index into the pair-test table.
    enum EShapeType : int32_t {
        SHAPE_SPHERE = 0,
        SHAPE_OBB = 1,
        SHAPE_SWEPT_SPHERE = 2,
        SHAPE_AABB = 3,
        SHAPE_SWEPT_AABB = 4,
        SHAPE_CYLINDER = 5,
    };

    CKBoundingVolume();
    int Notify(int a_iCode) override;
    // The leaf's record, then flags, kind, hit flags, bounding radius and owner.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;

    virtual int32_t GetShapeType() const = 0;
    virtual bool IsProjectile() const { return false; }

    // The translation of the frame's world matrix.
    const CVector3* GetCentre() const;
    // The world box around the volume as it stands (swept shapes: start and end).
    void GetWorldBox(CAxisAlignedBox* a_pBox) const;

    uint8_t m_ui8Flags;
    uint8_t m_ui8Kind;
    uint16_t m_ui16HitFlags;
    void* m_pLink;
    float m_fBoundingRadius;
    CKObject* m_pOwner;
    void* m_pReportList;

protected:
    static void WriteVector(CKStream* a_pStream, const CVector3* a_pVector);
    // The world position the frame has now, computed from the parent when the transform
    // pass has not reached the freshly loaded frame yet.
    CVector3 CurrentWorldPosition() const;
};

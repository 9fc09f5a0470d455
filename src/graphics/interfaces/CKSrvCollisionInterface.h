#pragma once
// The records of a ground query and what the layers below collision ask of the collision
// service: the ground under a point. The free function answers "no ground" (state 3)
// when there is no collision service.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/objects/CKService.h"

struct CMatrix;
class CKObject;

// Three indices into a collision object's vertices.
struct CCollisionTriangle {
    uint16_t m_aui16Vertex[3];
};

// A collision object that a ground query can answer with.
class CKGroundObject {
public:
    // Flag byte bit 6: the ground receives no shadow.
    static constexpr uint8_t kFlagNoShadow = 0x40;

    virtual ~CKGroundObject() = default;
    virtual uint8_t GetGroundFlags() const = 0;
    // The ground's matrix when it moves (contact points and normals are local to it),
    // null for a fixed ground.
    virtual const CMatrix* GetMovingMatrix() const = 0;
    // The triangle record at the index, null past the ground's triangles.
    virtual const CCollisionTriangle* GetTriangleRecord(int32_t a_i32Index) const = 0;
    // A ground that moves with a scene node (CDynamicGround): its collision flags, the
    // inverse of its matrix, and the scene node that things riding on it are put under.
    virtual bool IsDynamicGround() const { return false; }
    virtual uint32_t GetGroundCollisionFlags() const { return 0; }
    virtual const CMatrix* GetInverseMovingMatrix() const { return nullptr; }
    virtual CKObject* GetRideNode() const { return nullptr; }
    // The sixteen surface bits the level data gives the ground (what may land on it).
    virtual uint16_t GetSurfaceFlags() const { return 0; }
};

// Which grounds a query takes, and how far above the point a surface may lie and still
// count. Ray and wall queries take the two masks alone (include, then exclude).
struct CKCollisionFilter {
    float m_fSnapTolerance;   // state 1 up to this much above the point
    float m_fClimbTolerance;  // state 2 up to this much above; also how far above the point a cell or ground may start
    uint32_t m_ui32IncludeMask;  // an object needs a collision flag in common with this
    uint32_t m_ui32ExcludeMask;  // and none with this
};

// One ground query's result per point. The caller keeps it between frames: it is also
// the cache of the next query.
struct CKGroundContact {
    enum EState : int32_t {
        STATE_ON_OR_ABOVE = 0,  // the surface is at or below the point
        STATE_SNAP = 1,         // above it within the snap tolerance
        STATE_CLIMB = 2,        // above it within the climb tolerance
        STATE_NO_GROUND = 3,
    };

    CKGroundObject* m_pGround = nullptr;
    int32_t m_i32Triangle = -1;
    CVector3 m_Normal{0.0f, 1.0f, 0.0f};  // local to a moving ground
    int32_t m_i32State = STATE_NO_GROUND;
    CVector3 m_Point{0.0f, 0.0f, 0.0f};  // the surface under the point, 0.001 above it; local to a moving ground
    float m_fDistance = 0.0f;            // vertical, between the point and the surface
    uint8_t m_ui8Sector = 0;             // the sector the ground was found in: the cache key

    // Forgets the ground: null, no triangle, no ground, sector 0.
    void Reset();
    bool HasGround() const { return m_i32State != STATE_NO_GROUND; }
    // World space: through the ground's matrix for a moving ground, copied otherwise.
    void GetWorldPoint(CVector3* a_pOut) const;
    void GetWorldNormal(CVector3* a_pOut) const;
    // The cached triangle's record, or null when there is none.
    const CCollisionTriangle* GetCachedTriangle() const;
};

// One contact the last contact pass reported on a volume: the volume on the other side,
// its flag byte (bit 3: a sphere of the service's pool) and the object that owns it.
struct CKVolumeContact {
    static constexpr uint8_t kOtherIsPoolSphere = 0x08;
    CKObject* m_pOther;
    uint8_t m_ui8OtherFlags;
    CKObject* m_pOtherOwner;
};

class CKSrvCollisionInterface : public CKService {
public:
    // Fills one contact per point (points 12 bytes apart).
    virtual void FindGround(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContacts,
                            const CVector3* a_pPoints, int32_t a_i32Count) = 0;
    // The first wall face the segment from a_pFrom to a_pTo meets (no mask test, gathering
    // the walls on the way): its horizontal unit normal. False when it meets none.
    virtual bool RayCastWalls(const CVector3* a_pFrom, const CVector3* a_pTo, CVector3* a_pNormal) {
        (void)a_pFrom, (void)a_pTo, (void)a_pNormal;
        return false;
    }
    // A bounding volume of the level (a CKObject of the collision classes) in and out of
    // the contact pass.
    virtual void ActivateVolume(CKObject* a_pVolume) { (void)a_pVolume; }
    virtual void DeactivateVolume(CKObject* a_pVolume) { (void)a_pVolume; }
    // Moves the volume's frame to the world position and sets its bounding radius.
    virtual void PlaceVolume(CKObject* a_pVolume, const CVector3* a_pCentre, float a_fRadius) {
        (void)a_pVolume, (void)a_pCentre, (void)a_fRadius;
    }
    // Whether the point lies in the volume: an axis-aligned box with its bounds included,
    // or a sphere (within its radius); other shapes hold no point.
    virtual bool VolumeContains(CKObject* a_pVolume, const CVector3* a_pPoint) {
        (void)a_pVolume, (void)a_pPoint;
        return false;
    }
    // In and out of the contact pass without touching the activation request.
    virtual void ResumeVolume(CKObject* a_pVolume) { (void)a_pVolume; }
    virtual void SuspendVolume(CKObject* a_pVolume) { (void)a_pVolume; }
    // Up to a_ui32Max contacts reported on the volume this frame; answers how many.
    virtual uint32_t GetVolumeContacts(CKObject* a_pVolume, CKVolumeContact* a_pOut, uint32_t a_ui32Max) {
        (void)a_pVolume, (void)a_pOut, (void)a_ui32Max;
        return 0;
    }
    // A standing cylinder moved from a_pFrom to a_pTo against the walls, gathering them on
    // the way, no masks: 0 free, 2 stopped and slid, 3 pushed out of a wall; the body ends
    // at a_pTo + *a_pCorrection. Without walls it moves freely.
    virtual int MoveCylinder(const CVector3* a_pFrom, const CVector3* a_pTo, float a_fRadius, float a_fHeight,
                             CVector3* a_pCorrection) {
        (void)a_pFrom, (void)a_pTo, (void)a_fRadius, (void)a_fHeight;
        *a_pCorrection = CVector3{0.0f, 0.0f, 0.0f};
        return 0;
    }
    // A flagged path of the level (a CKObject of the collision classes): its length, and
    // a move to a distance that signals the flags passed (a_bSignal) or jumps silently.
    // The position and tangent there are written; false for an object that is no path.
    virtual float GetPathLength(CKObject* a_pPath) {
        (void)a_pPath;
        return 0.0f;
    }
    virtual bool MovePathTo(CKObject* a_pPath, float a_fDistance, bool a_bSignal, CVector3* a_pPosition,
                            CVector3* a_pTangent) {
        (void)a_pPath, (void)a_fDistance, (void)a_bSignal, (void)a_pPosition, (void)a_pTangent;
        return false;
    }
    // A volume put under a scene node (removed from its parent, added as a child), or back
    // under the common sector scene when the node is null.
    virtual void AttachVolume(CKObject* a_pVolume, CKObject* a_pNode) { (void)a_pVolume, (void)a_pNode; }
};

// The collision service of the directory of managers, or null.
CKSrvCollisionInterface* GetSrvCollisionInterface();

namespace srv_collision {
// Without a collision service every contact is reset to "no ground".
void FindGround(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContacts, const CVector3* a_pPoints,
                int32_t a_i32Count);
// The service's answers, or none (false, nothing done) without a collision service.
bool RayCastWalls(const CVector3* a_pFrom, const CVector3* a_pTo, CVector3* a_pNormal);
void ActivateVolume(CKObject* a_pVolume);
void DeactivateVolume(CKObject* a_pVolume);
void PlaceVolume(CKObject* a_pVolume, const CVector3* a_pCentre, float a_fRadius);
bool VolumeContains(CKObject* a_pVolume, const CVector3* a_pPoint);
void ResumeVolume(CKObject* a_pVolume);
void SuspendVolume(CKObject* a_pVolume);
uint32_t GetVolumeContacts(CKObject* a_pVolume, CKVolumeContact* a_pOut, uint32_t a_ui32Max);
// Free movement (result 0, no correction) without a collision service.
int MoveCylinder(const CVector3* a_pFrom, const CVector3* a_pTo, float a_fRadius, float a_fHeight,
                 CVector3* a_pCorrection);
float GetPathLength(CKObject* a_pPath);
bool MovePathTo(CKObject* a_pPath, float a_fDistance, bool a_bSignal, CVector3* a_pPosition, CVector3* a_pTangent);
void AttachVolume(CKObject* a_pVolume, CKObject* a_pNode);
}  // namespace srv_collision

#pragma once
// The world-wide collision service: the queries other code calls (the ground under
// points, ray casts against the collision objects, wall casts and moving a vertical
// cylinder with sliding), the pool of 50 projectile spheres, and switching bounding
// volumes in and out of the contact pass. It searches only the active sectors, through
// their collision cells; each query visits an object at most once through the query stamp.
#include <cstdint>

#include "collision/CollisionClassIds.h"
#include "collision/CollisionQueryRecords.h"
#include "core/interfaces/CKSrvCollisionInterface.h"

struct CAxisAlignedBox;
struct CCollisionHit;
struct CKRaySegment;
class CKBoundingVolume;
class CKDynBSphereProjectile;
class CKMeshKluster;
class CKSector;

// A sphere of the pool and the reports it collected.
struct CKCollisionSphereSlot {
    void* m_pReports;
    CKDynBSphereProjectile* m_pVolume;
};

class CKSrvCollision : public CKSrvCollisionInterface {
    K_DECLARE_CLASS(CKSrvCollision, CKService)
public:
    static constexpr int32_t kOrder = 210;
    static constexpr uint32_t kSphereCount = 50;
    // Service flags: volumes came into the contact pass, or left it.
    static constexpr uint32_t kVolumesAdded = 0x1;
    static constexpr uint32_t kVolumesRemoved = 0x2;
    // The list mask of RayCast: the cells' enabled grounds, second and third object lists.
    static constexpr uint32_t kListGrounds = 0x1;
    static constexpr uint32_t kListSecond = 0x2;
    static constexpr uint32_t kListThird = 0x4;
    // Query stamps run from 1 to this, then start again at 1 with every stamp cleared.
    static constexpr uint16_t kLastQueryStamp = 0xFFFE;
    // Gathers cut segments longer than this into pieces of kGatherPiece.
    static constexpr float kGatherSplit = 25.0f;
    static constexpr float kGatherPiece = 20.0f;
    static constexpr uint8_t kGatherMaxDepth = 4;
    // Bodies stop this far before a wall.
    static constexpr float kWallGap = 0.002f;

    CKSrvCollision();
    ~CKSrvCollision() override;

    void Release() override;
    // Code 0 registers the service with the saving manager and passes the code to the spheres.
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return false; }
    // Category 11, index 6, instance 50: the 50 projectile spheres.
    bool FindObject(uint32_t a_ui32Category, uint32_t a_ui32Index, uint32_t a_ui32Instance,
                    CKObject** a_ppOut) override;
    // While the timer runs: spheres their users freed give their slots back.
    void Update(CKTimer* a_pFrame) override;
    int Init() override;
    int Shutdown() override;
    void AfterLevelLoad() override;

    // ---- ground finding and ray casts ------------------------------------------------
    // For each point in turn: a contact cached in a sector no longer active is reset, then
    // the first enabled ground (cells in list order, grounds highest bottom first) that
    // answers fills it; none leaves state 3.
    void FindGround(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContacts, const CVector3* a_pPoints,
                    int32_t a_i32Count) override;
    // Non-zero when some object reported a hit; the hit holds the nearest. Masks: include
    // then exclude, or null for no mask test.
    uint8_t RayCast(const CKRaySegment* a_pSegment, CCollisionHit* a_pHit, uint32_t a_ui32ListMask, uint8_t a_ui8Cull,
                    const uint32_t* a_pMasks);
    // Clears the query stamp of every collision object in the active sectors.
    void ResetQueryStamps();
    // Raises the query stamp for a new query (starting again at 1 past kLastQueryStamp).
    uint16_t NextQueryStamp();

    // ---- wall casts and moving a cylinder ---------------------------------------------
    // The box, when given, is the query box (maximum corner first); depth is 0 from callers.
    int GatherWallsOnSegment(const CKRaySegment* a_pSegment, float a_fHeight, uint8_t a_ui8Cull,
                             const uint32_t* a_pMasks, const CAxisAlignedBox* a_pBox, uint8_t a_ui8Depth);
    void GatherWallsOnSweep(const CKRaySegment* a_pSegment, float a_fRadius, float a_fHeight, uint8_t a_ui8Cull,
                            const uint32_t* a_pMasks, const CAxisAlignedBox* a_pBox, uint8_t a_ui8Depth);
    // Where a segment carrying a body of this height first meets a wall face.
    bool RayCastWalls(const CKRaySegment* a_pSegment, float a_fHeight, CKWallHit* a_pHit, uint8_t a_ui8Cull,
                      const uint32_t* a_pMasks, uint8_t a_ui8Gather);
    // The same for a vertical cylinder: faces, then the edge ends.
    bool CylinderCastWalls(const CKRaySegment* a_pSegment, float a_fRadius, float a_fHeight, CKWallHit* a_pHit,
                           uint8_t a_ui8Cull, const uint32_t* a_pMasks, uint8_t a_ui8Gather);
    // The slide of MoveCylinder for a point body, faces only: 0 or 2.
    int SphereCastWalls(const CKRaySegment* a_pSegment, float a_fExtent, CKMoveResult* a_pResult,
                        CKMoveResult* a_pFirst, const uint32_t* a_pMasks, uint8_t a_ui8Gather);
    // Moves a cylinder standing on its base from the segment's origin by its delta: 0 free,
    // 2 stopped and slid, 3 pushed out of a wall. The body ends at origin + delta + the
    // result's correction.
    int MoveCylinder(const CKRaySegment* a_pSegment, float a_fRadius, float a_fHeight, CKMoveResult* a_pResult,
                     CKMoveResult* a_pFirst, const uint32_t* a_pMasks, uint8_t a_ui8Gather);
    // True when the cylinder at the position overlaps a gathered wall; the result then
    // holds the push out of it.
    bool PushOutCylinder(const CVector3* a_pPosition, float a_fRadius, float a_fHeight, CKMoveResult* a_pResult);

    // ---- volumes and projectile spheres ------------------------------------------------
    void ActivateVolume(CKBoundingVolume* a_pVolume);
    void DeactivateVolume(CKBoundingVolume* a_pVolume);
    // The same for callers below collision; objects that are not volumes are ignored.
    void ActivateVolume(CKObject* a_pVolume) override;
    void DeactivateVolume(CKObject* a_pVolume) override;
    void PlaceVolume(CKObject* a_pVolume, const CVector3* a_pCentre, float a_fRadius) override;
    bool VolumeContains(CKObject* a_pVolume, const CVector3* a_pPoint) override;
    // Segment cast of a point body, no mask test, gathering.
    bool RayCastWalls(const CVector3* a_pFrom, const CVector3* a_pTo, CVector3* a_pNormal) override;
    void ResumeVolume(CKBoundingVolume* a_pVolume);
    void SuspendVolume(CKBoundingVolume* a_pVolume);
    // The next free sphere of the pool, or null when all 50 are in use.
    CKDynBSphereProjectile* AllocProjectileSphere();
    // Only marks the sphere free; the next Update gives its slot back.
    static void FreeProjectileSphere(CKDynBSphereProjectile* a_pSphere);

    CKWallEdge* GetWallEdges() const { return m_pWallEdges; }
    uint32_t GetWallEdgeCount() const { return m_ui32WallEdgeCount; }

    uint32_t m_ui32ServiceFlags;
    uint16_t m_ui16QueryStamp;
    CKWallEdge* m_pWallEdges;      // the game loop's scratch buffer
    uint32_t m_ui32WallEdgeCount;  // up to kMaxWallEdges: wider than a byte
    CKDynBSphereProjectile* m_apSpheres[kSphereCount];
    CKCollisionSphereSlot m_aSphereSlots[kSphereCount];
    uint8_t m_ui8UsedSphereSlots;

private:
    CKWallEdge* m_pOwnEdges;  // the candidates' buffer when there is no scratch buffer

    // The pool's spheres come from the class registry as one array, one per slot.
    void CreateSpheres();
    void DestroySpheres();
    void CompactSphereSlots();
    // Stamps and ray-tests the cell's objects of the lists the mask names; true when one
    // of them improved the hit.
    bool RayCastCell(CKMeshKluster* a_pCell, uint16_t a_ui16Stamp, const CKRaySegment* a_pSegment,
                     CCollisionHit* a_pHit, uint32_t a_ui32ListMask, uint8_t a_ui8Cull, const uint32_t* a_pMasks);

    // Whether the object's collision flags pass the masks (null: always).
    static bool PassesMasks(uint16_t a_ui16Flags, const uint32_t* a_pMasks);
    // Cuts a long segment into pieces, each gathered with a box of its own.
    void GatherPieces(const CKRaySegment* a_pSegment, float a_fRadius, float a_fHeight, uint8_t a_ui8Cull,
                      const uint32_t* a_pMasks, const CAxisAlignedBox* a_pBox, uint8_t a_ui8Depth, bool a_bSweep);
    void GatherWalls(const CKRaySegment* a_pSegment, float a_fRadius, float a_fHeight, uint8_t a_ui8Cull,
                     const uint32_t* a_pMasks, const CAxisAlignedBox* a_pBox, bool a_bSweep);
};

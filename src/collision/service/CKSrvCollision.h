#pragma once
// The world-wide collision service: the queries other code calls (the ground under
// points, ray casts against the collision objects, wall casts and moving a vertical
// cylinder with sliding), the pool of 50 projectile spheres, and switching bounding
// volumes in and out of the contact pass. It searches only the active sectors, through
// their collision cells; each query visits an object at most once through the query stamp.
// Once per frame its contact pass tests the pairs of volumes the level declares, and the
// projectile spheres against the level's volume groups, and reports the contacts.
#include <cstdint>

#include "collision/service/CCollisionGroupQuery.h"
#include "collision/service/CCollisionPairQuery.h"
#include "collision/CollisionClassIds.h"
#include "collision/volumes/CollisionPairTests.h"
#include "collision/service/CollisionPassRecords.h"
#include "collision/grounds/CollisionQueryRecords.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"

struct CAxisAlignedBox;
struct CCollisionHit;
struct CKRaySegment;
class CKBoundingVolume;
class CKDynBSphereProjectile;
class CKMeshKluster;
class CKSector;

class CKSrvCollision : public CKSrvCollisionInterface {
    K_DECLARE_CLASS(CKSrvCollision, CKService)
public:
    static constexpr int32_t kOrder = 210;
    // The directory's collision service when it is this one, or null.
    static CKSrvCollision* Get();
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
    // The contact pass: pair contacts take records 0-99, group contacts 100-199; two
    // reports per contact; at most two touched volumes per contact.
    static constexpr uint32_t kContactRecords = 200;
    static constexpr uint32_t kPairContacts = 100;
    static constexpr uint32_t kReportCount = 200;
    static constexpr uint32_t kMaxTouched = 400;
    static constexpr uint16_t kNoIndex = 0xFFFF;
    // Messages that deliver report lists: pair reports to listeners, group reports to
    // the owners of groups and spheres.
    static constexpr uint16_t kMessagePairReports = 0x300;
    static constexpr uint16_t kMessageGroupReports = 0x301;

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
    // While the timer runs: the contact pass.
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
    // The calls of the layers below collision: volumes, their reports, the cylinder move
    // gathering walls without masks, and the flagged paths.
    void ResumeVolume(CKObject* a_pVolume) override;
    void SuspendVolume(CKObject* a_pVolume) override;
    uint32_t GetVolumeContacts(CKObject* a_pVolume, CKVolumeContact* a_pOut, uint32_t a_ui32Max) override;
    int MoveCylinder(const CVector3* a_pFrom, const CVector3* a_pTo, float a_fRadius, float a_fHeight,
                     CVector3* a_pCorrection) override;
    float GetPathLength(CKObject* a_pPath) override;
    bool MovePathTo(CKObject* a_pPath, float a_fDistance, bool a_bSignal, CVector3* a_pPosition,
                    CVector3* a_pTangent) override;
    void AttachVolume(CKObject* a_pVolume, CKObject* a_pNode) override;
    // The next free sphere of the pool, or null when all 50 are in use.
    CKDynBSphereProjectile* AllocProjectileSphere();
    // Only marks the sphere free; the next Update gives its slot back.
    static void FreeProjectileSphere(CKDynBSphereProjectile* a_pSphere);

    // ---- the contact pass ----------------------------------------------------------------
    // Tests the active pairs in list order and links the reports of the touching ones.
    void RunPairTests();
    // Tests the wanted spheres against the groups and links their reports.
    void RunGroupTests();
    // Brings the pass's lists up to date with the volumes that came in and went out.
    void RemovePairs();
    void AddPairs();
    // Links a report into the volume's own list (a volume that collects its own) and
    // counts the volume as touched; false when the volume does not collect.
    bool AddVolumeReport(CKBoundingVolume* a_pVolume, CCollisionQuery* a_pReport);
    // Empties the lists of the volumes touched last frame.
    void ClearVolumeReports();
    const CKCollisionContact* GetContacts() const { return m_aContacts; }
    CollisionPairTest GetPairTest(int32_t a_i32First, int32_t a_i32Second) const {
        return m_apfnPairTests[a_i32First * kShapeTypeCount + a_i32Second];
    }
    CKCollisionPair* GetPairs() const { return m_pPairs; }
    uint16_t GetPairCount() const { return m_ui16PairCount; }
    CKCollisionPair* GetActivePairs() const { return m_pActive; }
    CKCollisionPair* GetInactivePairs() const { return m_pInactive; }
    uint16_t GetGroupCount() const { return m_ui16GroupCount; }
    uint16_t GetListenerCount() const { return m_ui16ListenerCount; }
    CKCollisionListener* GetListeners() const { return m_pListeners; }
    CKCollisionGroup* GetGroups() const { return m_pGroups; }
    uint16_t GetTouchedCount() const { return m_ui16TouchedCount; }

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
    CKCollisionGroup* m_pGroups;
    uint16_t m_ui16GroupCount;
    uint8_t m_ui8SlotsWithReports;
    uint16_t m_ui16GroupsWithReports;
    CKCollisionPair* m_pActive;
    CKCollisionPair* m_pInactive;
    CKCollisionListener* m_pPending;  // closed by m_Sentinel
    CKCollisionPair* m_pPairs;
    CKCollisionListener* m_pListeners;
    CKCollisionListener m_Sentinel;
    uint16_t m_ui16PairCount;
    uint16_t m_ui16ListenerCount;
    // The list revision's working space, sized with the pairs at load: the active
    // sequence and the inactive one.
    CKCollisionPair** m_ppActiveOrder;
    CKCollisionPair** m_ppInactiveOrder;
    CKCollisionContact m_aContacts[kContactRecords];
    CCollisionPairQuery m_aPairReports[kReportCount];
    CCollisionGroupQuery m_aGroupReports[kReportCount];
    uint16_t m_ui16TouchedCount;
    CKBoundingVolume* m_apTouched[kMaxTouched];
    CollisionPairTest m_apfnPairTests[kPairTestCount];

    CKWallEdge* m_pOwnEdges;  // the candidates' buffer when there is no scratch buffer

    // The pool's spheres come from the class registry as one array, one per slot.
    void CreateSpheres();
    void DestroySpheres();
    void CompactSphereSlots();
    // The pass's level data: freed, and the report lists emptied.
    void ReleasePass();
    void ClearPassReports();
    void SetPassPointers();
    // Checks the record's indexes and lists; false after refusing the stream.
    bool CheckPairs(CKStream* a_pStream, const uint16_t* a_pui16Links, uint16_t a_ui16Inactive, uint16_t a_ui16Active);
    // Both volumes of the pair are in the contact pass.
    static bool VolumesIn(const CKCollisionPair* a_pPair);
    // Sets the pair's active bit and puts it into the active sequence of a_pui32Count
    // pairs: a child right after its group pair, a top-level pair after the last one of
    // strictly higher priority.
    void ActivatePair(CKCollisionPair* a_pPair, uint32_t* a_pui32Count);
    // Links the sequences back into the two lists.
    void RelinkLists(uint32_t a_ui32Active, uint32_t a_ui32Inactive);
    // Links the report of a group contact into the volume's own list, or into the list
    // given when the volume has an owner; answers whether the list given was empty.
    bool GiveGroupReport(CKBoundingVolume* a_pVolume, CCollisionGroupQuery* a_pReport,
                         CCollisionGroupQuery** a_ppList);
    void DeliverPairReports();
    void DeliverGroupReports();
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

#pragma once
// A collision service that keeps what it was asked and answers as the test sets it: a flat
// ground at one height (none until the test lays it), a wall across x = m_fWallX facing -x,
// the volume contacts and zones the test gives, and straight paths along +z. A suite with
// other ground shapes overrides AnswerPoint. Also a ground object with the answers a test
// sets.
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/math/CMatrix.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"

namespace testdata {

class FakeGround : public CKGroundObject {
public:
    FakeGround() {
        m_Matrix.SetIdentity();
        m_Inverse.SetIdentity();
    }
    uint8_t GetGroundFlags() const override { return m_ui8Flags; }
    const CMatrix* GetMovingMatrix() const override { return m_bMoving ? &m_Matrix : nullptr; }
    const CCollisionTriangle* GetTriangleRecord(int32_t) const override { return nullptr; }
    bool IsDynamicGround() const override { return m_bDynamic; }
    uint32_t GetGroundCollisionFlags() const override { return m_ui32CollisionFlags; }
    const CMatrix* GetInverseMovingMatrix() const override { return m_bDynamic ? &m_Inverse : nullptr; }
    CKObject* GetRideNode() const override { return m_pRideNode; }
    uint16_t GetSurfaceFlags() const override { return m_ui16Surface; }

    uint8_t m_ui8Flags = 0;
    bool m_bMoving = false;   // answers m_Matrix as its moving matrix
    bool m_bDynamic = false;  // a dynamic ground, with m_Inverse as its inverse matrix
    CMatrix m_Matrix;
    CMatrix m_Inverse;
    uint32_t m_ui32CollisionFlags = 0;
    uint16_t m_ui16Surface = 0;
    CKObject* m_pRideNode = nullptr;
};

class RecordingCollision : public CKSrvCollisionInterface {
    K_DECLARE_CLASS_WITH(RecordingCollision, CKSrvCollisionInterface,
                         CKClassIdentity::Concrete(1, 2046, "RecordingCollision"))
public:
    struct GroundQuery {
        CKCollisionFilter filter;  // zero when the caller gave none
        std::vector<CVector3> points;
    };
    struct Placement {
        CKObject* volume;
        CVector3 centre;
        float radius;
    };
    struct Segment {
        CVector3 from, to;
    };
    struct PathMove {
        CKObject* path;
        float distance;
        bool signal;
    };
    struct Box {
        CVector3 min, max;
    };

    int Init() override { return 1; }
    int Shutdown() override { return 1; }

    void FindGround(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContacts, const CVector3* a_pPoints,
                    int32_t a_i32Count) override {
        m_Queries.push_back({a_pFilter ? *a_pFilter : CKCollisionFilter{}, {a_pPoints, a_pPoints + a_i32Count}});
        for (int32_t i = 0; i < a_i32Count; ++i) AnswerPoint(a_pPoints[i], &a_pContacts[i]);
    }
    bool RayCastWalls(const CVector3* a_pFrom, const CVector3* a_pTo, CVector3* a_pNormal) override {
        m_Rays.push_back({*a_pFrom, *a_pTo});
        if (!m_bWallFaces || a_pFrom->x >= m_fWallX || a_pTo->x < m_fWallX) return false;
        *a_pNormal = {-1.0f, 0.0f, 0.0f};
        return true;
    }
    void ActivateVolume(CKObject* a_pVolume) override { m_Activations.push_back({a_pVolume, true}); }
    void DeactivateVolume(CKObject* a_pVolume) override { m_Activations.push_back({a_pVolume, false}); }
    void PlaceVolume(CKObject* a_pVolume, const CVector3* a_pCentre, float a_fRadius) override {
        m_Placements.push_back({a_pVolume, *a_pCentre, a_fRadius});
    }
    bool VolumeContains(CKObject* a_pVolume, const CVector3* a_pPoint) override {
        auto it = m_Zones.find(a_pVolume);
        if (it == m_Zones.end()) return false;
        const Box& box = it->second;
        return a_pPoint->x >= box.min.x && a_pPoint->x <= box.max.x && a_pPoint->y >= box.min.y &&
               a_pPoint->y <= box.max.y && a_pPoint->z >= box.min.z && a_pPoint->z <= box.max.z;
    }
    void ResumeVolume(CKObject* a_pVolume) override { m_PassChanges.push_back({a_pVolume, true}); }
    void SuspendVolume(CKObject* a_pVolume) override { m_PassChanges.push_back({a_pVolume, false}); }
    uint32_t GetVolumeContacts(CKObject*, CKVolumeContact* a_pOut, uint32_t a_ui32Max) override {
        uint32_t n = 0;
        for (const CKVolumeContact& contact : m_Contacts)
            if (n < a_ui32Max) a_pOut[n++] = contact;
        return n;
    }
    // Stops a body that crosses the wall from below it, against the wall.
    int MoveCylinder(const CVector3* a_pFrom, const CVector3* a_pTo, float a_fRadius, float a_fHeight,
                     CVector3* a_pCorrection) override {
        m_Cylinders.push_back({*a_pFrom, *a_pTo});
        (void)a_fHeight;
        *a_pCorrection = {0.0f, 0.0f, 0.0f};
        const float fStop = m_fWallX - a_fRadius;
        if (a_pFrom->x > fStop || a_pTo->x <= fStop) return 0;
        a_pCorrection->x = fStop - a_pTo->x;
        return 2;
    }
    float GetPathLength(CKObject* a_pPath) override {
        auto it = m_PathLengths.find(a_pPath);
        return it == m_PathLengths.end() ? 0.0f : it->second;
    }
    bool MovePathTo(CKObject* a_pPath, float a_fDistance, bool a_bSignal, CVector3* a_pPosition,
                    CVector3* a_pTangent) override {
        m_PathMoves.push_back({a_pPath, a_fDistance, a_bSignal});
        if (!m_PathLengths.count(a_pPath)) return false;
        *a_pPosition = {0.0f, 0.0f, a_fDistance};
        *a_pTangent = {0.0f, 0.0f, 1.0f};
        return true;
    }
    void AttachVolume(CKObject* a_pVolume, CKObject* a_pNode) override { m_Attachments.push_back({a_pVolume, a_pNode}); }

    // The contact for one point: the flat ground, or none.
    virtual void AnswerPoint(const CVector3& a_Point, CKGroundContact* a_pContact) {
        a_pContact->Reset();
        if (m_i32State == CKGroundContact::STATE_NO_GROUND) return;
        a_pContact->m_pGround = m_pGround;
        a_pContact->m_i32Triangle = m_i32Triangle;
        a_pContact->m_i32State = m_i32State;
        a_pContact->m_Normal = m_Normal;
        const CVector3 surface = m_At ? *m_At : CVector3{a_Point.x, m_fHeight, a_Point.z};
        a_pContact->m_Point = {surface.x, surface.y + m_fLift, surface.z};
        a_pContact->m_fDistance = a_Point.y - surface.y;
    }

    // Lays the flat ground (on or above it), or takes it away.
    void SetGround(bool a_bThere) {
        m_i32State = a_bThere ? CKGroundContact::STATE_ON_OR_ABOVE : CKGroundContact::STATE_NO_GROUND;
    }
    // Every point asked about, in order.
    std::vector<CVector3> Points() const {
        std::vector<CVector3> points;
        for (const GroundQuery& query : m_Queries) points.insert(points.end(), query.points.begin(), query.points.end());
        return points;
    }
    // Whether the last of the volume's resumes and suspensions put it in the contact pass.
    bool InContactPass(const CKObject* a_pVolume) const {
        for (auto it = m_PassChanges.rbegin(); it != m_PassChanges.rend(); ++it)
            if (it->first == a_pVolume) return it->second;
        return false;
    }
    // The node the volume was put under last; null also when it never was.
    CKObject* NodeOf(const CKObject* a_pVolume) const {
        for (auto it = m_Attachments.rbegin(); it != m_Attachments.rend(); ++it)
            if (it->first == a_pVolume) return it->second;
        return nullptr;
    }

    // The ground's answers: its state (none until the test lays one), the surface's height
    // (or the one point every contact names), how far above the surface the contact point
    // lies (the service's is 0.001), and the ground, triangle and normal named.
    int32_t m_i32State = CKGroundContact::STATE_NO_GROUND;
    float m_fHeight = 0.0f;
    std::optional<CVector3> m_At;
    float m_fLift = 0.0f;
    FakeGround m_Object;
    CKGroundObject* m_pGround = &m_Object;
    int32_t m_i32Triangle = -1;
    CVector3 m_Normal{0.0f, 1.0f, 0.0f};
    // The wall (far away until set); with m_bWallFaces false rays miss its face.
    float m_fWallX = 1.0e9f;
    bool m_bWallFaces = true;
    std::vector<CKVolumeContact> m_Contacts;   // reported on every volume
    std::map<const CKObject*, Box> m_Zones;     // the points a volume holds
    std::map<const CKObject*, float> m_PathLengths;  // the paths, by length

    std::vector<GroundQuery> m_Queries;
    std::vector<Segment> m_Rays;
    std::vector<Segment> m_Cylinders;
    std::vector<std::pair<CKObject*, bool>> m_Activations;  // true: activated
    std::vector<Placement> m_Placements;
    std::vector<std::pair<CKObject*, bool>> m_PassChanges;  // true: resumed
    std::vector<std::pair<CKObject*, CKObject*>> m_Attachments;
    std::vector<PathMove> m_PathMoves;
};

}  // namespace testdata

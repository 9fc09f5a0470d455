#pragma once
// The volume a detector watches: a box or a sphere that holds a movable, or a gate, a
// rectangle across one axis that a movable crosses between two frames. The gate is the
// kind-2 shape of the base: centre x, y, z, two half sizes, then its orientation byte.
#include <cstdint>

#include "graphics/scene/nodes/CMultiGeometryBasic.h"
#include "scripting/ScriptingClassIds.h"

class CMultiGeometry : public CMultiGeometryBasic {
    K_DECLARE_CLASS(CMultiGeometry, CMultiGeometryBasic)
public:
    // Gate orientations: crossing towards -x, +x, -y, +y, -z, +z; any other never detects.
    enum EGateOrientation : uint8_t {
        kTowardsMinusX = 0,
        kTowardsPlusX = 1,
        kTowardsMinusY = 2,
        kTowardsPlusY = 3,
        kTowardsMinusZ = 4,
        kTowardsPlusZ = 5,
    };

    bool IsGate() const { return GetShapeKind() == kSegmentShape; }
    const CVector3& GetGateCentre() const { return *reinterpret_cast<const CVector3*>(&m_afShape[0]); }
    // Half size 1 spans the first of the two other axes in x, y, z order, half size 2 the second.
    float GetGateHalfSize1() const { return m_afShape[3]; }
    float GetGateHalfSize2() const { return m_afShape[4]; }
    uint8_t GetGateOrientation() const { return GetSegmentType(); }

    // Whether the segment from a_From to a_To crosses the gate in its direction: a_From
    // strictly on the side it leaves, a_To on the plane or past it, and the point where it
    // meets the plane strictly inside the rectangle. Not a gate: false.
    bool Crosses(const CVector3& a_From, const CVector3& a_To) const;
};

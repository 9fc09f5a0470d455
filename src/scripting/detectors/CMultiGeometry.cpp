/*
 * Decides whether a movement between two points passes through a gate in the gate's direction.
 * Crosses works one axis at a time: first the side of the plane, then a cheap rejection against
 * the rectangle's edges, and last the exact meeting point.
 */
#include "scripting/detectors/CMultiGeometry.h"

#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CMultiGeometry);

namespace {

float GateAxis(const CVector3& a_Point, int a_iAxis) {
    return a_iAxis == 0 ? a_Point.x : a_iAxis == 1 ? a_Point.y : a_Point.z;
}

}  // namespace

bool CMultiGeometry::Crosses(const CVector3& a_From, const CVector3& a_To) const {
    if (!IsGate()) return false;
    const uint8_t ui8Orientation = GetGateOrientation();
    if (ui8Orientation > kTowardsPlusZ) return false;
    // The orientation packs axis and direction: 3 gives axis 3 / 2 = 1, which is y, and its low
    // bit 1 means towards plus.
    const int iAxis = ui8Orientation / 2;
    const bool bTowardsPlus = (ui8Orientation & 1) != 0;
    const CVector3& centre = GetGateCentre();
    const float fPlane = GateAxis(centre, iAxis);
    const float fFrom = GateAxis(a_From, iAxis);
    const float fTo = GateAxis(a_To, iAxis);
    // A start on the plane crosses nothing; an end on it has crossed.
    if (bTowardsPlus ? !(fFrom < fPlane && fPlane <= fTo) : !(fFrom > fPlane && fTo <= fPlane)) return false;
    // The two remaining axes in x, y, z order, matching the half sizes: x leaves y and z, y leaves
    // x and z, z leaves x and y.
    const int aiOther[2] = {iAxis == 0 ? 1 : 0, iAxis == 2 ? 1 : 2};
    const float afHalf[2] = {GetGateHalfSize1(), GetGateHalfSize2()};
    // Both ends past the same edge of the rectangle: no need to find the meeting point.
    for (int i = 0; i < 2; ++i) {
        const float fLow = GateAxis(centre, aiOther[i]) - afHalf[i];
        const float fHigh = GateAxis(centre, aiOther[i]) + afHalf[i];
        const float fA = GateAxis(a_From, aiOther[i]), fB = GateAxis(a_To, aiOther[i]);
        if ((fA >= fHigh && fB >= fHigh) || (fA <= fLow && fB <= fLow)) return false;
    }
    // The plane test guarantees that fFrom and fTo differ, so this cannot divide by zero. From 1
    // to 5 with the plane at 2, fT is 0.25.
    const float fT = (fPlane - fFrom) / (fTo - fFrom);
    for (int i = 0; i < 2; ++i) {
        const float fA = GateAxis(a_From, aiOther[i]), fB = GateAxis(a_To, aiOther[i]);
        const float fAt = fA + fT * (fB - fA);
        const float fMiddle = GateAxis(centre, aiOther[i]);
        if (!(fMiddle - afHalf[i] < fAt && fAt < fMiddle + afHalf[i])) return false;
    }
    return true;
}

/*
 * Registers the marker class and, when a marker wakes, puts its node above its beacon and shows
 * it.
 */
#include "sample/runtime/CKHkBeaconMarker.h"

#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "gameplay/beacons/CKSrvBeacon.h"
#include "graphics/scene/CNode.h"

K_REGISTER_CLASS(CKHkBeaconMarker);

void CKHkBeaconMarker::Wake() {
    CKSrvBeacon* pBeacons = CKSrvBeacon::GetService();
    const uint8_t* pRecord = pBeacons ? pBeacons->GetBeaconRecord(m_Beacon) : nullptr;
    // Without a beacon record or a node, the marker stays as it was, neither moved nor shown.
    if (!pRecord || !m_pNode) return;
    CVector3 position;
    CKBeaconSet::GetBeaconPosition(pRecord, &position.x, &position.y, &position.z);
    position.y += kLift;
    m_pNode->GetModellingMatrix()->m_Pos = position;
    m_pNode->MarkChanged();
    ShowNode();
}

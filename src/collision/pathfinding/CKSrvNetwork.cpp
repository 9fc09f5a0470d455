/*
 * Enters the service in the manager directory for as long as it exists and, on destruction,
 * withdraws only its own entry.
 */
#include "collision/pathfinding/CKSrvNetwork.h"

#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"

K_REGISTER_CLASS(CKSrvNetwork);

CKSrvNetwork::CKSrvNetwork() {
    m_i32Order = kOrder;
    CKYellowPages::SetSrvNetwork(this);
}

CKSrvNetwork::~CKSrvNetwork() {
    FreePtrArray(m_Sessions);
    FreePtrArray(m_Players);
    if (CKYellowPages::GetSrvNetwork() == this) CKYellowPages::SetSrvNetwork(nullptr);
}

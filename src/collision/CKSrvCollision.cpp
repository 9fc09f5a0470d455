/*
 * Publishes the collision service in the yellow pages and provides its buffer of wall candidates.
 * The constructor registers the object but leaves that buffer null, so Init must run before the
 * wall edges are used. The buffer is either borrowed or owned, and m_pOwnEdges records the owned
 * one.
 */
#include "collision/CKSrvCollision.h"

#include <cstring>

#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CoreUtilities.h"

K_REGISTER_CLASS(CKSrvCollision);

CKSrvCollision::CKSrvCollision()
    : m_ui32ServiceFlags(0),
      m_ui16QueryStamp(0),
      m_pWallEdges(nullptr),
      m_ui32WallEdgeCount(0),
      m_apSpheres{},
      m_aSphereSlots{},
      m_ui8UsedSphereSlots(0),
      m_pOwnEdges(nullptr) {
    m_i32Order = kOrder;
    CKYellowPages::SetSrvCollision(this);
}

CKSrvCollision::~CKSrvCollision() {
    // m_pWallEdges is not freed itself: it is the borrowed scratch buffer or the same block as
    // m_pOwnEdges.
    MemFree(m_pOwnEdges);
    // Clears the entry only while it names this object, so a service registered later stays
    // reachable.
    if (CKYellowPages::GetSrvCollision() == this) CKYellowPages::SetSrvCollision(nullptr);
}

int CKSrvCollision::Init() {
    m_ui16QueryStamp = 0;
    m_ui32ServiceFlags = 0;
    m_ui32WallEdgeCount = 0;
    // The wall candidates live in the game loop's scratch buffer; without a game loop (a
    // tool, a test) the service keeps a buffer of the same size.
    m_pWallEdges = static_cast<CKWallEdge*>(GetScratchBuffer());
    if (!m_pWallEdges) {
        // A repeated Init reuses the block already owned.
        if (!m_pOwnEdges) m_pOwnEdges = static_cast<CKWallEdge*>(MemAlloc(kScratchBufferSize));
        m_pWallEdges = m_pOwnEdges;
    }
    return 1;
}

int CKSrvCollision::Shutdown() { return 1; }

void CKSrvCollision::Release() {}

int CKSrvCollision::Notify(int) { return 1; }

int CKSrvCollision::Save(CKStream*, int) { return 1; }

int CKSrvCollision::Load(CKStream*, int) { return 1; }

bool CKSrvCollision::FindObject(uint32_t, uint32_t, uint32_t, CKObject**) { return false; }

void CKSrvCollision::Update(CKTimer*) {}

void CKSrvCollision::AfterLevelLoad() {}

void CKSrvCollision::FindGround(const CKCollisionFilter*, CKGroundContact* a_pContacts, const CVector3*,
                                int32_t a_i32Count) {
    for (int32_t i = 0; i < a_i32Count; ++i) a_pContacts[i].Reset();
}

#pragma once
// heroes/interfaces: what the heroes call above them through: the detect service, which
// learns which nodes are the heroes'. Its class derives from this.
#include "core/objects/CKService.h"

class CKObject;
struct CVector3;

class CKSrvDetectInterface : public CKService {
public:
    // The node is watched by (or dropped from) every detector's list of movables.
    virtual void EnableMovable(CKObject* a_pNode) = 0;
    virtual void DisableMovable(CKObject* a_pNode) = 0;
    // The node was put at a_Position without passing through what lies between (a
    // teleport): no detector sees it cross anything on the way.
    virtual void ResetPosition(CKObject* a_pNode, const CVector3& a_Position) {
        (void)a_pNode;
        (void)a_Position;
    }
};

// The detect service of the directory of managers, or null.
CKSrvDetectInterface* GetSrvDetectInterface();

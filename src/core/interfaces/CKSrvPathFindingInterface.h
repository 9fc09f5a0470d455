#pragma once
// What the layers below collision ask of the path-finding service: the navigation node
// under a point and the top of a node's box. Positions travel as a point and a node
// index, so that callers need not see the service's own records. The free functions
// answer "no node" when there is no path-finding service.
#include <cstdint>

#include "core/objects/CKService.h"

struct CVector3;

class CKSrvPathFindingInterface : public CKService {
public:
    // The node that holds the point, the node in *a_pi16Node (-1: none) taken as a hint;
    // writes the node found, -1 when the point lies in none, and answers whether one was.
    virtual bool Locate(const CVector3* a_pPoint, int16_t* a_pi16Node) = 0;
    // The maximum height of the node's box; false for an index outside the nodes.
    virtual bool GetNodeMaxHeight(int16_t a_i16Node, float* a_pfOut) = 0;
};

// The path-finding service of the directory of managers, or null.
CKSrvPathFindingInterface* GetSrvPathFindingInterface();

namespace srv_pathfinding {
// Without a service the node becomes -1 and the answer is false.
bool Locate(const CVector3* a_pPoint, int16_t* a_pi16Node);
// False without a service.
bool GetNodeMaxHeight(int16_t a_i16Node, float* a_pfOut);
}  // namespace srv_pathfinding

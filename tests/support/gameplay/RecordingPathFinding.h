#pragma once
// A path-finding service that keeps what it was asked and answers as the test sets it:
// every point lies in one node (or none), the nodes' tops are the heights given, and
// cells past x = m_fBlockedX are blocked. It makes no followers.
#include <cstdint>
#include <vector>

#include "core/math/CVector3.h"
#include "gameplay/interfaces/CKSrvPathFindingInterface.h"

namespace testdata {

class RecordingPathFinding : public CKSrvPathFindingInterface {
    K_DECLARE_CLASS_WITH(RecordingPathFinding, CKSrvPathFindingInterface,
                         CKClassIdentity::Concrete(1, 2047, "RecordingPathFinding"))
public:
    struct Locating {
        CVector3 point;
        int16_t hint;
    };
    struct CellAsked {
        CVector3 point;
        int16_t node;
        uint32_t moverFlags;
    };

    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    bool Locate(const CVector3* a_pPoint, int16_t* a_pi16Node) override {
        m_Locates.push_back({*a_pPoint, *a_pi16Node});
        *a_pi16Node = m_i16Node;
        return m_i16Node != -1;
    }
    bool GetNodeMaxHeight(int16_t a_i16Node, float* a_pfOut) override {
        if (a_i16Node < 0 || static_cast<size_t>(a_i16Node) >= m_NodeTops.size()) return false;
        *a_pfOut = m_NodeTops[static_cast<size_t>(a_i16Node)];
        return true;
    }
    bool IsCellPassable(const CVector3* a_pPoint, int16_t a_i16Node, uint32_t a_ui32MoverFlags) override {
        m_Cells.push_back({*a_pPoint, a_i16Node, a_ui32MoverFlags});
        return a_pPoint->x < m_fBlockedX;
    }

    int16_t m_i16Node = -1;            // where every point lies; -1 none
    std::vector<float> m_NodeTops;     // by node
    float m_fBlockedX = 1.0e9f;

    std::vector<Locating> m_Locates;
    std::vector<CellAsked> m_Cells;
};

}  // namespace testdata

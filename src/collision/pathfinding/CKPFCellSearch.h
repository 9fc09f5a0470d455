#pragma once
// The leg search: a path across the cells of one area's grid, from cell to side cell,
// each step costing the step cost of the cell stepped into. Cells are indexed column +
// row x column count in the visited map, so a grid of more cells than the map holds
// finds nothing.
#include <cstdint>

#include "collision/pathfinding/CKPFSearchEngine.h"

struct CKPFCellItem {
    uint8_t m_ui8Column = 0;
    uint8_t m_ui8Row = 0;
};

class CKPFCellSearch {
public:
    static constexpr CKPFSearchLimits kLimits{10000, 2500, 500, 0.1f};
    // Expanding a cell takes at most one record per side.
    static constexpr uint32_t kRecordsPerCell = 4;

    // Step costs that mean the cell cannot be entered.
    static bool IsBlockedStep(uint8_t a_ui8Cost) { return a_ui8Cost == 127 || a_ui8Cost == 255; }

    // Takes the records and the visited map from the engine heap; 0 when it is short.
    int Init();
    void Shutdown();

    // Searches the grid of a_ui8Columns x a_ui8Rows cells; a_StepCost(column, row) gives
    // the step cost byte of a cell inside it. Writes the cells (room for 500) into
    // a_pRoute, goal first, and answers as CKPFSearchEngine::Search; a start or goal
    // outside the grid finds nothing.
    template <class TStepCost>
    int32_t Search(uint8_t a_ui8Columns, uint8_t a_ui8Rows, const TStepCost& a_StepCost, CKPFCellItem a_Start,
                   CKPFCellItem a_Goal, CKPFCellItem* a_pRoute) {
        if (uint32_t(a_ui8Columns) * a_ui8Rows > kLimits.m_ui32VisitedSize) a_ui8Columns = a_ui8Rows = 0;
        return m_Engine.Search(Cells<TStepCost>{a_ui8Columns, a_ui8Rows, a_StepCost}, a_Start, a_Goal, a_pRoute);
    }

    const CKPFSearchEngine<CKPFCellItem>& GetEngine() const { return m_Engine; }

private:
    template <class TStepCost>
    struct Cells {
        static constexpr uint32_t kOutside = 0xFFFFFFFFu;
        uint8_t m_ui8Columns;
        uint8_t m_ui8Rows;
        const TStepCost& m_StepCost;

        uint32_t IndexOf(const CKPFCellItem& a_Cell) const {
            if (a_Cell.m_ui8Column >= m_ui8Columns || a_Cell.m_ui8Row >= m_ui8Rows) return kOutside;
            return a_Cell.m_ui8Column + uint32_t(a_Cell.m_ui8Row) * m_ui8Columns;
        }
        float Heuristic(const CKPFCellItem& a_Cell, const CKPFCellItem& a_Goal) const {
            const int iColumns = int(a_Cell.m_ui8Column) - int(a_Goal.m_ui8Column);
            const int iRows = int(a_Cell.m_ui8Row) - int(a_Goal.m_ui8Row);
            return float(iColumns * iColumns + iRows * iRows);
        }
        uint32_t RecordsNeeded(const CKPFCellItem&) const { return kRecordsPerCell; }
        // Sides in the order row - 1, column + 1, row + 1, column - 1.
        template <class TVisit>
        void ForEachNeighbour(const CKPFCellItem& a_Cell, TVisit&& a_Visit) const {
            const uint8_t ui8Column = a_Cell.m_ui8Column, ui8Row = a_Cell.m_ui8Row;
            if (ui8Row != 0) Step(ui8Column, uint8_t(ui8Row - 1), a_Visit);
            if (ui8Column != 255) Step(uint8_t(ui8Column + 1), ui8Row, a_Visit);
            if (ui8Row != 255) Step(ui8Column, uint8_t(ui8Row + 1), a_Visit);
            if (ui8Column != 0) Step(uint8_t(ui8Column - 1), ui8Row, a_Visit);
        }
        template <class TVisit>
        void Step(uint8_t a_ui8Column, uint8_t a_ui8Row, TVisit& a_Visit) const {
            if (a_ui8Column >= m_ui8Columns || a_ui8Row >= m_ui8Rows) return;
            const uint8_t ui8Cost = m_StepCost(a_ui8Column, a_ui8Row);
            if (IsBlockedStep(ui8Cost)) return;
            a_Visit(CKPFCellItem{a_ui8Column, a_ui8Row}, float(ui8Cost));
        }
    };

    CKPFSearchEngine<CKPFCellItem> m_Engine;
};

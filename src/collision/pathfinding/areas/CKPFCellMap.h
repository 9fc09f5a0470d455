#pragma once
// The cells of one navigation grid: four bits per cell, two cells per byte (an even cell
// index in the high nibble). Bits 0-2 are the terrain value, bit 3 the blocked bit that
// mechanisms and devices set at run time. Cells are read through the map's mask: 0xFF lets
// the blocked bit count, 0xF7 hides it.
//
// A process-wide table turns a masked value into a step cost for the mover kind selected
// last: 127 and 255 mean blocked, anything else is the price of stepping in. Every query
// of the path-finding service selects its mover's kind (SelectMoverKind) and sets the
// mask (SetIgnoreBlocked) right before it reads cells; puzzles and devices call
// SetCellBlocked and GetCell on a node's grid directly.
#include <cstdint>

class CKStream;

// A cell of a grid: column and row.
struct CKPFCell {
    uint8_t m_ui8Column;
    uint8_t m_ui8Row;

    bool operator==(const CKPFCell&) const = default;
};

class CKPFCellMap {
public:
    static constexpr uint8_t kMaskAll = 0xFF;
    static constexpr uint8_t kMaskIgnoreBlocked = 0xF7;
    static constexpr uint8_t kBlockedBit = 0x8;
    static constexpr uint8_t kCostBlocked = 127;
    static constexpr uint8_t kCostBlockedBit = 255;

    // The first cell map made fills the step-cost table.
    CKPFCellMap();
    virtual ~CKPFCellMap();
    CKPFCellMap(const CKPFCellMap&) = delete;
    CKPFCellMap& operator=(const CKPFCellMap&) = delete;

    // Writes nothing; answers 1.
    virtual int Save(CKStream* a_pStream);
    // Columns, rows, then (columns x rows + 1) / 2 bytes of cells. More than 10000 cells,
    // or cells past the end of the stream, are refused (under a_szRecord) and leave the
    // map empty. Answers 1.
    virtual int Load(CKStream* a_pStream, const char* a_szRecord = "navigation grid");
    // Frees the cells; the map is empty afterwards.
    void Release();

    // The masked nibble. A cell outside the map reads as blocked.
    uint8_t GetCell(CKPFCell a_Cell) const;
    // Writes the nibble; 127 is stored as 7. Cells outside the map are ignored.
    void SetCell(CKPFCell a_Cell, uint8_t a_ui8Value);
    // Sets or clears bit 3 of the cell's masked value and writes it back.
    void SetCellBlocked(CKPFCell a_Cell, bool a_bBlocked);
    void SetIgnoreBlocked(bool a_bIgnore) { m_ui8Mask = a_bIgnore ? kMaskIgnoreBlocked : kMaskAll; }
    // The step cost of the cell's masked value for the selected mover kind.
    uint8_t GetStepCost(CKPFCell a_Cell) const { return s_aui8StepCosts[GetCell(a_Cell)]; }
    bool IsBlocked(CKPFCell a_Cell) const { return IsBlockedCost(GetStepCost(a_Cell)); }
    static bool IsBlockedCost(uint8_t a_ui8Cost) { return a_ui8Cost == kCostBlocked || a_ui8Cost == kCostBlockedBit; }

    // Rewrites the costs of values 0, 4 and 5 for kind 1, 2 or 4; any other kind (a set
    // of several kinds) leaves the table as it is.
    static void SelectMoverKind(uint32_t a_ui32Kind);
    static uint8_t StepCostOf(uint8_t a_ui8Value) { return s_aui8StepCosts[a_ui8Value & 0xF]; }

    uint32_t CellCount() const { return static_cast<uint32_t>(m_ui8Columns) * m_ui8Rows; }

    uint8_t* m_pCells;  // (columns x rows + 1) / 2 bytes
    uint8_t m_ui8Columns;
    uint8_t m_ui8Rows;
    uint8_t m_ui8Mask;

private:
    // The index of a cell inside the map, or -1.
    int32_t IndexOf(CKPFCell a_Cell) const;

    static uint8_t s_aui8StepCosts[16];
    static bool s_bStepCostsFilled;
};

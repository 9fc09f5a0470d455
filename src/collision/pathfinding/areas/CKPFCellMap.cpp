/*
 * Stores a grid as four-bit cells, two to a byte, and keeps the step-cost table that all maps
 * share. Load replaces the map's contents from a stream, and cell reads and writes go through
 * IndexOf for their bounds check. SelectMoverKind changes the shared table, so it has to run
 * before a search that depends on the mover's kind.
 */
#include "collision/pathfinding/areas/CKPFCellMap.h"

#include "collision/CollisionLoadErrors.h"
#include "collision/pathfinding/PFRecords.h"
#include "core/io/CKStream.h"
#include "core/memory/CKMemoryManager.h"

uint8_t CKPFCellMap::s_aui8StepCosts[16];
bool CKPFCellMap::s_bStepCostsFilled = false;

CKPFCellMap::CKPFCellMap() : m_pCells(nullptr), m_ui8Columns(0), m_ui8Rows(0), m_ui8Mask(kMaskAll) {
    // Only the first map fills the table; later ones must not undo what SelectMoverKind has set.
    if (s_bStepCostsFilled) return;
    static constexpr uint8_t kInitial[8] = {1, 1, 2, 3, 1, 1, 6, kCostBlocked};
    for (int i = 0; i < 8; ++i) s_aui8StepCosts[i] = kInitial[i];
    for (int i = 8; i < 16; ++i) s_aui8StepCosts[i] = kCostBlockedBit;
    s_bStepCostsFilled = true;
}

CKPFCellMap::~CKPFCellMap() { Release(); }

void CKPFCellMap::Release() {
    MemFree(m_pCells);
    m_pCells = nullptr;
    // With zero sizes IndexOf refuses every cell, so the null array is not read.
    m_ui8Columns = m_ui8Rows = 0;
}

int CKPFCellMap::Save(CKStream*) { return 1; }

// Answers 1 on failure too. The members are set only after a full read, so a failed load leaves an
// empty map.
int CKPFCellMap::Load(CKStream* a_pStream, const char* a_szRecord) {
    Release();
    const uint8_t ui8Columns = a_pStream->ReadU8();
    const uint8_t ui8Rows = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return 1;
    const uint32_t ui32Cells = static_cast<uint32_t>(ui8Columns) * ui8Rows;
    if (ui32Cells > kPFMaxGridCells) {
        RefuseCollisionRecord(a_pStream, a_szRecord, "%u x %u cells are more than the %u a grid may have", ui8Columns,
                              ui8Rows, kPFMaxGridCells);
        return 1;
    }
    // Rounded up for an odd count: 5 x 3 = 15 cells take 8 bytes.
    const uint32_t ui32Bytes = (ui32Cells + 1) / 2;
    if (ui32Cells == 0) return 1;
    if (!a_pStream->CheckCount(ui32Bytes, 1)) {
        RefuseCollisionRecord(a_pStream, a_szRecord, "%u bytes of cells do not fit in what is left of the stream",
                              ui32Bytes);
        return 1;
    }
    uint8_t* pCells = static_cast<uint8_t*>(MemAlloc(ui32Bytes));
    if (!pCells) {
        RefuseCollisionRecord(a_pStream, a_szRecord, "no memory for %u bytes of cells", ui32Bytes);
        return 1;
    }
    if (!a_pStream->ReadBytes(pCells, ui32Bytes)) {
        MemFree(pCells);
        return 1;
    }
    m_pCells = pCells;
    m_ui8Columns = ui8Columns;
    m_ui8Rows = ui8Rows;
    return 1;
}

int32_t CKPFCellMap::IndexOf(CKPFCell a_Cell) const {
    if (a_Cell.m_ui8Column >= m_ui8Columns || a_Cell.m_ui8Row >= m_ui8Rows) return -1;
    // The index fits in 16 bits: a map holds at most 10000 cells.
    return static_cast<uint16_t>(a_Cell.m_ui8Column + a_Cell.m_ui8Row * m_ui8Columns);
}

// Even indices use the high half of a byte, odd ones the low half: in a 10-column map, column 3 of
// row 2 is index 23, the low half of byte 11.
uint8_t CKPFCellMap::GetCell(CKPFCell a_Cell) const {
    const int32_t i = IndexOf(a_Cell);
    // Off the map, all four bits read as set, less those the mask hides.
    if (i < 0) return 0xF & m_ui8Mask;
    const uint8_t ui8Byte = m_pCells[i >> 1];
    return static_cast<uint8_t>(((i & 1) ? ui8Byte & 0xF : ui8Byte >> 4) & m_ui8Mask);
}

void CKPFCellMap::SetCell(CKPFCell a_Cell, uint8_t a_ui8Value) {
    const int32_t i = IndexOf(a_Cell);
    if (i < 0) return;
    // A blocked cost does not fit as a cell value, so it is stored as 7, the entry that starts
    // with that cost.
    const uint8_t ui8Value = static_cast<uint8_t>((a_ui8Value == kCostBlocked ? 7 : a_ui8Value) & 0xF);
    uint8_t& byte = m_pCells[i >> 1];
    byte = (i & 1) ? static_cast<uint8_t>((byte & 0xF0) | ui8Value) : static_cast<uint8_t>((byte & 0x0F) | (ui8Value << 4));
}

void CKPFCellMap::SetCellBlocked(CKPFCell a_Cell, bool a_bBlocked) {
    const uint8_t ui8Value = GetCell(a_Cell);
    SetCell(a_Cell, static_cast<uint8_t>(a_bBlocked ? ui8Value | kBlockedBit : ui8Value & ~kBlockedBit));
}

// Rewrites entries 0, 4 and 5 only. Combined kinds such as 7 match no case and leave the table as
// it is.
void CKPFCellMap::SelectMoverKind(uint32_t a_ui32Kind) {
    switch (a_ui32Kind) {
        case 1:
            s_aui8StepCosts[0] = kCostBlocked, s_aui8StepCosts[4] = 1, s_aui8StepCosts[5] = kCostBlocked;
            break;
        case 2:
            s_aui8StepCosts[0] = 1, s_aui8StepCosts[4] = kCostBlocked, s_aui8StepCosts[5] = kCostBlocked;
            break;
        case 4:
            s_aui8StepCosts[0] = 1, s_aui8StepCosts[4] = kCostBlocked, s_aui8StepCosts[5] = 1;
            break;
        default:
            break;
    }
}

/*
 * Reads and writes an enemy's placement as ten untagged 4-byte values, so Load and Save must keep
 * the same order. Load fills a temporary record and copies it over this one only when the stream
 * held all of it.
 */
#include "scripting/choreography/CKEnemyPlacement.h"

#include "core/io/CKStream.h"

namespace {

bool EnemyPlacementIsSavePass(int a_iKind) { return a_iKind >= 4 && a_iKind <= 6; }

}  // namespace

int CKEnemyPlacement::Load(CKStream* a_pStream, int a_iKind) {
    if (EnemyPlacementIsSavePass(a_iKind)) return 1;
    // Its run-time state is 0 from the start, so the copy at the end also clears that of this
    // record.
    CKEnemyPlacement read;
    read.m_Position.x = a_pStream->ReadF32();
    read.m_Position.y = a_pStream->ReadF32();
    read.m_Position.z = a_pStream->ReadF32();
    read.m_Direction.x = a_pStream->ReadF32();
    read.m_Direction.y = a_pStream->ReadF32();
    read.m_Direction.z = a_pStream->ReadF32();
    for (uint32_t& ui32Word : read.m_aui32Words) ui32Word = a_pStream->ReadU32();
    read.m_ui32LastWord = a_pStream->ReadU32();
    // The answer is 1 here too: a caller learns of the short read from HasReadError.
    if (a_pStream->HasReadError()) return 1;
    *this = read;
    return 1;
}

int CKEnemyPlacement::Save(CKStream* a_pStream, int a_iKind) const {
    if (EnemyPlacementIsSavePass(a_iKind)) return 1;
    a_pStream->WriteF32(m_Position.x);
    a_pStream->WriteF32(m_Position.y);
    a_pStream->WriteF32(m_Position.z);
    a_pStream->WriteF32(m_Direction.x);
    a_pStream->WriteF32(m_Direction.y);
    a_pStream->WriteF32(m_Direction.z);
    for (uint32_t ui32Word : m_aui32Words) a_pStream->WriteU32(ui32Word);
    a_pStream->WriteU32(m_ui32LastWord);
    return 1;
}

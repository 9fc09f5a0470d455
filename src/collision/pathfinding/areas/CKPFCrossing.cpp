/*
 * Fills one crossing from its stream record, two boxes and a key word, and works out the floor
 * line of its door for the path-finding service.
 */
#include "collision/pathfinding/areas/CKPFCrossing.h"

#include "core/io/CKStream.h"

CKPFCrossing::CKPFCrossing()
    : m_FirstBox(CAxisAlignedBox::Empty), m_SecondBox(CAxisAlignedBox::Empty), m_ui32Key(kAnyKey) {}

int CKPFCrossing::Save(CKStream*) { return 1; }

int CKPFCrossing::Load(CKStream* a_pStream) {
    float af[12];
    a_pStream->ReadF32s(af, 12);
    m_FirstBox.m_Min = {af[0], af[1], af[2]};
    m_FirstBox.m_Max = {af[3], af[4], af[5]};
    m_SecondBox.m_Min = {af[6], af[7], af[8]};
    m_SecondBox.m_Max = {af[9], af[10], af[11]};
    m_ui32Key = a_pStream->ReadU32();
    return 1;
}

// The direction spans the whole edge and is not normalised, so origin plus direction is the edge's
// far end. Key word 0x280 gives side 2 and the line at z = hi.z from lo.x to hi.x.
void CKPFCrossing::GetDoorLine(CVector3* a_pOrigin, CVector3* a_pDirection) const {
    const CVector3& lo = m_FirstBox.m_Min;
    const CVector3& hi = m_FirstBox.m_Max;
    switch (GetSide()) {
        case 0:
            *a_pOrigin = {hi.x, 0.0f, lo.z}, *a_pDirection = {0.0f, 0.0f, hi.z - lo.z};
            break;
        case 1:
            *a_pOrigin = {lo.x, 0.0f, lo.z}, *a_pDirection = {0.0f, 0.0f, hi.z - lo.z};
            break;
        case 2:
            *a_pOrigin = {lo.x, 0.0f, hi.z}, *a_pDirection = {hi.x - lo.x, 0.0f, 0.0f};
            break;
        default:
            *a_pOrigin = {lo.x, 0.0f, lo.z}, *a_pDirection = {hi.x - lo.x, 0.0f, 0.0f};
            break;
    }
}

/*
 * Reads a transition zone as two target numbers and then two boxes, an order fixed by the stored
 * data; clusters and sectors read their own boxes with the same box reader.
 */
#include "core/loading/CKSas.h"

#include "core/io/CKStream.h"
#include "core/objects/CKClassRegistry.h"

K_REGISTER_CLASS(CKSas);

void CKSas::ReadBox(CKStream* a_pStream, CAxisAlignedBox* a_pBox) {
    float* pValues[6] = {&a_pBox->m_Max.x, &a_pBox->m_Max.y, &a_pBox->m_Max.z,
                         &a_pBox->m_Min.x, &a_pBox->m_Min.y, &a_pBox->m_Min.z};
    for (float* p : pValues) *p = a_pStream->ReadF32();
}

int CKSas::Load(CKStream* a_pStream, int) {
    m_i32FirstTarget = a_pStream->ReadI32();
    m_i32SecondTarget = a_pStream->ReadI32();
    ReadBox(a_pStream, &m_FirstBox);
    ReadBox(a_pStream, &m_SecondBox);
    return 1;
}

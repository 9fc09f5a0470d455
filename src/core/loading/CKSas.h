#pragma once
#include "core/math/CAxisAlignedBox.h"
#include "core/objects/CKObject.h"

// A transition zone between two sectors.
class CKSas : public CKObject {
    K_DECLARE_CLASS(CKSas, CKObject)
public:
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Six floats, the maximum corner first.
    static void ReadBox(CKStream* a_pStream, CAxisAlignedBox* a_pBox);

    int32_t m_i32FirstTarget = 0;
    int32_t m_i32SecondTarget = 0;
    CAxisAlignedBox m_FirstBox{};
    CAxisAlignedBox m_SecondBox{};
};

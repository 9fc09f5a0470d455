#pragma once
// The bonus component: how every bonus of a pool spins, bobs, falls, settles and flies
// to its collector, and the matrix the pool animates once a frame for all of them.
#include "world/CKBonusCpntBase.h"

class CKBonusCpnt : public CKBonusCpntBase {
    K_DECLARE_CLASS(CKBonusCpnt, CKBonusCpntBase)
public:
    ~CKBonusCpnt() override;
    // Destroys the shared matrix.
    void Release() override;
    // The base's, then every code (4 to 6 too) reaches the linked object.
    int Notify(int a_iCode) override;
    int Save(CKStream*, int) override { return 1; }
    // The base record, thirteen values, then (kind 0) the shared matrix is made and the
    // linked object read; then two reserved words. Kinds 4 to 6 read nothing.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // A turn about the vertical axis by the spin rate, the scale when the bonuses take it
    // from the matrix, and the bob height.
    void UpdateSharedMatrix(CKTimer* a_pFrame) override;

    CKObject* m_pLinked = nullptr;
    uint32_t m_aui32Reserved[2] = {0, 0};
};

/*
 * Declares one node of a chain of clusters, linked through m_pNext, which the owning sector walks
 * to pass on its events and frame steps.
 */
#pragma once
#include "core/math/CAxisAlignedBox.h"
#include "core/objects/CKObject.h"

class CKTimer;

// A cluster of a sector's objects, stepped once per frame while the sector is active.
class CKMeshKluster : public CKObject {
    K_DECLARE_CLASS(CKMeshKluster, CKObject)
public:
    ~CKMeshKluster() override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    void Release() override;

    virtual void OnSectorLoadedOp(int a_iArgument);
    virtual void ClearActive();
    virtual void FrameStep(CKTimer* a_pFrame);

    CKMeshKluster* m_pNext = nullptr;
    CAxisAlignedBox m_Box{};
    CKObject** m_apArrays[3] = {nullptr, nullptr, nullptr};
    uint16_t m_aui16Counts[3] = {0, 0, 0};
    // Borrowed pointers from array 0; only the first m_ui16ActiveCount entries are valid.
    CKObject** m_ppActive = nullptr;
    uint8_t m_ui8Parity = 0;
    uint16_t m_ui16ActiveCount = 0;
};

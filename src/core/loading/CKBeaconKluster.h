#pragma once
#include "core/objects/CKObject.h"

// The beacon sets of a sector; their storage comes from the beacon service.
class CKBeaconKluster : public CKObject {
    K_DECLARE_CLASS(CKBeaconKluster, CKObject)
public:
    struct BeaconSet {  // 28 bytes in the original
        uint32_t m_ui32Count;
        uint8_t m_aui8Bytes[3];
        uint16_t m_aui16Values[4];
        CKObject* m_pOwner;
        void* m_pData;
    };
    struct Iterator {
        void* m_pData;
        uint16_t m_aui16Values[3];
        int32_t m_i32Position;
    };
    // The record that message 0x1001 carries to a set's owner.
    struct BeaconDataRequest {
        CKStream* m_pStream;
        BeaconSet* m_pSet;
        uint16_t m_aui16Values[4];
    };

    ~CKBeaconKluster() override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Release() override;

    static void InitIterator(const BeaconSet* a_pSet, Iterator* a_pIterator);

    CKObject* m_pOwner = nullptr;
    uint8_t m_aui8Data[20] = {};
    uint16_t m_ui16SetCount = 0;
    uint16_t m_ui16Value = 0;
    BeaconSet* m_pSets = nullptr;
    uint8_t* m_pIndexBytes = nullptr;
};

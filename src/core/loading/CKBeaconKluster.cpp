#include "core/loading/CKBeaconKluster.h"

#include <cstring>

#include "core/interfaces/CKSrvBeaconInterface.h"
#include "core/io/CKStream.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"

K_REGISTER_CLASS(CKBeaconKluster);

CKBeaconKluster::~CKBeaconKluster() { Release(); }

int CKBeaconKluster::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    Release();
    StreamReadObjectRef(a_pStream, &m_pOwner);
    a_pStream->ReadExact(m_aui8Data, sizeof(m_aui8Data));
    m_ui16SetCount = a_pStream->ReadU16();
    m_ui16Value = a_pStream->ReadU16();
    if (!m_ui16SetCount || !a_pStream->CheckCount(m_ui16SetCount, 1)) {
        m_ui16SetCount = 0;
        return 1;
    }
    CKSrvBeaconInterface* pBeacons = CKYellowPages::GetSrvBeacon();
    if (pBeacons) {
        m_pSets = static_cast<BeaconSet*>(pBeacons->AllocSetRecords(m_ui16SetCount, sizeof(BeaconSet), &m_pIndexBytes));
    } else {
        m_pSets = static_cast<BeaconSet*>(MemCalloc(m_ui16SetCount, sizeof(BeaconSet)));
        m_pIndexBytes = static_cast<uint8_t*>(MemAlloc(m_ui16SetCount));
    }
    if (!m_pSets || !m_pIndexBytes) {
        a_pStream->SetReadError();
        return 1;
    }
    std::memset(m_pSets, 0, m_ui16SetCount * sizeof(BeaconSet));
    std::memset(m_pIndexBytes, 0xFF, m_ui16SetCount);
    for (uint16_t i = 0; i < m_ui16SetCount && !a_pStream->HasReadError(); ++i) {
        if (a_pStream->ReadU8() != 1) continue;
        m_pIndexBytes[i] = static_cast<uint8_t>(i);
        BeaconSet& set = m_pSets[i];
        set.m_ui32Count = a_pStream->ReadU32();
        a_pStream->ReadExact(set.m_aui8Bytes, 3);
        for (uint16_t& ui16Value : set.m_aui16Values) ui16Value = a_pStream->ReadU16();
        if (set.m_ui32Count == 0) continue;
        StreamReadObjectRef(a_pStream, &set.m_pOwner);
        a_pStream->Skip(4);
        uint64_t ui64Bytes = static_cast<uint64_t>(set.m_ui32Count) * set.m_aui8Bytes[0];
        if (!a_pStream->CheckCount(ui64Bytes, 1)) break;
        set.m_pData = pBeacons ? pBeacons->AllocBeaconData(static_cast<uint32_t>(ui64Bytes))
                               : MemCalloc(1, static_cast<size_t>(ui64Bytes));
        if (ui64Bytes && !set.m_pData) {
            a_pStream->SetReadError();
            break;
        }
        BeaconDataRequest request{a_pStream, &set, {set.m_aui16Values[0], set.m_aui16Values[1], set.m_aui16Values[2],
                                                    set.m_aui16Values[3]}};
        // The owner reads its beacons itself; when nobody takes the message, the data is
        // skipped so the rest of the record still lines up.
        if (!set.m_pOwner || set.m_pOwner->HandleMessage(0x1001, &request) != 0)
            a_pStream->Skip(static_cast<int32_t>(ui64Bytes));
    }
    return 1;
}

void CKBeaconKluster::Release() {
    if (!m_pSets) {
        MemFree(m_pIndexBytes);
        m_pIndexBytes = nullptr;
        return;
    }
    CKSrvBeaconInterface* pBeacons = CKYellowPages::GetSrvBeacon();
    for (uint16_t i = 0; i < m_ui16SetCount; ++i) {
        if (pBeacons)
            pBeacons->FreeBeaconData(m_pSets[i].m_pData);
        else
            MemFree(m_pSets[i].m_pData);
    }
    if (pBeacons) {
        pBeacons->FreeSectorData(m_pSets, m_pIndexBytes);
    } else {
        MemFree(m_pSets);
        MemFree(m_pIndexBytes);
    }
    m_pSets = nullptr;
    m_pIndexBytes = nullptr;
    m_ui16SetCount = 0;
}

void CKBeaconKluster::InitIterator(const BeaconSet* a_pSet, Iterator* a_pIterator) {
    a_pIterator->m_pData = a_pSet->m_pData;
    a_pIterator->m_aui16Values[0] = a_pSet->m_aui16Values[0];
    a_pIterator->m_aui16Values[1] = a_pSet->m_aui16Values[1];
    a_pIterator->m_aui16Values[2] = a_pSet->m_aui16Values[2];
    a_pIterator->m_i32Position = -1;
}

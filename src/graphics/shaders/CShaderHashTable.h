#pragma once
// A table from shader keys to values: 37 buckets, each a chain; a key's bucket is its hash
// modulo 37. Inserts replace the value of a fully equal key; look-ups walk the probe's
// bucket with a match rule, which also finds compatible keys of other types there.
#include <cstdint>

#include "core/memory/CKHeapObject.h"
#include "graphics/shaders/CShaderKey.h"

template <class TValue>
class CShaderHashTable : public CKHeapObject {
public:
    static constexpr uint32_t kBucketCount = 37;

    struct Entry : public CKHeapObject {
        CShaderKey m_Key;
        TValue m_Value;
        Entry* m_pNext;
    };
    using MatchRule = bool (CShaderKey::*)(const CShaderKey&) const;

    CShaderHashTable() = default;
    virtual ~CShaderHashTable() { Clear(); }
    CShaderHashTable(const CShaderHashTable&) = delete;
    CShaderHashTable& operator=(const CShaderHashTable&) = delete;

    virtual uint32_t BucketOf(const CShaderKey& a_Key) const { return a_Key.Hash() % kBucketCount; }
    virtual bool Equal(const CShaderKey& a_A, const CShaderKey& a_B) const { return a_A == a_B; }
    virtual void Assign(Entry* a_pEntry, const CShaderKey& a_Key, const TValue& a_Value) {
        a_pEntry->m_Key = a_Key;
        a_pEntry->m_Value = a_Value;
    }
    // The values are their owner's: the table has nothing of its own to give back.
    virtual void Release() {}

    // False when the heap cannot give a new entry (nothing changes).
    bool Insert(const CShaderKey& a_Key, const TValue& a_Value) {
        Entry*& pHead = m_apBuckets[BucketOf(a_Key)];
        for (Entry* p = pHead; p; p = p->m_pNext) {
            if (Equal(p->m_Key, a_Key)) {
                Assign(p, a_Key, a_Value);
                return true;
            }
        }
        Entry* pEntry = new Entry{};
        if (!pEntry) return false;
        Assign(pEntry, a_Key, a_Value);
        pEntry->m_pNext = pHead;
        pHead = pEntry;
        ++m_ui32Count;
        return true;
    }

    // The first entry of the probe's bucket whose key the probe matches by a_Rule.
    Entry* Find(const CShaderKey& a_Probe, MatchRule a_Rule) const {
        for (Entry* p = m_apBuckets[BucketOf(a_Probe)]; p; p = p->m_pNext)
            if ((a_Probe.*a_Rule)(p->m_Key)) return p;
        return nullptr;
    }

    // Frees every entry; the count becomes 0.
    void Clear() {
        for (Entry*& pHead : m_apBuckets) {
            while (Entry* p = pHead) {
                pHead = p->m_pNext;
                delete p;
            }
        }
        m_ui32Count = 0;
    }

    // Calls a_Visit (value) for every entry.
    template <class Visit>
    void ForEach(Visit a_Visit) {
        for (Entry* pHead : m_apBuckets)
            for (Entry* p = pHead; p; p = p->m_pNext) a_Visit(p->m_Value);
    }

    uint32_t GetCount() const { return m_ui32Count; }
    uint32_t GetBucketCount() const { return kBucketCount; }
    Entry* GetBucket(uint32_t a_ui32Index) const { return m_apBuckets[a_ui32Index]; }

private:
    uint32_t m_ui32Count = 0;
    Entry* m_apBuckets[kBucketCount] = {};
};

#pragma once
// Message parameters other than a 4-byte value. A level's scripted actions send any
// message with a pointer to their own parameter slot, so a receiver must not take that
// pointer for a larger record or for an object on trust: such parameters travel as
// records that begin with the address of their type, which no value read from a file
// can stand for, and a receiver takes them only through MessageRecord.
//
// Objects travel the same way, as a CKObjectParam: a scripted action whose parameter is
// an object holds one, and code that sends an object builds one on the stack.
#include <cstdint>

class CKObject;

struct CKMessageRecordType {
    const char* m_szName;
};

struct CKMessageRecord {
    const CKMessageRecordType* m_pType;
};

// The record when the parameter is one of type T, else null. The parameter must be at
// least as large as a CKMessageRecord (a scripted action's slot is).
template <class T>
T* MessageRecord(void* a_pParam) {
    auto* pRecord = static_cast<CKMessageRecord*>(a_pParam);
    return pRecord && pRecord->m_pType == &T::kType ? static_cast<T*>(pRecord) : nullptr;
}

struct CKObjectParam : CKMessageRecord {
    static const CKMessageRecordType kType;
    CKObject* m_pObject;

    explicit CKObjectParam(CKObject* a_pObject) : CKMessageRecord{&kType}, m_pObject(a_pObject) {}
};

// The object a parameter carries; null when it carries none.
inline CKObject* ObjectParam(void* a_pParam) {
    CKObjectParam* pParam = MessageRecord<CKObjectParam>(a_pParam);
    return pParam ? pParam->m_pObject : nullptr;
}

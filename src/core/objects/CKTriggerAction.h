#pragma once
// One scripted action: a message and its parameter, sent to a target object when the
// trigger that holds it fires. Actions are elements of the trigger service's pool.
#include <cstdint>

#include "core/objects/CKMessageRecord.h"

class CKObject;
class CKStream;

struct CKTriggerAction {
    // Parameter types of the stream form (shared with a condition's constants).
    enum EParamType : uint32_t { PARAM_BYTE = 0, PARAM_INT = 1, PARAM_FLOAT = 2, PARAM_OBJECT = 3 };

    // What the target receives: a byte (in all four bytes), int or float in the first 4
    // bytes with the rest zero, or a CKObjectParam holding the object, which receivers
    // take through ObjectParam. It stays for the whole level.
    alignas(CKObjectParam) uint8_t m_aui8Param[sizeof(CKObjectParam)] = {};
    CKObject* m_pTarget = nullptr;
    uint16_t m_ui16Message = 0;

    // Kind 0: the target's reference, the 16-bit message, a 32-bit parameter type and
    // the value its type reads (1 byte for a byte, 4 otherwise, none for a type above 3,
    // which keeps the parameter as it was). A reference is an object only through the
    // stream's resolver. A record that ends early leaves an empty action. Answers 1.
    int Load(CKStream* a_pStream, int a_iKind);
    // The target's HandleMessage with the message and the parameter slot; its answer
    // does not matter to the script. Nothing without a target.
    void Send();

    void* GetParam() { return m_aui8Param; }
    // The first 4 bytes of the parameter as a word.
    uint32_t GetWord() const;
};

#pragma once
// An operand of a comparator: a constant, a live value read from an object through the
// getter it bound to a query identifier, or an event flag raised by the event lists that
// name the operand.
#include <cstdint>

#include "core/interfaces/CKEventOperandInterface.h"
#include "core/objects/CKObject.h"
#include "core/objects/CKQueryBinding.h"
#include "scripting/ScriptingClassIds.h"

class CKComparedData : public CKObject, public CKEventOperandInterface {
    K_DECLARE_CLASS(CKComparedData, CKObject)
public:
    // Flags bits 0-1.
    enum EType : uint32_t { TYPE_BOOL = 0, TYPE_INT = 1, TYPE_FLOAT = 2, TYPE_OBJECT = 3 };
    // Flags bits 2-3; 3 is a constant too.
    enum EMode : uint32_t { MODE_QUERY = 0, MODE_CONSTANT = 1, MODE_EVENT = 2 };

    CKComparedData() = default;

    // Code 0 registers the operand with the saving manager.
    int Notify(int a_iCode) override;
    // Kind 0, by mode: query: the target, selector, query id and an unused word;
    // constant: a parameter type and the value it reads; event: the flag byte and the
    // trigger whose condition holds the operand. A null or mistyped target of an event or
    // an object that is no trigger refuses the record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: a query binds its getter, an event is lowered.
    int AfterLoad(int a_iKind) override;

    uint8_t& EventFlags() override { return m_ui8EventFlags; }
    void MarkTriggerDirty() override;

    uint32_t GetType() const { return m_ui32Flags & 3u; }
    uint32_t GetMode() const {
        const uint32_t ui32Mode = (m_ui32Flags >> 2) & 3u;
        return ui32Mode == 3 ? MODE_CONSTANT : ui32Mode;
    }
    bool IsEvent() const { return GetMode() == MODE_EVENT; }

    // Asks the target for the getter of the query id; false when it binds none.
    bool BindGetter();
    bool HasGetter() const { return m_Binding.IsBound(); }

    // The value read as each type. Without a getter a query reads 0.
    uint8_t GetBool();
    int32_t GetInt();
    float GetFloat();
    // An object constant's pointer, or a getter's integer, for equality only.
    uint64_t GetObjectWord();

    CKObject* GetValueObject() const;
    void SetValueObject(CKObject* a_pObject);
    uint32_t GetValueWord() const;
    void SetValueWord(uint32_t a_ui32Word);

    // The target (query), the constant (a byte in each of the first four bytes, an int,
    // a float or an object pointer) or the trigger (event).
    uint64_t m_ui64Value = 0;
    uint32_t m_ui32Selector = 0;
    uint8_t m_ui8EventFlags = 0;
    // The query id the stream names, then the getter the target bound and its kind.
    CKQueryBinding m_Binding;
    uint32_t m_ui32Flags = 0;

private:
    uint8_t CallGetterByte();
    int32_t CallGetterInt();
    float CallGetterFloat();
};

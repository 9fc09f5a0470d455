/*
 * Supplies a comparator with values from one of three sources, chosen by the mode bits in the
 * flags. One 64-bit field holds the query target, the constant or the event's trigger, so its
 * content may be interpreted only according to the mode. Load fills that field and notes the query
 * id; AfterLoad must follow to bind the getter, and until then a query reads 0. The typed readers
 * then take the constant's bits directly or call the getter and convert its result.
 */
#include "scripting/conditions/CKComparedData.h"

#include <cmath>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKTriggerAction.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "scripting/conditions/ScriptRefs.h"
#include "scripting/triggers/CKTrigger.h"

K_REGISTER_CLASS(CKComparedData);

namespace {

constexpr const char* kComparedDataRecord = "compared data";

// A float getter read as an integer: truncated, NaN as 0, held to the int range.
int32_t ComparedFloatToInt(float a_fValue) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(a_fValue)) return 0;
    // The literal rounds to 2147483648.0f, the first float too large for the result; the next one
    // down, 2147483520, converts exactly.
    if (a_fValue >= 2147483647.0f) return INT32_MAX;
    if (a_fValue <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(a_fValue);
}

}  // namespace

CKObject* CKComparedData::GetValueObject() const {
    CKObject* pObject;
    std::memcpy(&pObject, &m_ui64Value, sizeof(pObject));
    return pObject;
}

void CKComparedData::SetValueObject(CKObject* a_pObject) {
    // Zeroed first because GetObjectWord compares all eight bytes, and a pointer may fill only
    // four of them.
    m_ui64Value = 0;
    std::memcpy(&m_ui64Value, &a_pObject, sizeof(a_pObject));
}

uint32_t CKComparedData::GetValueWord() const {
    uint32_t ui32Word;
    std::memcpy(&ui32Word, &m_ui64Value, 4);
    return ui32Word;
}

void CKComparedData::SetValueWord(uint32_t a_ui32Word) {
    m_ui64Value = 0;
    std::memcpy(&m_ui64Value, &a_ui32Word, 4);
}

int CKComparedData::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CKComparedData::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    m_ui32Flags = a_pStream->ReadU32();
    switch (GetMode()) {
        case MODE_QUERY: {
            SetValueObject(StreamReadResolvedRef(a_pStream));
            m_ui32Selector = a_pStream->ReadU32();
            // Drops a getter bound by an earlier load, so it cannot be called against the new
            // target.
            m_Binding = CKQueryBinding{};
            m_Binding.m_ui32QueryId = a_pStream->ReadU32();
            // Read only to move the stream past the word.
            a_pStream->ReadU32();
            break;
        }
        case MODE_CONSTANT: {
            const uint32_t ui32Type = a_pStream->ReadU32();
            switch (ui32Type) {
                // Repeats the byte in all four places, so 5 is stored as 0x05050505. GetBool gets
                // 5 back from the low byte, while GetInt would read 84215045.
                case CKTriggerAction::PARAM_BYTE: SetValueWord(0x01010101u * a_pStream->ReadU8()); break;
                case CKTriggerAction::PARAM_INT:
                case CKTriggerAction::PARAM_FLOAT: SetValueWord(a_pStream->ReadU32()); break;
                case CKTriggerAction::PARAM_OBJECT: SetValueObject(StreamReadResolvedRef(a_pStream)); break;
                default: break;  // no value: the constant keeps what it held
            }
            break;
        }
        default: {
            m_ui8EventFlags = a_pStream->ReadU8();
            CKObject* pTrigger = StreamReadResolvedRef(a_pStream);
            // Cleared before the checks, so a refused event keeps no object that MarkTriggerDirty
            // would cast to a trigger.
            SetValueObject(nullptr);
            // Leaves the switch for the common read error report below, rather than blaming a
            // missing trigger.
            if (a_pStream->HasReadError()) break;
            if (ScriptRefIsMissing(a_pStream, pTrigger))
                return RefuseRecord(a_pStream, kComparedDataRecord, "the event names no trigger");
            if (pTrigger && !pTrigger->IsKindOf(CKTrigger::kClassId))
                return RefuseRecord(a_pStream, kComparedDataRecord,
                                    "the event's trigger is an object of category %u, class %u",
                                    pTrigger->GetCategory(), pTrigger->GetClassIndex());
            SetValueObject(pTrigger);
            break;
        }
    }
    if (a_pStream->HasReadError()) {
        SetValueObject(nullptr);
        return RefuseRecord(a_pStream, kComparedDataRecord, "the record ends before its value");
    }
    return 1;
}

int CKComparedData::AfterLoad(int a_iKind) {
    if (a_iKind != 0) return 1;
    if (GetMode() == MODE_QUERY) BindGetter();
    if (GetMode() == MODE_EVENT) Lower();
    return 1;
}

void CKComparedData::MarkTriggerDirty() {
    // Only an event's value is known to be a trigger, as Load checked its class; a query's target
    // may be of another class.
    if (!IsEvent()) return;
    if (CKObject* pTrigger = GetValueObject()) static_cast<CKTrigger*>(pTrigger)->m_ui8Dirty = 1;
}

bool CKComparedData::BindGetter() {
    // The target fills a fresh local binding, so a failed attempt leaves nothing half set in the
    // member.
    CKQueryBinding binding;
    binding.m_ui32QueryId = m_Binding.m_ui32QueryId;
    CKObject* pTarget = GetValueObject();
    if (pTarget && pTarget->BindQuery(&binding, 0) == 0 && binding.IsBound()) {
        // A target that names no object of its own is queried itself.
        if (!binding.m_pObject) binding.m_pObject = pTarget;
    } else {
        binding = CKQueryBinding{};
        // The id survives a failure, so the binding can be tried again.
        binding.m_ui32QueryId = m_Binding.m_ui32QueryId;
    }
    m_Binding = binding;
    return m_Binding.IsBound();
}

// Each getter is called in the form its kind names, and its value converted to the type
// the operand is read as.
uint8_t CKComparedData::CallGetterByte() {
    if (!m_Binding.IsBound()) return 0;
    if (m_Binding.m_ui32Kind == CKQueryBinding::PREDICATE)
        return m_Binding.Evaluate(m_Binding.m_pObject, m_ui32Selector) ? 1 : 0;
    // Only the low byte counts.
    return static_cast<uint8_t>(CallGetterInt() & 0xFF);
}

int32_t CKComparedData::CallGetterInt() {
    // An unbound getter is switched on as ~0u, which falls to the default and reads 0.
    switch (m_Binding.IsBound() ? m_Binding.m_ui32Kind : ~0u) {
        case CKQueryBinding::PREDICATE: return m_Binding.Evaluate(m_Binding.m_pObject, m_ui32Selector) ? 1 : 0;
        case CKQueryBinding::INTEGER: return m_Binding.GetInt(m_Binding.m_pObject, m_ui32Selector);
        case CKQueryBinding::FLOAT:
            return ComparedFloatToInt(m_Binding.GetFloat(m_Binding.m_pObject, m_ui32Selector));
        default: return 0;
    }
}

float CKComparedData::CallGetterFloat() {
    switch (m_Binding.IsBound() ? m_Binding.m_ui32Kind : ~0u) {
        case CKQueryBinding::PREDICATE: return m_Binding.Evaluate(m_Binding.m_pObject, m_ui32Selector) ? 1.0f : 0.0f;
        // Integers beyond 2^24 may be rounded: 16777217 becomes 16777216.0f.
        case CKQueryBinding::INTEGER: return static_cast<float>(m_Binding.GetInt(m_Binding.m_pObject, m_ui32Selector));
        case CKQueryBinding::FLOAT: return m_Binding.GetFloat(m_Binding.m_pObject, m_ui32Selector);
        default: return 0.0f;
    }
}

uint8_t CKComparedData::GetBool() {
    switch (GetMode()) {
        case MODE_QUERY: return CallGetterByte();
        case MODE_EVENT: return m_ui8EventFlags & kSignalled;
        default: return static_cast<uint8_t>(GetValueWord() & 0xFF);
    }
}

int32_t CKComparedData::GetInt() {
    // An event takes the getter path too, and reads 0 when none is bound.
    if (GetMode() != MODE_CONSTANT) return CallGetterInt();
    return static_cast<int32_t>(GetValueWord());
}

float CKComparedData::GetFloat() {
    if (GetMode() != MODE_CONSTANT) return CallGetterFloat();
    const uint32_t ui32Word = GetValueWord();
    float fValue;
    // The bits are reinterpreted, not converted: 0x3F800000 reads as 1.0f.
    std::memcpy(&fValue, &ui32Word, 4);
    return fValue;
}

uint64_t CKComparedData::GetObjectWord() {
    if (GetMode() == MODE_CONSTANT) return m_ui64Value;
    // Going through uint32_t prevents sign extension, so a getter's -1 becomes 0xFFFFFFFF with the
    // upper half zero.
    return static_cast<uint32_t>(CallGetterInt());
}

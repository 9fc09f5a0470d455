#pragma once
// A node of a trigger's condition tree: a combiner of child conditions or a comparator of
// two operands. The tree is evaluated by the trigger service's domain walk and told of
// the service's passes and of its domain being switched on and off.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "scripting/ScriptingClassIds.h"

class CKCondition : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKCondition, CKObject)
public:
    static constexpr uint32_t kModeShift = 1;
    static constexpr uint32_t kModeMask = 7;
    // Deepest nesting of combiners a level may hold: the walks recurse once per level.
    static constexpr uint32_t kMaxDepth = 256;

    CKCondition() = default;

    // Code 0 registers the condition with the saving manager.
    int Notify(int a_iCode) override;
    // Kind 0: the flags word; other kinds write nothing.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the flags word; other kinds read nothing.
    int Load(CKStream* a_pStream, int a_iKind) override;

    // The combiner's mode or the comparator's operator.
    uint32_t GetMode() const { return (m_ui32Flags >> kModeShift) & kModeMask; }

    virtual void Reset() = 0;
    virtual bool Evaluate() = 0;
    virtual void OnResetToInitial() = 0;
    virtual void OnPlaceFromState() = 0;
    virtual void OnStopRunning() = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;

    // The next child of the combiner that holds this condition.
    CKCondition* m_pNextSibling = nullptr;
    // That combiner: a condition sits in one child list only, which keeps the lists and
    // the tree free of loops.
    CKCondition* m_pParent = nullptr;
    uint32_t m_ui32Flags = 0;
    // Levels of combiners below this condition (0 for a comparator); never lowered.
    uint32_t m_ui32Height = 0;
};

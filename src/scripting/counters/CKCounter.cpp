/*
 * Answers the loop count query for the counters and passes other ids to the base object. A result
 * of 0 means bound; a null binding or a nonzero flag gives 1.
 */
#include "scripting/counters/CKCounter.h"

#include "core/objects/CKQueryBinding.h"
#include "core/saving/CKSavingManager.h"

namespace {

int32_t CounterLoopsQuery(CKObject* a_pObject, uint32_t) {
    return static_cast<int32_t>(static_cast<CKCounter*>(a_pObject)->m_ui32Loops);
}

}  // namespace

int CKCounter::Notify(int a_iCode) { return RegisterForSavingOn(this, a_iCode); }

int CKCounter::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || !a_pBinding) return 1;
    if (a_pBinding->m_ui32QueryId != kQueryLoops) return CKObject::BindQuery(a_pBinding, a_iFlag);
    BindIntQuery(a_pBinding, &CounterLoopsQuery);
    a_pBinding->m_pObject = this;
    return 0;
}

/*
 * Keeps a combiner's children in a list threaded through the children themselves and answers their
 * combined truth from it. Load builds the list one child at a time: LinkFault must pass a child
 * before Link attaches it, since Link checks nothing. Evaluate picks one of three walks by mode
 * and negates its answer for the opposite modes. The other notifications are handed down the list,
 * so a call at the root recurses through the whole tree.
 */
#include "scripting/conditions/CKCombiner.h"

#include <vector>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "scripting/conditions/ScriptRefs.h"

K_REGISTER_CLASS(CKCombiner);

namespace {
constexpr const char* kCombinerRecord = "combiner";
}  // namespace

uint32_t CKCombiner::GetChildCount() const {
    uint32_t ui32Count = 0;
    for (const CKCondition* p = m_pFirstChild; p; p = p->m_pNextSibling) ++ui32Count;
    return ui32Count;
}

int CKCombiner::Notify(int a_iCode) {
    CKCondition::Notify(a_iCode);
    if (a_iCode == 0)
        for (CKCondition* p = m_pFirstChild; p; p = p->m_pNextSibling) p->Notify(0);
    return 1;
}

int CKCombiner::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKCondition::Save(a_pStream, a_iKind);
    std::vector<CKObject*> children;
    for (CKCondition* p = m_pFirstChild; p; p = p->m_pNextSibling) children.push_back(p);
    // Link puts each child at the front, so children read as A, B, C are listed C, B, A. Writing
    // from the back restores A, B, C, and a reload keeps the evaluation order.
    a_pStream->WriteU32(static_cast<uint32_t>(children.size()));
    // The list is the reverse of the stream.
    for (size_t i = children.size(); i-- > 0;) StreamWriteObjectRef(a_pStream, children[i]);
    return 1;
}

void CKCombiner::DetachChildren() {
    CKCondition* p = m_pFirstChild;
    m_pFirstChild = nullptr;
    // The walk ends at a node this combiner does not hold and leaves its links alone. Heights are
    // not recomputed.
    while (p && p->m_pParent == this) {
        CKCondition* pNext = p->m_pNextSibling;
        p->m_pNextSibling = nullptr;
        p->m_pParent = nullptr;
        p = pNext;
    }
}

const char* CKCombiner::LinkFault(const CKCondition* a_pChild) const {
    // The chain of holders has no loop and is no deeper than the bound: each link was
    // checked when it was made.
    uint32_t ui32Depth = 0;
    // Starting at this combiner catches a record that names itself as a child. The depth ends as
    // the number of combiners from here to the root, both included.
    for (const CKCondition* p = this; p; p = p->m_pParent, ++ui32Depth)
        if (p == a_pChild) return "holds this combiner: the conditions loop";
    if (a_pChild->m_pParent) return "is already held by a combiner";
    // With a depth of 255, a comparator of height 0 gives 255 + 0 + 1 = 256 and fits; a combiner
    // of height 1 gives 257 and is refused.
    if (ui32Depth + a_pChild->m_ui32Height + 1 > kMaxDepth) return "nests the combiners too deep";
    return nullptr;
}

void CKCombiner::Link(CKCondition* a_pChild) {
    a_pChild->m_pParent = this;
    a_pChild->m_pNextSibling = m_pFirstChild;
    m_pFirstChild = a_pChild;
    uint32_t ui32Height = a_pChild->m_ui32Height + 1;
    // The climb stops at the first holder already tall enough, because those above it are taller
    // still.
    for (CKCondition* p = this; p && p->m_ui32Height < ui32Height; p = p->m_pParent, ++ui32Height)
        p->m_ui32Height = ui32Height;
}

int CKCombiner::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // Old children must be released before a reload, or LinkFault would refuse them as already
    // held.
    DetachChildren();
    CKCondition::Load(a_pStream, a_iKind);
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kCombinerRecord, "the record ends before its children");
    if (!a_pStream->CheckCount(ui32Count, 4))
        return RefuseRecord(a_pStream, kCombinerRecord, "%u children do not fit in what is left of the stream", ui32Count);
    for (uint32_t i = 0; i < ui32Count; ++i) {
        CKObject* pObject = StreamReadResolvedRef(a_pStream);
        const char* szFault = nullptr;
        // Tested first, so that a record cut short is not reported as a null child.
        if (a_pStream->HasReadError())
            szFault = "ends early";
        else if (ScriptRefIsMissing(a_pStream, pObject))
            szFault = "is null";
        else if (pObject && !pObject->IsKindOf(CKCondition::kClassId))
            szFault = "is no condition";
        else if (pObject)
            szFault = LinkFault(static_cast<CKCondition*>(pObject));
        if (szFault) {
            // Releases the children linked so far, so a refused combiner ends up empty.
            DetachChildren();
            return RefuseRecord(a_pStream, kCombinerRecord, "child %u of %u %s", i, ui32Count, szFault);
        }
        // A null gets this far only when the stream has no resolver; it is skipped, and the list
        // is then shorter than the count.
        if (pObject) Link(static_cast<CKCondition*>(pObject));
    }
    return 1;
}

bool CKCombiner::AllTrue() {
    for (CKCondition* p = m_pFirstChild; p; p = p->m_pNextSibling)
        if (!p->Evaluate()) return false;
    return true;
}

bool CKCombiner::AnyTrue() {
    for (CKCondition* p = m_pFirstChild; p; p = p->m_pNextSibling)
        if (p->Evaluate()) return true;
    return false;
}

bool CKCombiner::ExactlyOneTrue() {
    uint32_t ui32True = 0;
    // The second true child settles the answer: true, false, true, false stops at the third.
    for (CKCondition* p = m_pFirstChild; p; p = p->m_pNextSibling)
        if (p->Evaluate() && ++ui32True == 2) return false;
    return ui32True == 1;
}

bool CKCombiner::Evaluate() {
    switch (GetMode()) {
        case MODE_NOT_ALL: return !AllTrue();
        case MODE_ANY: return AnyTrue();
        case MODE_NONE: return !AnyTrue();
        case MODE_ONE: return ExactlyOneTrue();
        case MODE_NOT_ONE: return !ExactlyOneTrue();
        default: return AllTrue();
    }
}

void CKCombiner::Reset() {
    for (CKCondition* p = m_pFirstChild; p; p = p->m_pNextSibling) p->Reset();
}

void CKCombiner::OnResetToInitial() {
    for (CKCondition* p = m_pFirstChild; p; p = p->m_pNextSibling) p->OnResetToInitial();
}

void CKCombiner::OnPlaceFromState() {
    for (CKCondition* p = m_pFirstChild; p; p = p->m_pNextSibling) p->OnPlaceFromState();
}

void CKCombiner::OnStopRunning() {
    for (CKCondition* p = m_pFirstChild; p; p = p->m_pNextSibling) p->OnStopRunning();
}

void CKCombiner::Activate() {
    for (CKCondition* p = m_pFirstChild; p; p = p->m_pNextSibling) p->Activate();
}

void CKCombiner::Deactivate() {
    for (CKCondition* p = m_pFirstChild; p; p = p->m_pNextSibling) p->Deactivate();
}

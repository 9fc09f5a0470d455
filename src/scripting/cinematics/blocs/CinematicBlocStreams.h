#pragma once
// What the blocs' records share beyond the common head: reference kinds, counted
// reference arrays checked against the stream before they are allocated, floats that
// must be numbers, colours packed in a 32-bit word, and the saving registration every
// bloc makes.
#include <cmath>
#include <cstdint>
#include <memory>

#include "core/io/CKStreamRefs.h"
#include "core/math/CColor.h"
#include "core/objects/CKObject.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"

namespace cinematic_blocs {

// A reference that names nothing or an object of the kind (class identifier).
inline bool IsNoneOrKind(const CKObject* a_pObject, uint32_t a_ui32ClassId) {
    return !a_pObject || a_pObject->IsKindOf(a_ui32ClassId);
}

// A reference that names nothing or an object with the interface T.
template <class T>
bool IsNoneOr(CKObject* a_pObject) {
    return !a_pObject || dynamic_cast<T*>(a_pObject) != nullptr;
}

// A counted list of references (StreamReadRefCount) into a new array, null for a count
// of 0. False, nothing kept, when the stream cannot hold the count or ends early.
inline bool ReadRefArray(CKStream* a_pStream, uint32_t* a_pui32Count, std::unique_ptr<CKObject*[]>* a_pOut) {
    a_pOut->reset();
    if (!StreamReadRefCount(a_pStream, a_pui32Count)) return false;
    if (*a_pui32Count == 0) return true;
    a_pOut->reset(new CKObject*[*a_pui32Count]());
    return StreamReadRefs(a_pStream, a_pOut->get(), *a_pui32Count);
}

inline bool IsFiniteTime(float a_f) { return std::isfinite(a_f); }
inline bool IsFiniteNonNegative(float a_f) { return std::isfinite(a_f) && a_f >= 0.0f; }

// Red in the lowest byte, alpha in the highest.
inline CColor UnpackColour(uint32_t a_ui32) {
    return CColor{uint8_t(a_ui32), uint8_t(a_ui32 >> 8), uint8_t(a_ui32 >> 16), uint8_t(a_ui32 >> 24)};
}
inline uint32_t PackColour(const CColor& a_Colour) {
    return uint32_t(a_Colour.r) | uint32_t(a_Colour.g) << 8 | uint32_t(a_Colour.b) << 16 | uint32_t(a_Colour.a) << 24;
}

// A walk over a scene's active list stops after this many nodes: the list links each node
// once, so only a list broken by bad data could hold the walk longer.
constexpr uint32_t kActiveWalkLimit = 1u << 20;

// Every bloc registers with the saving manager for every code but the saving passes.
inline void RegisterForSaving(CKObject* a_pBloc, int a_iCode) {
    if (a_iCode >= 4 && a_iCode <= 6) return;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(a_pBloc);
}

}  // namespace cinematic_blocs

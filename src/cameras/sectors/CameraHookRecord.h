#pragma once
// The hook record as the camera hooks write it back (kind 0): what CKHook::LoadHookRecord
// reads, so that a saved hook loads again.
#include "core/io/CKStream.h"
#include "gameplay/CKHook.h"
#include "graphics/scene/CNode.h"

namespace camerahooks {

inline void SaveHookRecord(const CKHookRoot* a_pHook, CKStream* a_pStream) { CKHook::SaveHookRecord(a_pHook, a_pStream); }

}  // namespace camerahooks

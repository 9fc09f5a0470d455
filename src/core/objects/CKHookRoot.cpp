/*
 * Gives a hook that overrides none of these a null component and two calls without effect.
 */
#include "core/objects/CKHookRoot.h"

CKObject* CKHookRoot::GetComponent(uint32_t) { return nullptr; }

void CKHookRoot::BindSounds(void*) {}

void CKHookRoot::OnNotice(void*) {}

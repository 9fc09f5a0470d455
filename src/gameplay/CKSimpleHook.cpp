/*
 * Hands notifications, record loading and the node state to static functions of CKHook, passing
 * itself, so these hooks share that handling without deriving from CKHook.
 */
#include "gameplay/CKSimpleHook.h"

#include "gameplay/CKHook.h"

int CKSimpleHook::Notify(int a_iCode) { return CKHook::NotifyNode(this, a_iCode); }

int CKSimpleHook::Load(CKStream* a_pStream, int a_iKind) { return CKHook::LoadHookRecord(this, a_pStream, a_iKind); }

int CKSimpleHook::AfterLoad(int a_iKind) {
    CKEntity::AfterLoad(a_iKind);
    return 1;
}

uint32_t CKSimpleHook::GetNodeState() { return CKHook::NodeStateOf(this); }

void CKSimpleHook::OnAnchorUpdate(CKTimer*) {}

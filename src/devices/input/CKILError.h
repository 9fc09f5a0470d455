#pragma once
// The input module's error class: the codes of the module, from 0x30000, and their texts
// (Windows-1252, as the core's).
#include "core/objects/CKError.h"
#include "devices/DevicesClassIds.h"

class CKILError : public CKError {
    K_DECLARE_CLASS(CKILError, CKError)
public:
    const char* GetMessage(int a_iCode) override;
};

// The codes the module's own code reports.
enum EILErrorCode : int {
    IL_ERR_FILTER_OUT_OF_MAX_STATE = 0x30005,
    IL_ERR_PAD_NOT_FOUND = 0x30024,
    IL_ERR_MAPPING_POINTER_NOT_FOUND = 0x30028,
    // Mapping data or a user configuration that the manager cannot hold (a count, index
    // or layout out of range, or a record cut short); it has no text of its own.
    IL_ERR_DAMAGED_DATA = 0x30029,
};

/*
 * The dynamic_cast turns a null or unrelated manager into a null answer.
 */
#include "graphics/interfaces/CKFlashManagerInterface.h"

#include "core/objects/CKObject.h"
#include "core/objects/CKYellowPages.h"

CKFlashManagerInterface* GetFlashManagerInterface() {
    return dynamic_cast<CKFlashManagerInterface*>(CKYellowPages::GetFlashManager());
}

/*
 * Finds the effect by its class id and answers null when the manager, the object or the expected
 * type is missing.
 */
#include "effects/screen/LevelPostRendering.h"

#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/postfx/CPostRenderingFx.h"

CPostRenderingFx* GetLevelPostRendering() {
    CKCoreManager* pCore = CKYellowPages::GetCoreManager();
    CKObject* pObject = pCore ? pCore->GetObjectById(CPostRenderingFx::kClassId) : nullptr;
    return dynamic_cast<CPostRenderingFx*>(pObject);
}

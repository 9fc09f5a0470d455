#pragma once
// The graphics module's error class: it turns the codes of the module, from 0x10000, into
// their texts (Windows-1252, as the core's).
#include "core/objects/CKError.h"
#include "graphics/GraphicsClassIds.h"

class CKGLError : public CKError {
    K_DECLARE_CLASS(CKGLError, CKError)
public:
    const char* GetMessage(int a_iCode) override;
};

// The codes the module's own code reports.
enum EGLErrorCode : int {
    GL_ERR_PLUGIN_ATTACHMENT_FAILED = 0x10000,
    GL_ERR_RENDERWARE_INITIALIZATION_FAILED = 0x10002,
    GL_ERR_RASTER_CREATION_FAILED = 0x10003,
    GL_ERR_RASTER_DESTRUCTION_FAILED = 0x10004,
    GL_ERR_TEXTURE_NOT_READ = 0x10016,
    GL_ERR_TEX_DICTIONARY_NOT_CREATED = 0x10017,
    GL_ERR_TEX_DICTIONARY_NOT_READ = 0x10018,
};

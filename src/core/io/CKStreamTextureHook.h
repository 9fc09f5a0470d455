#pragma once
// How a stream adds a use to a texture it read as a shared reference: the texture
// layer sits above the core and installs its routine at start-up.
using StreamTextureAddRef = void (*)(void* a_pTexture);
void SetStreamTextureAddRef(StreamTextureAddRef a_pfnAddRef);

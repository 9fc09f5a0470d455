#pragma once
// Texture references in records name a texture; the textures live in the graphics layer,
// above the core, which installs its reader here when it starts. Until then no name finds
// a texture.
//
// The reader answers the texture of that name with one reference taken for the caller,
// or null.
using TextureByNameReader = void* (*)(const char* a_szName);

// Answers the reader it replaces (null allowed: no texture is ever found).
TextureByNameReader SetTextureByNameReader(TextureByNameReader a_pfnReader);
TextureByNameReader GetTextureByNameReader();

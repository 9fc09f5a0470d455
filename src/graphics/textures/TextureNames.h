#pragma once
// What a texture's name decides: whether it gets mipmaps, and how a texture is found by
// name for the references that engine objects read.
class CKStream;
struct KitTexture;

// False for background, mechanism, hero, character, interface, display and icon
// textures (by their prefixes, in any case) and for names marked with "=" (or, without
// one, "@") followed somewhere by an "x" or an "o"; true for all others.
bool TextureWantsMipmaps(const char* a_szName);

// The texture of that name from the loaded dictionaries, with one reference added by the
// lookup; null when none holds it or the name's last path part is 32 characters or more.
KitTexture* ReadTextureByName(const char* a_szName);

// A texture reference in a record: the name read through the stream's reference resolver,
// with one reference added. Without a resolver the name is passed over and the answer is null.
KitTexture* ReadTextureReference(CKStream* a_pStream);

// What ReadTextureReference reads back: the name through the stream's reference writer, or
// without one as a 16-bit length and the characters (a null or empty name is none).
void WriteTextureReference(CKStream* a_pStream, const char* a_szName);
// The same for a texture (null: none).
void WriteTextureReference(CKStream* a_pStream, const KitTexture* a_pTexture);

// The GPU stand-in's 2D and cube textures: made with all their levels, filled level by level.
#include <vector>

#include "platform/real/RealGpuDevice.h"

namespace platform {

namespace {

// Bytes in one block of 4 by 4 pixels, not per pixel. LevelBytes uses it for compressed formats
// only.
uint32_t Bpp(GpuTextureFormat format) { return format == GpuTextureFormat::DXT1 ? 8 : 16; }

// This is only how GL stores the pixels: uploads are four bytes a pixel for both, and GL_RGB8
// drops the alpha.
GLint UncompressedFormat(GpuTextureFormat format) { return format == GpuTextureFormat::RGB8 ? GL_RGB8 : GL_RGBA8; }

// The exact size of one level's data. Compressed sizes round up to whole blocks: 5 by 5 in DXT1 is
// 2 * 2 blocks of 8 bytes, or 32, and 1 by 1 still takes a full block. Uncompressed, 5 by 5 is 100
// bytes, for RGB8 as well.
uint32_t LevelBytes(GpuTextureFormat format, int32_t width, int32_t height) {
    if (!IsCompressed(format)) return uint32_t(width) * uint32_t(height) * 4;
    return uint32_t((width + 3) / 4) * uint32_t((height + 3) / 4) * Bpp(format);
}

// The default case also catches uncompressed formats, so callers check IsCompressed first.
GLenum CompressedFormat(GpuTextureFormat format) {
    switch (format) {
        case GpuTextureFormat::DXT1: return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
        case GpuTextureFormat::DXT3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        default: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    }
}

// The image target of a 2D texture, or of one face of a cube.
GLenum ImageTarget(bool cube, int32_t face) { return cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D; }

// Binds the texture on its unit for an upload, leaving the first unit active.
void BindForUpload(RealGpu::Functions* gl, RealGpu::Device& d, const RealGpu::Device::Texture& texture) {
    // Cube textures have a unit of their own, so uploading one leaves the 2D binding alone. The
    // cache is updated with each bind because it has to mirror what GL has bound.
    if (texture.cube) {
        gl->ActiveTexture(GL_TEXTURE0 + kCubeUnit);
        gl->BindTexture(GL_TEXTURE_CUBE_MAP, texture.id);
        d.cache.cubeTexture = texture.id;
        gl->ActiveTexture(GL_TEXTURE0);
    } else {
        gl->ActiveTexture(GL_TEXTURE0);
        gl->BindTexture(GL_TEXTURE_2D, texture.id);
        d.cache.texture = texture.id;
    }
}

}  // namespace

// Allocates the texture with every level zeroed and returns its handle, or 0 if the request is
// refused or GL reports an error. Cube faces must be square, and compressed formats need the s3tc
// capability.
GpuTexture RealGpu::MakeTexture(int32_t width, int32_t height, GpuTextureFormat format, int32_t levels, bool cube) {
    if (!CurrentWindow() || width <= 0 || height <= 0 || levels <= 0 || levels > 16 || width > m_Caps.maxTextureSize ||
        height > m_Caps.maxTextureSize || (cube && width != height))
        return 0;
    if (IsCompressed(format) && !m_Caps.s3tc) return 0;
    Device& d = *m_pDevice;
    Functions* gl = m_pGl;
    while (gl->GetError() != GL_NO_ERROR) {
    }
    Device::Texture texture{0, width, height, levels, format, cube};
    gl->GenTextures(1, &texture.id);
    BindForUpload(gl, d, texture);
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // BindForUpload went back to the first unit, but the calls below act on the active unit, so
    // the cube unit has to be selected again.
    if (cube) gl->ActiveTexture(GL_TEXTURE0 + kCubeUnit);
    gl->TexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level is 1000, and mipmap filtering would treat a shorter chain as
    // incomplete. With levels 1 the limit is 0.
    gl->TexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    // Sized for level 0, the largest, so the same buffer serves the smaller levels and each face.
    std::vector<uint8_t> zero(LevelBytes(format, width, height), 0);
    for (int32_t face = 0; face < (cube ? 6 : 1); ++face) {
        const GLenum image = ImageTarget(cube, face);
        for (int32_t level = 0; level < levels; ++level) {
            // Each side halves per level and stops at 1, so 8 by 2 goes to 4 by 1, 2 by 1 and 1 by
            // 1.
            int32_t w = width >> level ? width >> level : 1, h = height >> level ? height >> level : 1;
            if (!IsCompressed(format))
                gl->TexImage2D(image, level, UncompressedFormat(format), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, zero.data());
            else
                gl->CompressedTexImage2D(image, level, CompressedFormat(format), w, h, 0, GLsizei(LevelBytes(format, w, h)),
                                         zero.data());
        }
    }
    if (cube) gl->ActiveTexture(GL_TEXTURE0);
    if (gl->GetError() != GL_NO_ERROR) {
        // Deleting a bound texture sets its binding back to 0, which is why the cache entry is
        // zeroed with it.
        gl->DeleteTextures(1, &texture.id);
        (cube ? d.cache.cubeTexture : d.cache.texture) = 0;
        return 0;
    }
    GpuTexture handle = d.next++;
    d.textures[handle] = texture;
    return handle;
}

// Replaces one level of one face, with the size and format it was made with. The cube argument
// must match the kind of texture, so a 2D handle passed to UploadCubeFace is refused.
bool RealGpu::UploadLevel(GpuTexture texture, bool cube, int32_t face, int32_t level, const void* data, uint32_t bytes) {
    if (!CurrentWindow() || !data) return false;
    Device& d = *m_pDevice;
    auto found = d.textures.find(texture);
    if (found == d.textures.end() || found->second.cube != cube || level < 0 || level >= found->second.levels ||
        face < 0 || face >= (cube ? 6 : 1))
        return false;
    const Device::Texture& t = found->second;
    int32_t w = t.width >> level ? t.width >> level : 1, h = t.height >> level ? t.height >> level : 1;
    // GL reads as many bytes as the size and format imply, so a short buffer would be read past
    // its end. Level 1 of an 8 by 8 DXT5 texture is 4 by 4 and takes exactly 16 bytes.
    if (bytes != LevelBytes(t.format, w, h)) return false;
    Functions* gl = m_pGl;
    while (gl->GetError() != GL_NO_ERROR) {
    }
    BindForUpload(gl, d, t);
    if (cube) gl->ActiveTexture(GL_TEXTURE0 + kCubeUnit);
    const GLenum image = ImageTarget(cube, face);
    if (!IsCompressed(t.format))
        gl->TexImage2D(image, level, UncompressedFormat(t.format), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    else
        gl->CompressedTexImage2D(image, level, CompressedFormat(t.format), w, h, 0, GLsizei(bytes), data);
    if (cube) gl->ActiveTexture(GL_TEXTURE0);
    return gl->GetError() == GL_NO_ERROR;
}

GpuTexture RealGpu::CreateTexture(int32_t width, int32_t height, GpuTextureFormat format, int32_t levels) {
    return MakeTexture(width, height, format, levels, false);
}

// A 2D texture counts as having the single face 0.
bool RealGpu::UploadTexture(GpuTexture texture, int32_t level, const void* data, uint32_t bytes) {
    return UploadLevel(texture, false, 0, level, data, bytes);
}

GpuTexture RealGpu::CreateCubeTexture(int32_t size, GpuTextureFormat format, int32_t levels) {
    return MakeTexture(size, size, format, levels, true);
}

// Faces are numbered 0 to 5 in GL's order: +X, -X, +Y, -Y, +Z, -Z.
bool RealGpu::UploadCubeFace(GpuTexture texture, int32_t face, int32_t level, const void* data, uint32_t bytes) {
    return UploadLevel(texture, true, face, level, data, bytes);
}

void RealGpu::DestroyTexture(GpuTexture texture) {
    if (!CurrentWindow()) return;
    Device& d = *m_pDevice;
    auto found = d.textures.find(texture);
    if (found == d.textures.end()) return;
    // GL drops the binding of a deleted texture and may issue its name again, so a name left in
    // the cache could pass for a new texture that was never bound.
    if (d.cache.texture == found->second.id) d.cache.texture = 0;
    if (d.cache.cubeTexture == found->second.id) d.cache.cubeTexture = 0;
    m_pGl->DeleteTextures(1, &found->second.id);
    d.textures.erase(found);
}

}  // namespace platform

// The GPU stand-in's vertex and index buffers, and its draws: each checks what it reads,
// sends the state that changed since the last one, then draws.
#include <cstring>

#include "platform/real/RealGpuDevice.h"

namespace platform {

namespace {

// A value not listed here wraps around as GL_REPEAT does. The result is a GLint because
// SamplerParameteri takes the wrap mode as one.
GLint AddressOf(GpuAddress address) {
    switch (address) {
        case GpuAddress::Mirror: return GL_MIRRORED_REPEAT;
        case GpuAddress::Clamp: return GL_CLAMP_TO_EDGE;
        case GpuAddress::Border: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

// True when the value differs from the one last sent (and remembers it).
bool Changed(RealGpu::Device::UniformSlot& slot, const void* data, uint32_t size) {
    // A location of -1 means the linked program has no such uniform, so there is nothing to send
    // and the slot stays untouched.
    if (slot.location < 0) return false;
    // The size belongs to the comparison because light arrays vary in length: after three lights
    // (36 bytes), two lights (24 bytes) count as changed even when those two are the same. Floats
    // are compared as bytes, so 0.0 and -0.0 differ, which costs one extra send.
    if (slot.known && slot.size == size && std::memcmp(slot.bytes, data, size) == 0) return false;
    // No bounds check here: the caller's size must fit the slot, which has room for a 4x4 matrix
    // (64 bytes) or kMaxLights vectors of 12 bytes, whichever is larger.
    std::memcpy(slot.bytes, data, size);
    slot.size = size;
    slot.known = true;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- buffers

GpuBuffer RealGpu::CreateBuffer(GpuBufferKind kind, uint32_t bytes, const void* data, bool dynamic) {
    // 0 is the failure result. Handles are counted from 1, and FindDrawInputs reads an index
    // handle of 0 as a draw without indices.
    if (!CurrentWindow() || bytes == 0) return 0;
    Device& d = *m_pDevice;
    Functions* gl = m_pGl;
    GLuint id = 0;
    gl->GenBuffers(1, &id);
    GLenum binding = kind == GpuBufferKind::Vertex ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
    // This bind goes past the comparisons that the draws make, so the cache has to record it at
    // once. With a stale entry, a later draw would take its own buffer for bound and read from
    // this one.
    gl->BindBuffer(binding, id);
    (kind == GpuBufferKind::Vertex ? d.cache.arrayBuffer : d.cache.elementBuffer) = id;
    // With null data GL reserves the bytes and leaves their contents undefined until UpdateBuffer
    // fills them.
    gl->BufferData(binding, GLsizeiptr(bytes), data, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    // The caller gets the device's own number, not the GL name; each later use looks it up in the
    // map again.
    GpuBuffer handle = d.next++;
    d.buffers[handle] = Device::Buffer{id, kind, bytes};
    return handle;
}

// Overwrites part of a buffer and never grows it. A handle the device lacks, null data or a range
// past the end returns false before GL is touched.
bool RealGpu::UpdateBuffer(GpuBuffer buffer, uint32_t offset, uint32_t bytes, const void* data) {
    if (!CurrentWindow() || !data) return false;
    Device& d = *m_pDevice;
    auto found = d.buffers.find(buffer);
    // The sum is made in 64 bits: in 32 bits an offset of 0xFFFFFFF0 plus 0x20 bytes would wrap to
    // 0x10 and pass. A range ending exactly at the buffer's size is allowed.
    if (found == d.buffers.end() || uint64_t(offset) + bytes > found->second.size) return false;
    const Device::Buffer& b = found->second;
    GLenum binding = b.kind == GpuBufferKind::Vertex ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
    m_pGl->BindBuffer(binding, b.id);
    (b.kind == GpuBufferKind::Vertex ? d.cache.arrayBuffer : d.cache.elementBuffer) = b.id;
    m_pGl->BufferSubData(binding, GLintptr(offset), GLsizeiptr(bytes), data);
    // The same buffer at the same place may now hold another layout's bytes.
    d.cache.layoutKnown = d.cache.layoutKnown && d.cache.layout.buffer != b.id;
    return true;
}

// An unknown handle is ignored, so destroying a buffer twice does no harm. When the context is not
// current on this thread, nothing is deleted and the record stays in the map.
void RealGpu::DestroyBuffer(GpuBuffer buffer) {
    if (!CurrentWindow()) return;
    Device& d = *m_pDevice;
    auto found = d.buffers.find(buffer);
    if (found == d.buffers.end()) return;
    GLuint id = found->second.id;
    // GL drops its bindings of a deleted buffer in the current context and may give the same name
    // to the next one made. If the cache kept the old name, that new buffer would look bound
    // already and its bind would be skipped.
    if (d.cache.arrayBuffer == id) d.cache.arrayBuffer = 0;
    if (d.cache.elementBuffer == id) d.cache.elementBuffer = 0;
    // The same holds for the attribute pointers: a new buffer with the reused name, offset and
    // layout would otherwise match, and they would not be set again.
    if (d.cache.layout.buffer == id) d.cache.layoutKnown = false;
    m_pGl->DeleteBuffers(1, &id);
    d.buffers.erase(found);
}

// ---------------------------------------------------------------- drawing

namespace {

// What a draw reads: its buffers and texture, found and checked.
struct DrawInputs {
    // These point at records inside the device's maps and own nothing. They hold only until the
    // record is erased, so they must not be kept beyond the draw.
    const RealGpu::Device::Buffer* vertices = nullptr;
    const RealGpu::Device::Buffer* indices = nullptr;  // null: the vertices in order
    const RealGpu::Device::Texture* texture = nullptr;
    // Set only when the layout has both bone indices and bone weights and is not in screen space.
    bool skinned = false;
};

// What the steps of a draw send through, and the count of the state calls they send.
struct DrawContext {
    RealGpu::Functions* gl;
    RealGpu::Device& d;
    // Refers to the device's running total. It counts steps rather than single GL calls: binding a
    // cube texture takes three calls and adds one, and binding an index buffer adds none.
    uint64_t& stateChanges;
    bool first;  // the cache holds nothing yet: every state is sent
};

// False when the call names a buffer or texture the device lacks, or reads outside its buffers.
bool FindDrawInputs(const RealGpu::Device& d, const GpuState& state, const GpuDrawCall& call, DrawInputs* inputs) {
    const GpuVertexLayout& layout = state.layout;

    // What the call reads must lie inside its buffers.
    auto vertices = d.buffers.find(call.vertices);
    // The vertex count must be given for indexed draws too, since the range check below is made
    // from it.
    if (vertices == d.buffers.end() || vertices->second.kind != GpuBufferKind::Vertex || layout.stride == 0 ||
        call.vertexCount == 0)
        return false;
    // Screen-space positions are four floats (16 bytes), the others three (12 bytes). The position
    // is required; for the other attributes a negative offset means absent. Each one present must
    // end within the stride: at a stride of 24, a normal at 12 ends at 24 and passes, but a colour
    // at 24 would end at 28 and fails.
    int positionSize = layout.screenSpace ? 16 : 12;
    if (layout.position < 0 || layout.position + positionSize > layout.stride ||
        (layout.normal >= 0 && layout.normal + 12 > layout.stride) ||
        (layout.colour >= 0 && layout.colour + 4 > layout.stride) || (layout.uv >= 0 && layout.uv + 8 > layout.stride) ||
        (layout.boneIndices >= 0 && layout.boneIndices + 4 > layout.stride) ||
        (layout.boneWeights >= 0 && layout.boneWeights + 16 > layout.stride))
        return false;
    bool skinned = layout.boneIndices >= 0 && layout.boneWeights >= 0 && !layout.screenSpace;
    // The program's bone array has room for maxBones matrices, and SendUniforms later sends
    // boneCount of them straight from state.bones, so both are checked here.
    if (skinned && (state.boneCount <= 0 || state.boneCount > d.maxBones || !state.bones)) return false;
    // Offset 64 with 4 vertices of 32 bytes needs a buffer of at least 64 + 128 = 192 bytes. The
    // casts keep a large count times the stride from wrapping in 32 bits.
    if (uint64_t(call.vertexOffset) + uint64_t(call.vertexCount) * layout.stride > vertices->second.size) return false;
    const RealGpu::Device::Buffer* indices = nullptr;
    if (call.indices) {
        auto found = d.buffers.find(call.indices);
        // Indices are 16 bits wide, hence the 2: firstIndex 6 with 6 indices needs 24 bytes.
        if (found == d.buffers.end() || found->second.kind != GpuBufferKind::Index || call.indexCount == 0 ||
            (uint64_t(call.firstIndex) + call.indexCount) * 2 > found->second.size)
            return false;
        indices = &found->second;
    }
    const RealGpu::Device::Texture* texture = nullptr;
    // Handle 0 draws untextured. Any other handle must exist, or the whole draw is refused.
    if (state.texture) {
        auto found = d.textures.find(state.texture);
        if (found == d.textures.end()) return false;
        texture = &found->second;
    }
    *inputs = DrawInputs{&vertices->second, indices, texture, skinned};
    return true;
}

// Depth, blending, culling, winding and fill.
void SendFixedState(DrawContext& s, const GpuState& state) {
    RealGpu::Functions* gl = s.gl;
    RealGpu::Device::Cache& c = s.d.cache;
    const bool first = s.first;
    // The cached flag is taken by reference, so each call compares and updates its own field. On
    // the first draw the comparison is passed over, since the cache then says nothing about GL's
    // real state.
    auto toggle = [&](GLenum cap, bool on, bool& cached) {
        if (!first && cached == on) return;
        on ? gl->Enable(cap) : gl->Disable(cap);
        cached = on;
        ++s.stateChanges;
    };
    toggle(GL_DEPTH_TEST, state.depthTest, c.depthTest);
    GLenum depthFunc = GlCompare(state.depthFunc);
    if (first || c.depthFunc != depthFunc) {
        gl->DepthFunc(depthFunc);
        c.depthFunc = depthFunc;
        ++s.stateChanges;
    }
    if (first || c.depthWrite != state.depthWrite) {
        gl->DepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
        c.depthWrite = state.depthWrite;
        ++s.stateChanges;
    }
    toggle(GL_BLEND, state.blend, c.blend);
    GLenum src = GlBlend(state.srcBlend), dst = GlBlend(state.dstBlend);
    if (state.blend && (first || c.srcBlend != src || c.dstBlend != dst)) {
        gl->BlendFunc(src, dst);
        c.srcBlend = src;
        c.dstBlend = dst;
        ++s.stateChanges;
    }
    toggle(GL_CULL_FACE, state.cull != GpuCull::None, c.cull);
    GLenum cullFace = state.cull == GpuCull::Front ? GL_FRONT : GL_BACK;
    if (state.cull != GpuCull::None && (first || c.cullFace != cullFace)) {
        gl->CullFace(cullFace);
        c.cullFace = cullFace;
        ++s.stateChanges;
    }
    // Targets are drawn upside down (see SetViewport), which turns the winding over.
    GLenum frontFace = s.d.flipped ? GL_CW : GL_CCW;
    // The winding depends on the bound target as well as on the state, so two draws with an equal
    // GpuState can still need different values here.
    if (first || c.frontFace != frontFace) {
        gl->FrontFace(frontFace);
        c.frontFace = frontFace;
        ++s.stateChanges;
    }
    GLenum polygonMode = state.fill == GpuFill::Point ? GL_POINT : state.fill == GpuFill::Wire ? GL_LINE : GL_FILL;
    if (first || c.polygonMode != polygonMode) {
        // The core profile accepts only GL_FRONT_AND_BACK here, so both faces share one fill mode.
        gl->PolygonMode(GL_FRONT_AND_BACK, polygonMode);
        c.polygonMode = polygonMode;
        ++s.stateChanges;
    }
}

// The shade mode's program, and the uniforms of it that changed.
void SendUniforms(DrawContext& s, const GpuState& state, const DrawInputs& inputs) {
    RealGpu::Functions* gl = s.gl;
    RealGpu::Device& d = s.d;
    RealGpu::Device::Cache& c = d.cache;
    const GpuVertexLayout& layout = state.layout;
    const RealGpu::Device::Texture* texture = inputs.texture;
    RealGpu::Device::Program& program = d.programs[state.shade == GpuShade::Flat ? 1 : 0];
    // The program must be current before the uniforms below, because glUniform calls write to the
    // program in use. GL keeps uniform values per program, which is why each has its own slots and
    // a switch between smooth and flat loses nothing.
    if (s.first || c.program != program.id) {
        gl->UseProgram(program.id);
        c.program = program.id;
        ++s.stateChanges;
    }
    // The slots carry their own known flags and do not look at s.first. Code that sets a uniform
    // of these programs elsewhere must clear that slot's flag, or the old value is taken for
    // current.
    RealGpu::Device::UniformSlot* u = program.slots;
    auto matrix = [&](EUniform slot, const float* value) {
        if (Changed(u[slot], value, 64)) {
            gl->UniformMatrix4fv(u[slot].location, 1, GL_FALSE, value);
            ++s.stateChanges;
        }
    };
    auto integer = [&](EUniform slot, int value) {
        if (Changed(u[slot], &value, sizeof(value))) {
            gl->Uniform1i(u[slot].location, value);
            ++s.stateChanges;
        }
    };
    auto number = [&](EUniform slot, float value) {
        if (Changed(u[slot], &value, sizeof(value))) {
            gl->Uniform1f(u[slot].location, value);
            ++s.stateChanges;
        }
    };
    auto vec3 = [&](EUniform slot, const float* value, int count) {
        if (Changed(u[slot], value, uint32_t(12 * count))) {
            gl->Uniform3fv(u[slot].location, count, value);
            ++s.stateChanges;
        }
    };
    auto vec4 = [&](EUniform slot, const float* value) {
        if (Changed(u[slot], value, 16)) {
            gl->Uniform4fv(u[slot].location, 1, value);
            ++s.stateChanges;
        }
    };
    integer(U_SCREEN, layout.screenSpace ? 1 : 0);
    if (layout.screenSpace) {
        // An empty viewport goes out as 1 by 1, so the program never gets a size of zero.
        float size[2] = {float(d.viewport[2] > 0 ? d.viewport[2] : 1), float(d.viewport[3] > 0 ? d.viewport[3] : 1)};
        if (Changed(u[U_SCREEN_SIZE], size, sizeof(size))) {
            gl->Uniform2f(u[U_SCREEN_SIZE].location, size[0], size[1]);
            ++s.stateChanges;
        }
    } else {
        // Screen-space draws skip this branch, so the program keeps its last matrices and
        // U_SKINNED value until the next draw that is not in screen space.
        matrix(U_WORLD, state.world);
        matrix(U_VIEW, state.view);
        matrix(U_PROJECTION, state.projection);
        integer(U_SKINNED, inputs.skinned ? 1 : 0);
        // Bones change every frame: sent with every skinned draw.
        if (inputs.skinned && u[U_BONES].location >= 0) {
            // FindDrawInputs has already held boneCount between 1 and maxBones.
            gl->UniformMatrix4fv(u[U_BONES].location, state.boneCount, GL_FALSE, state.bones);
            ++s.stateChanges;
        }
    }
    number(U_FLIP_Y, d.flipped ? -1.0f : 1.0f);
    integer(U_HAS_COLOUR, layout.colour >= 0 ? 1 : 0);
    bool lighting = state.lighting && !layout.screenSpace;
    integer(U_LIGHTING, lighting ? 1 : 0);
    integer(U_VERTEX_ALPHA, state.vertexAlpha ? 1 : 0);
    vec4(U_MATERIAL, state.materialColour);
    if (lighting) {
        vec3(U_AMBIENT, state.ambient, 1);
        number(U_MATERIAL_AMBIENT, state.materialAmbient);
        number(U_MATERIAL_DIFFUSE, state.materialDiffuse);
        // The clamp also protects the two local arrays below: a negative count becomes 0, and one
        // above kMaxLights becomes kMaxLights.
        int lights = state.lightCount < 0 ? 0 : state.lightCount > GpuState::kMaxLights ? GpuState::kMaxLights : state.lightCount;
        integer(U_LIGHT_COUNT, lights);
        if (lights) {
            float directions[GpuState::kMaxLights * 3], colours[GpuState::kMaxLights * 3];
            for (int i = 0; i < lights; ++i)
                for (int k = 0; k < 3; ++k) {
                    // The state keeps direction and colour together per light, while the program
                    // takes two packed arrays. Light 2's direction goes to elements 6, 7 and 8.
                    directions[i * 3 + k] = state.lights[i].direction[k];
                    colours[i * 3 + k] = state.lights[i].colour[k];
                }
            vec3(U_LIGHT_DIRECTION, directions, lights);
            vec3(U_LIGHT_COLOUR, colours, lights);
        }
    }
    integer(U_TEXTURE_TRANSFORM, state.textureTransform && texture ? 1 : 0);
    if (state.textureTransform && texture) matrix(U_TEXTURE_MATRIX, state.textureMatrix);
    integer(U_TEXTURED, texture ? 1 : 0);
    integer(U_TEXTURE, 0);
    integer(U_CUBE, texture && texture->cube ? 1 : 0);
    // Sent for untextured draws too. Sampler uniforms start at unit 0, and GL refuses a draw whose
    // 2D and cube samplers share a unit, even if the shader reads neither.
    integer(U_CUBE_TEXTURE, kCubeUnit);
    integer(U_ALPHA_FUNC, int(state.alphaFunc));
    // The reference goes out unscaled, unlike the fog colour below, whose bytes are divided by 255
    // (51 becomes 0.2).
    number(U_ALPHA_REF, float(state.alphaRef));
    bool fog = state.fog && !layout.screenSpace;
    integer(U_FOG, fog ? 1 : 0);
    if (fog) {
        integer(U_FOG_TYPE, int(state.fogType));
        float fogColour[3] = {state.fogColour.r / 255.0f, state.fogColour.g / 255.0f, state.fogColour.b / 255.0f};
        vec3(U_FOG_COLOUR, fogColour, 1);
        number(U_FOG_START, state.fogStart);
        number(U_FOG_END, state.fogEnd);
        number(U_FOG_DENSITY, state.fogDensity);
    }
}

// The texture on its unit, and the sampler of the state's filter and addressing (made at
// its first use).
void BindDrawTexture(DrawContext& s, const GpuState& state, const RealGpu::Device::Texture& texture) {
    RealGpu::Functions* gl = s.gl;
    RealGpu::Device::Cache& c = s.d.cache;
    // Each unit has its own cache entry, so changing between a 2D and a cube texture leaves the
    // other binding in place.
    GLuint& bound = texture.cube ? c.cubeTexture : c.texture;
    if (s.first || bound != texture.id) {
        if (texture.cube) {
            gl->ActiveTexture(GL_TEXTURE0 + kCubeUnit);
            gl->BindTexture(GL_TEXTURE_CUBE_MAP, texture.id);
        }
        // Unit 0 is active again on leaving, whichever kind of texture was bound.
        gl->ActiveTexture(GL_TEXTURE0);
        if (!texture.cube) gl->BindTexture(GL_TEXTURE_2D, texture.id);
        bound = texture.id;
        ++s.stateChanges;
    }
    // A new key inserts a 0 here. The reference points into the map, so GenSamplers writes the new
    // name straight into its entry.
    GLuint& sampler = s.d.samplers[SamplerKey(state)];
    if (!sampler) {
        static const GLint kMin[] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR,
                                     GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
        // Magnification has no mipmap modes, so each mipmap filter falls back to its part within a
        // level: entry 3, GL_NEAREST_MIPMAP_LINEAR, pairs with GL_NEAREST. The remainder keeps the
        // index inside both tables.
        static const GLint kMag[] = {GL_NEAREST, GL_LINEAR, GL_NEAREST, GL_NEAREST, GL_LINEAR, GL_LINEAR};
        gl->GenSamplers(1, &sampler);
        gl->SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, kMin[uint32_t(state.filter) % 6]);
        gl->SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, kMag[uint32_t(state.filter) % 6]);
        gl->SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressOf(state.addressU));
        gl->SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressOf(state.addressV));
        float borderColour[4] = {state.borderColour.r / 255.0f, state.borderColour.g / 255.0f,
                                 state.borderColour.b / 255.0f, state.borderColour.a / 255.0f};
        // SamplerKey leaves the border colour out unless an axis uses Border. Other samplers keep
        // the colour of the state that first made them, which their wrap modes do not read.
        gl->SamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, borderColour);
    }
    GLuint& boundSampler = texture.cube ? c.cubeSampler : c.sampler;
    if (s.first || boundSampler != sampler) {
        gl->BindSampler(texture.cube ? kCubeUnit : 0, sampler);
        boundSampler = sampler;
        ++s.stateChanges;
    }
}

// The vertex array pointed at the vertices as the layout lays them out.
void BindDrawLayout(DrawContext& s, const GpuVertexLayout& layout, const GpuDrawCall& call, GLuint vertexBuffer) {
    RealGpu::Device::Cache& c = s.d.cache;
    RealGpu::Device::Layout wanted{vertexBuffer, call.vertexOffset, layout};
    if (s.first || !c.layoutKnown || !(c.layout == wanted)) {
        // VertexAttribPointer records whichever buffer is bound to GL_ARRAY_BUFFER at the time, so
        // the bind must come before GlPointAttributes.
        if (c.arrayBuffer != wanted.buffer) {
            s.gl->BindBuffer(GL_ARRAY_BUFFER, wanted.buffer);
            c.arrayBuffer = wanted.buffer;
        }
        GlPointAttributes(s.gl, layout, call.vertexOffset);
        c.layout = wanted;
        c.layoutKnown = true;
        ++s.stateChanges;
    }
}

void IssueDraw(DrawContext& s, const GpuDrawCall& call, const RealGpu::Device::Buffer* indices) {
    RealGpu::Functions* gl = s.gl;
    RealGpu::Device::Cache& c = s.d.cache;
    GLenum mode = GlPrimitive(call.primitive);
    if (indices) {
        // In GL the index buffer binding belongs to the vertex array, so this cache entry holds
        // only while the same vertex array stays bound.
        if (c.elementBuffer != indices->id) {
            gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->id);
            c.elementBuffer = indices->id;
        }
        // With an index buffer bound, GL reads this pointer as a byte offset: firstIndex 6 gives
        // 12.
        gl->DrawElements(mode, GLsizei(call.indexCount), GL_UNSIGNED_SHORT,
                         reinterpret_cast<const void*>(uintptr_t(call.firstIndex) * 2));
    } else {
        // Starts at vertex 0 because vertexOffset is already in the attribute pointers.
        gl->DrawArrays(mode, 0, GLsizei(call.vertexCount));
    }
}

}  // namespace

bool RealGpu::Draw(const GpuState& state, const GpuDrawCall& call) {
    if (!CurrentWindow()) return false;
    DrawInputs inputs;
    // All checks come before the first GL call, so a refused draw leaves both the GL state and the
    // cache as they were.
    if (!FindDrawInputs(*m_pDevice, state, call, &inputs)) return false;
    DrawContext context{m_pGl, *m_pDevice, m_ui64StateChanges, !m_pDevice->cache.known};
    SendFixedState(context, state);
    SendUniforms(context, state, inputs);
    if (inputs.texture) BindDrawTexture(context, state, *inputs.texture);
    BindDrawLayout(context, state.layout, call, inputs.vertices->id);
    // Set only after the steps above, which read the old value through context.first. Setting it
    // earlier than the context is built would make the first draw trust an empty cache.
    m_pDevice->cache.known = true;
    IssueDraw(context, call, inputs.indices);
    return true;
}

}  // namespace platform

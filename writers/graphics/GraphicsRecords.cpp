/*
 * Supplies test data for graphics loading in two forms: writers that emit spec fields in record
 * order, and generators that compute a box mesh, an emitter atomic and small textures. The writers
 * are closures holding copies of what they need, so the caller's spec may be gone by the time they
 * run, and larger records reuse the node and geometry writers as their prefix. Counts can be
 * overridden separately from the lists they describe. Most generated textures are painted as RGBA
 * and passed through one routine that builds the level chain and swaps the channel order, while
 * the stone texture is block compressed instead.
 */
#include "writers/graphics/GraphicsRecords.h"

#include <algorithm>
#include <cmath>

#include "platform/kit/particles/KitParticle.h"
#include "writers/formats/TwoDChunks.h"

namespace testdata {

void WriteNodeMatrix(ByteWriter& out, const NodeMatrix& m) {
    for (float v : m.right) out.F32(v);
    // One extra word follows every vector of the matrix. The first carries the matrix flags and
    // the other three are zero, so dropping one would shift the rest of the record.
    out.U32(m.flags);
    for (float v : m.up) out.F32(v);
    out.U32(0);
    for (float v : m.at) out.F32(v);
    out.U32(0);
    for (float v : m.pos) out.F32(v);
    out.U32(0);
}

namespace {
// This is the common prefix of branch and node records. Records that lack the child reference,
// such as scene lights and anchors, repeat the earlier fields themselves instead of calling it.
void WriteBranch(ByteWriter& out, const NodeSpec& s) {
    WriteNodeMatrix(out, s.matrix);
    out.Ref(s.parent).U32(s.flags).U8(s.bone).Ref(s.nextSibling);
    out.Ref(s.firstChild);
}
// A node is a branch with two more fields, so any change to the branch layout also moves the
// fields of sector roots, zone nodes and clones.
void WriteNode(ByteWriter& out, const NodeSpec& s) {
    WriteBranch(out, s);
    out.Ref(s.firstRenderable).F32(s.maxDistanceSq);
}
}  // namespace

Record BranchRecord(NodeSpec spec) {
    return [spec](ByteWriter& out) { WriteBranch(out, spec); };
}

Record NodeRecord(NodeSpec spec) {
    return [spec](ByteWriter& out) { WriteNode(out, spec); };
}

Record SectorRootRecord(NodeSpec spec, int32_t sectorNumber) {
    return [spec, sectorNumber](ByteWriter& out) {
        WriteNode(out, spec);
        out.I32(sectorNumber).Ref(kNoRef);
    };
}

Record GeometryRecord(GeometrySpec spec) {
    return [spec](ByteWriter& out) {
        out.Ref(spec.batchLeader).Ref(spec.lightSet).U32(spec.flags);
        out.Ref(spec.nextGeometry).Ref(spec.material).Ref(spec.attached);
        for (uint8_t c : spec.colour) out.U8(c);
        // Flag 0x4000 drops the whole geometry source. Otherwise a byte tells which form follows:
        // 1 and an embedded atomic, or 0 and a reference to the geometry being cloned. The fog
        // byte closes the record in all three cases.
        if (!(spec.flags & 0x4000)) {
            if (!spec.atomic.empty()) {
                out.U8(1).Raw(spec.atomic);
            } else {
                out.U8(0).Ref(spec.cloneOf);
            }
        }
        out.U8(spec.fog);
    };
}

Record MaterialRecord(MaterialSpec spec, std::vector<uint8_t> alphaRefs) {
    return [spec, alphaRefs](ByteWriter& out) {
        out.Ref(spec.geometry).U32(spec.flags);
        // The four bits from bit 3 select the alpha reference block when they equal 9. Flags of
        // 0x48 do so, since 0x48 shifted right by 3 is 9.
        if (((spec.flags >> 3) & 0xF) == 9) {
            out.U8(static_cast<uint8_t>(alphaRefs.size()));
            // The block has a fixed length of seven slots, padded with zeros, whatever the count
            // byte before it says. Three references give a count of 3, three values and four
            // zeros; entries past the seventh are not written.
            for (size_t i = 0; i < 7; ++i) out.U8(i < alphaRefs.size() ? alphaRefs[i] : 0);
        }
        out.F32(spec.value);
    };
}

Record TextureDictionaryRecord(const std::vector<NativeTextureSpec>& textures) {
    // The chunk is encoded at once rather than when the record is written, so the closure keeps
    // the finished bytes and not the texture list.
    Bytes chunk = TexDictionaryChunk(textures);
    return [chunk](ByteWriter& out) { out.U8(1).Raw(chunk); };
}

Record GraphicRecord(RendererSpec spec) {
    return [spec](ByteWriter& out) {
        out.Ref(spec.rootA).Ref(spec.rootB).U32(spec.background).F32(spec.value).U32(spec.flags);
        // An explicit count changes only this word. The loop below still writes every reference in
        // the list, which lets a record claim more or fewer renderables than it holds.
        out.U32(spec.renderableCount.value_or(static_cast<uint32_t>(spec.renderables.size())));
        for (int32_t r : spec.renderables) out.Ref(r);
        out.Raw(TextureStoreRecord(spec.storeEntries, spec.storeDictionary, spec.storeCount));
    };
}

// ---------------------------------------------------------------- procedural content

SceneGeometry BoxGeometry(float hx, float hy, float hz, float a_fTile, const std::string& a_szTexture,
                          std::array<uint8_t, 4> a_Colour) {
    struct Face {
        float n[3], u[3], v[3];
    };
    // Each face: its normal and the two in-plane axes, chosen so that u x v = n (counter-
    // clockwise seen from outside).
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    // Indexed by axis, so that the face loop can pick the half size matching whichever axis a
    // normal or in-plane vector points along.
    const float half[3] = {hx, hy, hz};
    std::vector<float> positions, normals, uvs;
    std::vector<SceneTriangle> triangles;
    for (int f = 0; f < 6; ++f) {
        const Face& face = faces[f];
        // Each in-plane vector has one non-zero component, so the sum picks out the half size
        // along it. For the +x face, u lies on z and v on y, giving extentU = hz and extentV = hy.
        float extentU = 0, extentV = 0;
        for (int k = 0; k < 3; ++k) {
            extentU += std::fabs(face.u[k]) * half[k];
            extentV += std::fabs(face.v[k]) * half[k];
        }
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        // Every face gets four vertices of its own, 24 in all, because corners shared between
        // faces would need different normals and texture coordinates. The index base is taken
        // before this face's vertices are added.
        uint16_t base = static_cast<uint16_t>(positions.size() / 3);
        for (const auto& c : corners) {
            for (int k = 0; k < 3; ++k) {
                // Start at the face's centre and step to the corner along both axes. With half
                // sizes 1, 2, 3 the first corner of the +x face is (1, -2, 3): 1 from the normal,
                // -2 from v and +3 from the negated u.
                float p = face.n[k] * half[k] + c[0] * face.u[k] * extentU + c[1] * face.v[k] * extentV;
                positions.push_back(p);
                normals.push_back(face.n[k]);
            }
            // Coordinates count tiles, so the texture keeps its scale whatever the box size: an
            // extent of 2 with a tile of 1 runs from 0 to 4. The second coordinate is flipped to
            // be 0 at the top of the face. a_fTile must not be zero.
            uvs.push_back((c[0] + 1) * extentU / a_fTile);
            uvs.push_back((1 - c[1]) * extentV / a_fTile);
        }
        // Both triangles start at the first corner and share the diagonal to the third. They keep
        // the corners' counter-clockwise order, so reordering the indices would turn the face
        // inwards.
        triangles.push_back({{base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)}, 0});
        triangles.push_back({{base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)}, 0});
    }
    SceneGeometry g;
    g.m_ui32Format = 0x00010076;  // positions, textured, normals, lit, modulated colour; one set
    g.m_ui32Vertices = static_cast<uint32_t>(positions.size() / 3);
    g.m_Triangles = triangles;
    SceneMaterial material;
    material.m_aui8Colour[0] = a_Colour[0];
    material.m_aui8Colour[1] = a_Colour[1];
    material.m_aui8Colour[2] = a_Colour[2];
    material.m_aui8Colour[3] = a_Colour[3];
    material.m_szTexture = a_szTexture;
    g.m_Materials = {material};
    g.m_MaterialEntries = {-1};
    // The vertex arrays follow the struct's header in the order the reader takes them:
    // texture coordinates, triangles, then the morph target's sphere, positions and normals.
    g.m_bPositions = true;
    g.m_bNormals = true;
    g.m_Positions = positions;
    g.m_Normals = normals;
    g.m_TexCoords = uvs;
    // The box is centred on the origin, so the sphere's radius is the half diagonal: half sizes 1,
    // 2 and 2 give 3.
    g.m_afSphere = {0, 0, 0, std::sqrt(hx * hx + hy * hy + hz * hz)};
    // The mesh chunk repeats the triangles as a flat list of 36 indices under material 0. It is
    // derived from the same triangles so that the two cannot disagree.
    std::vector<uint32_t> indices;
    for (const SceneTriangle& t : triangles)
        for (uint16_t i : t.m_aui16Vertex) indices.push_back(i);
    g.m_ExtensionChildren = {BinMeshChunk(0, {{0u, indices}})};
    return g;
}

Bytes StandaloneAtomic(const SceneGeometry& a_Geometry) { return AtomicChunk(0, 0, 5, GeometryChunk(a_Geometry)); }

namespace {
// Writes one RGBA level as the device stores 8888: blue, green, red, alpha.
Bytes Bgra(const std::vector<uint8_t>& a_Rgba) {
    Bytes out(a_Rgba.size());
    // Works on whole texels only, and swaps red and blue while green and alpha keep their places.
    // Leftover bytes after the last full texel would stay zero.
    for (size_t i = 0; i + 3 < a_Rgba.size(); i += 4) {
        out[i] = a_Rgba[i + 2];
        out[i + 1] = a_Rgba[i + 1];
        out[i + 2] = a_Rgba[i];
        out[i + 3] = a_Rgba[i + 3];
    }
    return out;
}

// The next level by averaging 2x2 blocks.
std::vector<uint8_t> HalfLevel(const std::vector<uint8_t>& a_Rgba, uint32_t a_ui32Side) {
    // The side never falls below 1, so shrinking a 1x1 level yields another 1x1 level instead of
    // an empty one.
    uint32_t half = std::max(1u, a_ui32Side / 2);
    std::vector<uint8_t> out(half * half * 4);
    for (uint32_t y = 0; y < half; ++y)
        for (uint32_t x = 0; x < half; ++x)
            for (uint32_t c = 0; c < 4; ++c) {
                uint32_t sum = 0;
                for (uint32_t dy = 0; dy < 2; ++dy)
                    for (uint32_t dx = 0; dx < 2; ++dx) {
                        // The clamp matters at side 1, where the second sample of each pair would
                        // lie outside the image. There the one texel is read four times and its
                        // value is unchanged.
                        uint32_t sx = std::min(a_ui32Side - 1, 2 * x + dx), sy = std::min(a_ui32Side - 1, 2 * y + dy);
                        sum += a_Rgba[(sy * a_ui32Side + sx) * 4 + c];
                    }
                // Four bytes add up to at most 1020, so the quotient fits a byte; the remainder is
                // dropped. Alpha is averaged like the colours and does not weight them.
                out[(y * half + x) * 4 + c] = static_cast<uint8_t>(sum / 4);
            }
    return out;
}

// Counts the full-size level and every halving down to 1: a side of 64 gives 64, 32, 16, 8, 4, 2,
// 1, which is 7 levels.
uint32_t LevelCount(uint32_t a_ui32Side) {
    uint32_t n = 1;
    while (a_ui32Side > 1) {
        a_ui32Side /= 2;
        ++n;
    }
    return n;
}

// Expects a square image of side x side RGBA texels. The pixel vector is taken by value because
// the loop overwrites it with each smaller level.
NativeTextureSpec Rgba8888(const std::string& a_szName, uint32_t a_ui32Side, std::vector<uint8_t> a_Rgba) {
    NativeTextureSpec spec;
    spec.m_Name = a_szName;
    spec.m_ui32Filter = 0x1106;  // trilinear, wrap in u and v
    spec.m_ui32Format = 0x500 | 0x8000;
    spec.m_ui32D3DFormat = 21;
    spec.m_ui8Depth = 32;
    spec.m_ui16Width = spec.m_ui16Height = static_cast<uint16_t>(a_ui32Side);
    spec.m_ui8Levels = static_cast<uint8_t>(LevelCount(a_ui32Side));
    uint32_t side = a_ui32Side;
    for (uint32_t level = 0; level < spec.m_ui8Levels; ++level) {
        // Store first, then shrink, so that level 0 is the full image. The halving works on the
        // RGBA copy, not on the swapped bytes. The pass after the 1x1 level computes one more
        // image that is not stored.
        spec.m_Levels.push_back(Bgra(a_Rgba));
        a_Rgba = HalfLevel(a_Rgba, side);
        side = std::max(1u, side / 2);
    }
    return spec;
}

// A cheap repeatable hash for texture noise.
uint32_t Hash(uint32_t x, uint32_t y) {
    // Unsigned arithmetic wraps around by definition, so the same coordinates give the same noise
    // on every run and the generated textures stay byte for byte repeatable.
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Keeps the top 5, 6 and 5 bits of red, green and blue and drops the rest. The colour (255, 128,
// 7) becomes 31, 32 and 0, packed as 0xFC00.
uint16_t To565(const uint8_t* c) {
    return static_cast<uint16_t>(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
}
// Scales the fields back to 0..255 so that they can be compared with the source texels: 31 returns
// to 255 and a five-bit 16 becomes 131.
void From565(uint16_t v, int out[3]) {
    out[0] = ((v >> 11) & 31) * 255 / 31;
    out[1] = ((v >> 5) & 63) * 255 / 63;
    out[2] = (v & 31) * 255 / 31;
}
}  // namespace

NativeTextureSpec CheckerTexture(const std::string& a_szName, uint32_t a_ui32Side, std::array<uint8_t, 4> a_A,
                                 std::array<uint8_t, 4> a_B) {
    std::vector<uint8_t> rgba(a_ui32Side * a_ui32Side * 4);
    // Eight cells span the side. Below a side of 8 the division gives 0, and the minimum of one
    // texel prevents a division by zero in the loop.
    uint32_t cell = std::max(1u, a_ui32Side / 8);
    for (uint32_t y = 0; y < a_ui32Side; ++y)
        for (uint32_t x = 0; x < a_ui32Side; ++x) {
            // The parity of the cell's column plus row picks the colour. At side 64 cells are 8
            // wide, so texel (0, 0) takes a_A, (8, 0) takes a_B and (8, 8) takes a_A again.
            const auto& c = ((x / cell + y / cell) & 1) ? a_B : a_A;
            std::copy(c.begin(), c.end(), rgba.begin() + (y * a_ui32Side + x) * 4);
        }
    return Rgba8888(a_szName, a_ui32Side, rgba);
}

NativeTextureSpec BrickTexture(const std::string& a_szName, uint32_t a_ui32Side) {
    std::vector<uint8_t> rgba(a_ui32Side * a_ui32Side * 4);
    // At side 64 a row is 8 texels high and a brick 16 wide. The minimums keep room for brick
    // beside the one-texel mortar line on very small textures.
    uint32_t rowH = std::max(2u, a_ui32Side / 8), brickW = std::max(4u, a_ui32Side / 4);
    for (uint32_t y = 0; y < a_ui32Side; ++y)
        for (uint32_t x = 0; x < a_ui32Side; ++x) {
            uint32_t row = y / rowH;
            // Odd rows move by half a brick to form the bond. At side 64 the vertical joints of
            // row 0 fall at x = 0, 16, 32, and those of row 1 at x = 8, 24, 40.
            uint32_t shifted = x + ((row & 1) ? brickW / 2 : 0);
            bool mortar = (y % rowH) == 0 || (shifted % brickW) == 0;
            // Hashing the brick's index and row instead of the texel gives a whole brick one tint.
            // The value stays within 0..31, so red reaches at most 181 and green 75.
            uint8_t n = static_cast<uint8_t>(Hash(shifted / brickW, row) & 31);
            uint8_t* p = &rgba[(y * a_ui32Side + x) * 4];
            if (mortar) {
                p[0] = 200, p[1] = 195, p[2] = 185;
            } else {
                p[0] = static_cast<uint8_t>(150 + n), p[1] = static_cast<uint8_t>(60 + n / 2), p[2] = 40;
            }
            p[3] = 255;
        }
    return Rgba8888(a_szName, a_ui32Side, rgba);
}

NativeTextureSpec StoneTextureDxt1(const std::string& a_szName, uint32_t a_ui32Side) {
    std::vector<uint8_t> rgba(a_ui32Side * a_ui32Side * 4);
    for (uint32_t y = 0; y < a_ui32Side; ++y)
        for (uint32_t x = 0; x < a_ui32Side; ++x) {
            // Two layers of noise: up to 63 for each 4x4 patch and up to 15 for each texel. The
            // patches line up with the compressor's 4x4 blocks, and the largest sum, 78, keeps
            // blue at 198 or less, so no channel wraps.
            uint32_t n = (Hash(x / 4, y / 4) & 63) + (Hash(x, y) & 15);
            uint8_t* p = &rgba[(y * a_ui32Side + x) * 4];
            p[0] = static_cast<uint8_t>(90 + n), p[1] = static_cast<uint8_t>(100 + n), p[2] = static_cast<uint8_t>(120 + n);
            p[3] = 255;
        }
    return Dxt1Texture(a_szName, a_ui32Side, rgba);
}

NativeTextureSpec Dxt1Texture(const std::string& a_szName, uint32_t a_ui32Side, const std::vector<uint8_t>& a_Rgba,
                              uint32_t a_ui32Filter) {
    NativeTextureSpec spec;
    spec.m_Name = a_szName;
    spec.m_ui32Filter = a_ui32Filter;
    spec.m_ui32Format = 0x200;
    spec.m_ui32D3DFormat = 0x31545844;
    spec.m_ui8Depth = 16;
    spec.m_ui8Flags = 8;
    spec.m_ui16Width = spec.m_ui16Height = static_cast<uint16_t>(a_ui32Side);
    // The compressed texture carries its full-size level alone, unlike the chain Rgba8888 builds,
    // so the level count and the list below must change together.
    spec.m_ui8Levels = 1;
    spec.m_Levels = {EncodeDxt1(a_Rgba.data(), a_ui32Side, a_ui32Side)};
    return spec;
}

// Encodes each 4x4 block into 8 bytes, two end-point colours and 32 bits of indices, so an 8x8
// image takes 32 bytes. Width and height must be multiples of 4, because every block reads 16
// texels without checking the image's edge. Alpha is ignored.
Bytes EncodeDxt1(const uint8_t* a_pRgba, uint32_t a_ui32Width, uint32_t a_ui32Height) {
    ByteWriter out;
    for (uint32_t by = 0; by < a_ui32Height; by += 4)
        for (uint32_t bx = 0; bx < a_ui32Width; bx += 4) {
            // End points: the darkest and the brightest texel of the block.
            const uint8_t* lo = nullptr;
            const uint8_t* hi = nullptr;
            // The starting values lie outside the possible sums of 0 to 765, so the first texel
            // sets both pointers and neither is null after the loop. On equal sums the earlier
            // texel is kept.
            int loSum = 1 << 30, hiSum = -1;
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x) {
                    const uint8_t* p = a_pRgba + ((by + y) * a_ui32Width + bx + x) * 4;
                    int sum = p[0] + p[1] + p[2];
                    if (sum < loSum) loSum = sum, lo = p;
                    if (sum > hiSum) hiSum = sum, hi = p;
                }
            uint16_t c0 = To565(hi), c1 = To565(lo);
            // Brightness order and packed order can differ. Green (0, 252, 0) has a larger sum
            // than red (248, 0, 0) but packs to 0x07E0 against 0xF800, so the two are swapped to
            // put the larger value first.
            if (c0 < c1) std::swap(c0, c1);
            if (c0 == c1) {
                // Four-colour mode needs c0 > c1; a flat block uses index 0 throughout.
                out.U16(c0).U16(c1).U32(0);
                continue;
            }
            int p0[3], p1[3], palette[4][3];
            From565(c0, p0);
            From565(c1, p1);
            // The palette is built from the unpacked end points, as a decoder sees them, not from
            // the original texels. Entries 2 and 3 lie a third of the way from each end: between
            // 255 and 0 they are 170 and 85.
            for (int k = 0; k < 3; ++k) {
                palette[0][k] = p0[k];
                palette[1][k] = p1[k];
                palette[2][k] = (2 * p0[k] + p1[k]) / 3;
                palette[3][k] = (p0[k] + 2 * p1[k]) / 3;
            }
            uint32_t bits = 0;
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x) {
                    const uint8_t* p = a_pRgba + ((by + y) * a_ui32Width + bx + x) * 4;
                    int best = 0, bestDist = 1 << 30;
                    for (int i = 0; i < 4; ++i) {
                        int d = 0;
                        for (int k = 0; k < 3; ++k) d += (p[k] - palette[i][k]) * (p[k] - palette[i][k]);
                        // The nearest entry by squared distance wins, and the strict comparison
                        // leaves ties with the lower index.
                        if (d < bestDist) bestDist = d, best = i;
                    }
                    // Two bits per texel, row by row from the lowest bits: the texel at x = 1, y =
                    // 2 is number 9 and lands at bit 18.
                    bits |= static_cast<uint32_t>(best) << (2 * (y * 4 + x));
                }
            out.U16(c0).U16(c1).U32(bits);
        }
    return out.bytes;
}

// ---------------------------------------------------------------- particles

Record ParticleTankRecord(ParticleTankSpec spec) {
    // Must be set before GeometryRecord copies the spec. The flag makes that writer leave out the
    // atomic or clone reference, so the tank's own fields come right after the fog byte.
    spec.geometry.flags |= 0x4000;
    Record geometry = GeometryRecord(spec.geometry);
    return [spec, geometry](ByteWriter& out) {
        geometry(out);
        out.U32(spec.mask).U32(spec.dataFlags).U32(spec.count).U32(spec.maxCount);
        for (float f : spec.sphere) out.F32(f);
        // Data items are written as given, with no length in front and no check against the
        // particle count or the data flags. The caller must size them to match.
        for (const Bytes& item : spec.data) out.Raw(item);
        out.String16(spec.texture);
    };
}

Bytes FloatBytes(const std::vector<float>& a_Values) {
    ByteWriter out;
    for (float f : a_Values) out.F32(f);
    return out.bytes;
}

Record SurfaceMaterialRecord(MaterialSpec spec, SurfaceParticleSpec surface) {
    // Marks the material as carrying surface fields. They sit between the flags and the closing
    // value, in the middle of the plain layout, so MaterialRecord cannot be reused as a prefix
    // here.
    spec.flags |= 0x200;
    return [spec, surface](ByteWriter& out) {
        out.Ref(spec.geometry).U32(spec.flags);
        out.U32(surface.fadeMode).F32(surface.nearDistance).F32(surface.farDistance).U32(surface.kept);
        out.Ref(surface.notified).Ref(surface.particleGeometry);
        out.F32(spec.value);
    };
}

Record SurfaceParticlesRecord(SurfaceParticlesSpec spec) {
    return [spec](ByteWriter& out) {
        out.Ref(kNoRef).Ref(kNoRef).U32(spec.flags).Ref(spec.surfaceGeometry);
        for (uint8_t c : spec.colour) out.U8(c);
    };
}

}  // namespace testdata

namespace testdata {

Record ShadowComponentRecord(ShadowComponentSpec spec) {
    return [spec](ByteWriter& out) {
        out.F32(spec.width).F32(spec.length).F32(spec.maxHeight).F32(spec.minScale);
        out.F32(spec.maxDistance).F32(spec.fadeStart);
        for (uint8_t b : spec.colour) out.U8(b);
        out.F32(spec.colourRate).F32(spec.directionRate);
        out.U8(spec.priorityClass).U8(spec.cell).U8(spec.always).U8(spec.smooth);
    };
}

Record ShadowServiceRecord(ShadowServiceSpec spec) {
    return [spec](ByteWriter& out) {
        out.U32(spec.instances).U32(spec.pending).Ref(spec.shadowNode).Ref(spec.particles);
        out.String16(spec.texture);
        // A negative claimedCells means the real number of cells. Either value is cut to one byte,
        // while the loop below writes all the cells it holds.
        out.U8(static_cast<uint8_t>(spec.claimedCells >= 0 ? spec.claimedCells : static_cast<int>(spec.cells.size())));
        for (const auto& cell : spec.cells) out.F32(cell[0]).F32(cell[1]).F32(cell[2]).F32(cell[3]);
        out.U8(0).U8(0).F32(spec.lift);
    };
}

}  // namespace testdata

namespace testdata {

NativeTextureSpec BlobTexture(const std::string& a_szName, uint32_t a_ui32Side) {
    // Every texel starts as opaque white and only alpha is changed later, so averaging the smaller
    // levels cannot bring a dark fringe into the soft edge.
    std::vector<uint8_t> rgba(a_ui32Side * a_ui32Side * 4, 255);
    const float fHalf = a_ui32Side / 2.0f;
    for (uint32_t y = 0; y < a_ui32Side; ++y)
        for (uint32_t x = 0; x < a_ui32Side; ++x) {
            // Measures from texel centres, which keeps the blob symmetric: at side 64 the first
            // texel lies at -0.984 and the last at +0.984.
            float dx = (x + 0.5f - fHalf) / fHalf, dy = (y + 0.5f - fHalf) / fHalf;
            float fFall = 1.0f - std::sqrt(dx * dx + dy * dy);
            // Doubling the falloff keeps the inner half of the radius fully opaque and fades the
            // outer half to nothing. At 0.75 of the radius alpha is 127; in the corners the
            // falloff is negative and clamps to 0.
            rgba[(y * a_ui32Side + x) * 4 + 3] = static_cast<uint8_t>(std::clamp(fFall * 2.0f, 0.0f, 1.0f) * 255.0f);
        }
    return Rgba8888(a_szName, a_ui32Side, rgba);
}

// ---------------------------------------------------------------- lights

namespace {
void WriteLightBox(ByteWriter& out, const LightBox& b) {
    for (float v : b.max) out.F32(v);
    for (float v : b.min) out.F32(v);
}
// Only a negative value falls back to the list's size. An explicit 0 is written as 0, even when
// the list has entries.
int32_t CountOr(int32_t a_i32Given, size_t a_Size) { return a_i32Given >= 0 ? a_i32Given : int32_t(a_Size); }
}  // namespace

Record LightComponentRecord(LightComponentSpec spec) {
    return [spec](ByteWriter& out) {
        out.U32(spec.flags);
        for (uint8_t c : spec.colour) out.U8(c);
        out.U32(spec.values[0]).U32(spec.values[1]);
        for (float v : spec.direction) out.F32(v);
        // Without flag 0x8 the record ends after the direction, and any duration or keys in the
        // spec are ignored.
        if (!(spec.flags & 0x8)) return;
        out.F32(spec.duration).I32(1).I32(CountOr(spec.keyCount, spec.keys.size()));
        for (const auto& key : spec.keys) {
            out.F32(key.first);
            for (uint8_t c : key.second) out.U8(c);
        }
    };
}

Record SceneLightRecord(SceneLightSpec spec) {
    return [spec](ByteWriter& out) {
        WriteNodeMatrix(out, spec.node.matrix);
        // The fields match a branch's up to the sibling, but a light has no child reference.
        // Calling WriteBranch here would add one and shift everything after it.
        out.Ref(spec.node.parent).U32(spec.node.flags).U8(spec.node.bone).Ref(spec.node.nextSibling);
        out.U32(spec.bank).I32(CountOr(spec.componentCount, spec.components.size()));
        for (int32_t r : spec.components) out.Ref(r);
        WriteLightBox(out, spec.box);
        out.I32(CountOr(spec.setCount, spec.sets.size()));
        for (int32_t r : spec.sets) out.Ref(r);
        out.U32(spec.row);
    };
}

Record LightSetRecord(LightSetSpec spec, bool a_bLevelKind) {
    return [spec, a_bLevelKind](ByteWriter& out) {
        // Only the level kind starts with a sector number; from the flags on, both kinds are
        // alike.
        if (a_bLevelKind) out.I32(spec.sector);
        out.U32(spec.flags);
        WriteLightBox(out, spec.box);
        out.Ref(spec.anchor);
        // No count is written for these references, so unlike a scene light's component list the
        // record itself does not tell how many follow.
        for (int32_t r : spec.components) out.Ref(r);
    };
}

Record LightManagerRecord(std::vector<int32_t> sets, int32_t setCount) {
    return [sets, setCount](ByteWriter& out) {
        out.Ref(kNoRef).Ref(kNoRef).U32(0);
        out.I32(CountOr(setCount, sets.size()));
        for (int32_t r : sets) out.Ref(r);
    };
}

}  // namespace testdata

// ---------------------------------------------------------------- off-screen buffers and screen effects

namespace testdata {

Record PBufferRecord(PBufferSpec spec) {
    return [spec](ByteWriter& out) { out.Ref(spec.batchLeader).Ref(spec.lightSet).U32(spec.flags).String16(spec.texture); };
}

Record ColorFadeDataRecord(ColorFadeDataSpec spec) {
    return [spec](ByteWriter& out) {
        for (uint8_t c : spec.start) out.U8(c);
        for (uint8_t c : spec.target) out.U8(c);
        out.F32(spec.fadeTime).F32(spec.backTime).U8(spec.blendMode).U8(spec.fadeMode).U8(spec.flags);
    };
}

Record DistortionDataRecord(DistortionDataSpec spec) {
    return [spec](ByteWriter& out) {
        out.U8(spec.gridSize).F32(spec.duration).F32(spec.falloff).F32(spec.fullAlpha);
        for (uint8_t c : spec.colour) out.U8(c);
        // The key count is a full word here, and a negative keyCount selects the real number of
        // value pairs. The offset follows the last pair written, so a false count makes a reader
        // misplace it.
        out.U32(spec.keyCount >= 0 ? uint32_t(spec.keyCount) : uint32_t(spec.keys.size()));
        for (const auto& key : spec.keys) out.F32(key[0]).F32(key[1]);
        for (float f : spec.offset) out.F32(f);
    };
}

}  // namespace testdata

// ---------------------------------------------------------------- lens flares and post-rendering

namespace testdata {

Record LensFlareDataRecord(LensFlareDataSpec spec) {
    return [spec](ByteWriter& out) {
        out.String16(spec.texture).U8(0).U8(0).F32(spec.du).F32(spec.dv);
        // The element count is a single byte, so at most 255 elements can be stated truthfully.
        out.U8(uint8_t(spec.elementCount >= 0 ? spec.elementCount : int32_t(spec.elements.size())));
        for (const LensFlareElementSpec& e : spec.elements) {
            out.U8(0).F32(e.position).F32(e.size).F32(e.u).F32(e.v);
            for (uint8_t c : e.colour) out.U8(c);
            out.U8(e.flags).U32(0);  // 4 unused bytes close the 26-byte record
        }
        for (float f : spec.position) out.F32(f);
    };
}

Record BlurDataRecord(BlurDataSpec spec) {
    return [spec](ByteWriter& out) {
        out.U32(spec.blendMode).U8(spec.mode).F32(spec.centreShift).F32(spec.forwardFactor).F32(spec.turnFactor);
        out.F32(spec.forwardDivisor).F32(spec.opacity).F32(spec.startInset).F32(spec.insetStep).F32(spec.tapAlpha);
        out.F32(spec.centreAlpha).U8(spec.tapCount);
        for (uint8_t c : spec.colour) out.U8(c);
    };
}

Record HDRDataRecord(HDRDataSpec spec) {
    return [spec](ByteWriter& out) {
        out.F32(spec.alpha).U32(spec.blendMode);
        for (uint8_t c : spec.colour) out.U8(c);
        out.U8(spec.mode);
    };
}

Record PostRenderingRecord(PostRenderingSpec spec) {
    return [spec](ByteWriter& out) {
        out.Ref(kNoRef).Ref(kNoRef).U32(spec.flags).Ref(spec.updated).Ref(spec.drawn);
        out.U32(spec.blurLevel).U32(spec.hdrLevel);
    };
}

}  // namespace testdata

// ---------------------------------------------------------------- sample effects and emitters

namespace testdata {

// Two empty references and a flag word open every renderable written this way. The clone manager
// uses it as a prefix, while several records in these sections write the same three fields inline.
Record RendableRecord(uint32_t a_ui32Flags) {
    return [a_ui32Flags](ByteWriter& out) { out.Ref(kNoRef).Ref(kNoRef).U32(a_ui32Flags); };
}

Bytes EmitterAtomic(const StandardEmitterSpec& a_Spec) {
    // The standard emitter property as stream version 3 lays it out: seed, maximum count,
    // box centre and size, force, the count's variation and the count, 15 words (the
    // direction and its variation, speed, life and gap with theirs, four spare), the
    // colour word (red in the top byte), the particle size and 6 more words, the
    // texture, and the version 3 word.
    ByteWriter w;
    w.U32(a_Spec.seed).U32(a_Spec.maxCount);
    for (float f : a_Spec.centre) w.F32(f);
    for (float f : a_Spec.box) w.F32(f);
    for (float f : a_Spec.force) w.F32(f);
    // The variation comes before the count itself, the reverse of speed and life below, where the
    // base value is first.
    w.U32(uint32_t(a_Spec.perEmissionVar)).U32(uint32_t(a_Spec.perEmission));
    for (float f : a_Spec.direction) w.F32(f);
    for (float f : a_Spec.directionVar) w.F32(f);
    w.F32(a_Spec.speed).F32(a_Spec.speedVar).F32(a_Spec.life).F32(a_Spec.lifeVar).F32(a_Spec.gap);
    for (int i = 0; i < 4; ++i) w.U32(0);
    // Red, green and blue are widened before shifting, so a red of 128 or more cannot run into the
    // sign bit of an int. The colour (255, 128, 0, 255) becomes 0xFF8000FF.
    w.U32(uint32_t(a_Spec.colour[0]) << 24 | uint32_t(a_Spec.colour[1]) << 16 | uint32_t(a_Spec.colour[2]) << 8 |
          a_Spec.colour[3]);
    w.F32(a_Spec.size[0]).F32(a_Spec.size[1]);
    for (int i = 0; i < 6; ++i) w.U32(0);
    // A word tells whether a texture chunk follows, so an empty name leaves a 0 and no chunk.
    w.U32(a_Spec.texture.empty() ? 0 : 1);
    if (!a_Spec.texture.empty()) w.Raw(TextureChunk(a_Spec.texture));
    w.U32(0);
    EmitterSpec emitter;
    emitter.m_ui32Flags = a_Spec.flags;
    emitter.m_EmitterTable = ParticleTableSpec{1, {{PARTICLE_PROP_EMITTER, 168}}};
    if (a_Spec.pointList) {
        // No point yet: the count, the running index, a flag, and neither list present.
        w.U32(0).U32(0).U32(0).U32(0).U32(0);
        // The table gains its second entry together with the five words above. Entries and
        // property data must stay in the same order, emitter first, because both properties share
        // one byte stream.
        emitter.m_EmitterTable =
            ParticleTableSpec{2, {{PARTICLE_PROP_EMITTER, 168}, {PARTICLE_PROP_ADV_POINTS, kParticlePointListSize}}};
    }
    emitter.m_Properties = w.bytes;
    // The atomic's geometry is empty; the emitter travels in the particle plugin's chunk inside
    // the atomic's extension.
    return AtomicChunk(0, 0, 5, GeometryChunk(SceneGeometry{}),
                       Extension({Chunk(kParticlePluginId, ParticlePluginData(3, {emitter}))}));
}

Record ParticleSystemRecord(GeometrySpec spec, uint32_t a_ui32Mask) {
    Record geometry = GeometryRecord(spec);
    return [geometry, a_ui32Mask](ByteWriter& out) {
        geometry(out);
        out.U32(a_ui32Mask);
    };
}

NativeTextureSpec FlareTexture(const std::string& a_szName, uint32_t a_ui32Side) {
    std::vector<uint8_t> rgba(a_ui32Side * a_ui32Side * 4, 255);
    const float fCell = a_ui32Side / 2.0f;
    for (uint32_t y = 0; y < a_ui32Side; ++y)
        for (uint32_t x = 0; x < a_ui32Side; ++x) {
            // Numbers the quarters 0 and 1 along the top and 2 and 3 along the bottom. Each shape
            // fades to zero by the edge of its quarter, so the four can be sampled separately at
            // full size.
            const uint32_t cell = (x >= a_ui32Side / 2 ? 1u : 0u) + (y >= a_ui32Side / 2 ? 2u : 0u);
            // Distance from the cell's centre, 1 at its edge.
            const float dx = (std::fmod(float(x), fCell) + 0.5f - fCell / 2) / (fCell / 2);
            const float dy = (std::fmod(float(y), fCell) + 0.5f - fCell / 2) / (fCell / 2);
            const float r = std::sqrt(dx * dx + dy * dy);
            float a = 0.0f;
            switch (cell) {
                case 0: a = std::pow(std::clamp(1.0f - r, 0.0f, 1.0f), 2.0f); break;         // glow
                // The ring peaks at 0.75 of the radius and fades to zero 0.125 to either side, at
                // 0.625 and 0.875.
                case 1: a = std::clamp(1.0f - std::fabs(r - 0.75f) * 8.0f, 0.0f, 1.0f); break;  // ring
                case 2: a = std::clamp((0.8f - r) * 6.0f, 0.0f, 1.0f) * 0.6f; break;          // disc
                default: {  // a star: two thin streaks and a small core
                    const float streak = std::max(std::clamp(1.0f - std::fabs(dx) * 12.0f, 0.0f, 1.0f),
                                                  std::clamp(1.0f - std::fabs(dy) * 12.0f, 0.0f, 1.0f));
                    // The streaks dim with distance and vanish at the cell's edge, while the core
                    // reaches a third of the way out. Taking the larger of the two avoids a sum
                    // above 1, which would not fit the alpha byte.
                    a = std::max(streak * std::clamp(1.0f - r, 0.0f, 1.0f), std::clamp(1.0f - r * 3.0f, 0.0f, 1.0f));
                }
            }
            rgba[(y * a_ui32Side + x) * 4 + 3] = uint8_t(a * 255.0f);
        }
    return Rgba8888(a_szName, a_ui32Side, rgba);
}

NativeTextureSpec GrassTexture(const std::string& a_szName, uint32_t a_ui32Side) {
    std::vector<uint8_t> rgba(a_ui32Side * a_ui32Side * 4, 0);
    const float fSide = float(a_ui32Side);
    // Five blades from the bottom row, leaning a little, narrowing to their tips.
    const float aafBlades[5][3] = {{0.2f, 0.10f, 0.75f}, {0.38f, -0.08f, 0.95f}, {0.5f, 0.05f, 0.85f},
                                   {0.64f, 0.12f, 0.7f}, {0.8f, -0.1f, 0.9f}};
    for (uint32_t y = 0; y < a_ui32Side; ++y)
        for (uint32_t x = 0; x < a_ui32Side; ++x) {
            const float u = (x + 0.5f) / fSide, h = 1.0f - (y + 0.5f) / fSide;  // height above the bottom
            uint8_t* p = &rgba[(y * a_ui32Side + x) * 4];
            for (const auto& blade : aafBlades) {
                // Skipping texels above the tip also keeps t at 1 or less, so the width below
                // cannot turn negative and the colours stay within a byte.
                if (h > blade[2]) continue;
                const float t = h / blade[2];
                // The lean grows with the square of the height, so blades leave the ground
                // upright. The first one stands at 0.2 at its foot, 0.225 halfway up and 0.3 at
                // the tip.
                const float centre = blade[0] + blade[1] * t * t;
                const float half = 0.05f * (1.0f - t) + 0.004f;
                if (std::fabs(u - centre) > half) continue;
                // Colours brighten from (60, 140, 40) at the foot to (150, 220, 70) at the tip.
                // Where blades cross, the later one in the table covers the earlier.
                p[0] = uint8_t(60 + 90 * t), p[1] = uint8_t(140 + 80 * t), p[2] = uint8_t(40 + 30 * t), p[3] = 255;
            }
        }
    return Rgba8888(a_szName, a_ui32Side, rgba);
}

}  // namespace testdata

// ---------------------------------------------------------------- backgrounds and shapes

namespace testdata {

Record BackgroundManagerRecord(std::vector<BackgroundEntrySpec> entries, int32_t entryCount) {
    return [entries, entryCount](ByteWriter& out) {
        out.Ref(kNoRef).Ref(kNoRef).U32(0);
        out.U8(static_cast<uint8_t>(entryCount >= 0 ? entryCount : int32_t(entries.size())));
        for (const BackgroundEntrySpec& e : entries)
            out.Ref(e.node).U32(e.kind).F32(e.bandHeight).F32(e.horizonHeight).F32(e.distance).U32(e.flags);
    };
}

ShapeSpec BoxShape(std::array<float, 3> a_Max, std::array<float, 3> a_Min) {
    // The maximum corner goes first, as in the light boxes; swapping the arguments would store an
    // inverted box.
    return ShapeSpec{0, {a_Max[0], a_Max[1], a_Max[2], a_Min[0], a_Min[1], a_Min[2]}, 0};
}

ShapeSpec SphereShape(std::array<float, 3> a_Centre, float a_fRadius) {
    // The squared radius is stored beside the radius and computed here so that the two agree: a
    // radius of 2 is followed by 4.
    return ShapeSpec{1, {a_Centre[0], a_Centre[1], a_Centre[2], a_fRadius, a_fRadius * a_fRadius}, 0};
}

Record ShapeRecord(ShapeSpec spec) {
    return [spec](ByteWriter& out) {
        out.U8(spec.kind);
        // The values carry no count, so the length of data must be what the shape's kind calls
        // for.
        for (float f : spec.data) out.F32(f);
        // Only the low two bits of the kind decide, so a kind of 6 also gets the segment byte.
        // Boxes and spheres, kinds 0 and 1, end after their values.
        if ((spec.kind & 3) == 2) out.U8(spec.segmentType);
    };
}

}  // namespace testdata

// ---------------------------------------------------------------- special scene nodes and hot spots

namespace testdata {

Record AnchorRecord(NodeSpec spec, int32_t target) {
    return [spec, target](ByteWriter& out) {
        WriteNodeMatrix(out, spec.matrix);
        out.Ref(spec.parent).U32(spec.flags).U8(spec.bone).Ref(spec.nextSibling);
        // The target takes the place where a branch has its first child, which is why the shared
        // fields are written out here.
        out.Ref(target);
    };
}

Record ZoneNodeRecord(NodeSpec spec, uint8_t hidesSector, std::vector<int32_t> zones, int32_t zoneCount) {
    return [spec, hidesSector, zones, zoneCount](ByteWriter& out) {
        WriteNode(out, spec);
        // The default is marked by INT32_MIN, not by any negative number as elsewhere, so that a
        // record can really store a negative count such as -1.
        out.U8(hidesSector).I32(zoneCount == INT32_MIN ? int32_t(zones.size()) : zoneCount);
        for (int32_t zone : zones) out.Ref(zone);
    };
}

Record HotSpotRecord(HotSpotSpec spec) {
    return [spec](ByteWriter& out) {
        out.Ref(spec.target).U8(spec.bone);
        for (float f : spec.position) out.F32(f);
        for (float f : spec.rotation) out.F32(f);
    };
}

}  // namespace testdata

namespace testdata {

NativeTextureSpec ButtonTexture(const std::string& a_szName, uint32_t a_ui32Side) {
    std::vector<uint8_t> rgba(a_ui32Side * a_ui32Side * 4, 0);
    const float fHalf = a_ui32Side / 2.0f;
    for (uint32_t y = 0; y < a_ui32Side; ++y)
        for (uint32_t x = 0; x < a_ui32Side; ++x) {
            const float dx = (x + 0.5f - fHalf) / fHalf, dy = (y + 0.5f - fHalf) / fHalf;
            const float r = std::sqrt(dx * dx + dy * dy);
            uint8_t* p = &rgba[(y * a_ui32Side + x) * 4];
            // Outside 0.95 of the radius the texel keeps its initial transparent black.
            if (r > 0.95f) continue;
            if (r > 0.78f) {
                p[0] = 60, p[1] = 45, p[2] = 20, p[3] = 255;  // the rim
            } else {
                // The face, lit from the top left.
                const float l = std::clamp(1.0f - 0.5f * (dx + dy + 1.0f) * 0.5f, 0.0f, 1.0f);
                // The light term is 1 halfway towards the top left (dx = dy = -0.5), 0.75 at the
                // centre and 0.5 at the opposite point. At full light the colour is (255, 230,
                // 90), so no channel overflows.
                p[0] = uint8_t(200 + 55 * l), p[1] = uint8_t(150 + 80 * l), p[2] = uint8_t(30 + 60 * l), p[3] = 255;
                if (r < 0.22f) p[0] = p[1] = p[2] = 255;  // the press mark
            }
        }
    return Rgba8888(a_szName, a_ui32Side, rgba);
}

NativeTextureSpec AimTexture(const std::string& a_szName, uint32_t a_ui32Side) {
    std::vector<uint8_t> rgba(a_ui32Side * a_ui32Side * 4, 0);
    const float fHalf = a_ui32Side / 2.0f;
    for (uint32_t y = 0; y < a_ui32Side; ++y)
        for (uint32_t x = 0; x < a_ui32Side; ++x) {
            const float dx = (x + 0.5f - fHalf) / fHalf, dy = (y + 0.5f - fHalf) / fHalf;
            const float r = std::sqrt(dx * dx + dy * dy);
            const bool ring = std::fabs(r - 0.8f) < 0.08f;
            // Four ticks run inwards along the axes from the ring to 0.45 of the radius, leaving
            // the middle open. The ring itself covers 0.72 to 0.88, so the ticks join it without a
            // gap.
            const bool tick = r > 0.45f && r < 0.8f && (std::fabs(dx) < 0.06f || std::fabs(dy) < 0.06f);
            if (!ring && !tick) continue;
            uint8_t* p = &rgba[(y * a_ui32Side + x) * 4];
            p[0] = 255, p[1] = 70, p[2] = 50, p[3] = 255;
        }
    return Rgba8888(a_szName, a_ui32Side, rgba);
}

}  // namespace testdata

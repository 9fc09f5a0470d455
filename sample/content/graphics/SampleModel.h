#pragma once
// A model of the sample data folder for kitview: a stack of the arena's crates as a kit
// clump, with the texture dictionary its materials name.
#include "writers/formats/SceneChunks.h"
#include "writers/formats/TextureChunks.h"

namespace testdata {

constexpr const char* kSampleModelFile = "models/crates.dff";
constexpr const char* kSampleModelTexturesFile = "models/crates.txd";
constexpr uint32_t kSampleModelAtomics = 3;

// The crates' texture, shared with the arena.
NativeTextureSpec SampleCrateTexture();

Bytes SampleModelClump();
Bytes SampleModelTextures();

}  // namespace testdata

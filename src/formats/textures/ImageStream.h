#pragma once
// Image chunks (0x18): device-independent pixels with an optional palette.
struct BinStream;
struct KitImage;

// Reads an image chunk whose header the caller found; rows stored with another stride
// than the image's own are cut or padded. Null on failure, nothing left behind.
KitImage* ImageStreamRead(BinStream* a_pStream);

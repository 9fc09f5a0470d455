#pragma once
// Frame list chunks (0xE): a hierarchy of local transforms.
struct BinStream;
struct KitFrameList;

// Reads a frame list whose chunk header the caller found into a_pList. Every frame but
// the first names an earlier frame as its parent; a failure destroys the frames made.
KitFrameList* FrameListStreamRead(BinStream* a_pStream, KitFrameList* a_pList);

#pragma once
// Team dictionary (0x22) and team (0x1C) chunks of the team toolkit.
struct BinStream;
struct KitTeam;
struct KitTeamDictionary;

// Each reads a chunk whose header the caller found; a failure leaves nothing behind.
KitTeamDictionary* TeamDictionaryStreamRead(BinStream* a_pStream);
// The team refers to the dictionary (which must outlive it) and checks its indices against it.
KitTeam* TeamStreamRead(BinStream* a_pStream, KitTeamDictionary* a_pDictionary);

#pragma once
// The demo form shared by the recorder and the player: its chunk ids and
// version words, and how each side ends its half of a demo. All integers
// of the form are big-endian, so the file reads the same on any machine.

#include <cstddef>
#include <cstdint>

// A four-character id as the chunk writer stores it: first character in
// the most significant byte.
constexpr int DemoChunkId(const char (&id)[5])
{
	return int((uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) |
	           (uint32_t(uint8_t(id[2])) << 8) | uint32_t(uint8_t(id[3])));
}

constexpr int DEMO_FORM_ID = DemoChunkId("FORM");
constexpr int DEMO_YDEM_ID = DemoChunkId("YDEM");
constexpr int DEMO_YDHD_ID = DemoChunkId("YDHD");
constexpr int DEMO_UINF_ID = DemoChunkId("UINF");
constexpr int DEMO_NETD_ID = DemoChunkId("NETD");
constexpr int DEMO_VARS_ID = DemoChunkId("VARS");
constexpr int DEMO_WEAP_ID = DemoChunkId("WEAP");
constexpr int DEMO_COMP_ID = DemoChunkId("COMP");
constexpr int DEMO_BODY_ID = DemoChunkId("BODY");

// The version that records, and the oldest one that can play what it
// records (the two bytes 2 and 3).
constexpr int DEMOGAMEVERSION = 543;
constexpr int MINDEMOVERSION = 0x203;
// Headers older than this were recorded by a version whose play may differ;
// those older than DEMONAMEVERSION store the map as 8 bytes.
constexpr int DEMOOLDESTEXACTVERSION = 542;
constexpr int DEMONAMEVERSION = 538;

// The recording buffer starts at this size and grows by it.
constexpr size_t DEMOBUFFERSTEP = 0x20000;
// Zero bytes kept after a loaded demo and an inflated body: a command cut at
// the body's end reads zeros inside the allocation, never past it.
constexpr size_t DEMOREADGUARD = 256;

// Recording side: the file is finished and saved (false when it could not
// be written).
void G_FinishDemoRecording();
// Playback side: the game is given back to the local player; true when the
// title loop advanced.
bool G_FinishDemoPlayback();

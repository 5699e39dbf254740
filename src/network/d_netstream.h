#pragma once
// The local net command streams: one buffer per tic slot for the commands
// this machine issues in the tic it is building.

#include <cstddef>
#include <cstdint>

#include "network/d_net.h"

// All slot buffers share one size, so that growing for one tic grows them
// all. The process has one instance, behind the Net_Write* functions.
class TicSpecial
{
public:
	TicSpecial();
	~TicSpecial();
	TicSpecial(const TicSpecial &) = delete;
	TicSpecial &operator=(const TicSpecial &) = delete;

	// Opens the stream of network tic tic at its start, after keeping the
	// used length of the one open before; nothing when tic is open already.
	void NewMakeTic(int tic);
	// Appends bytes to the open stream; dropped while none is open.
	void Write(const uint8_t *bytes, size_t len);

	bool IsOpen() const { return streamptr != nullptr; }
	// The network tic whose stream is open; -1 before the first.
	int OpenTic() const { return lastmaketic; }
	// The bytes written to the open stream so far.
	const uint8_t *OpenBytes(size_t *len) const;
	// Forgets what the open stream holds.
	void EmptyOpen() { streamoffs = 0; }
	// A slot's buffer and the used length kept when its tic was left.
	const uint8_t *SlotData(int slot) const { return streams[slot]; }
	size_t UsedLength(int slot) const { return used[slot]; }
	size_t SpecialSize() const { return specialsize; }

private:
	static int Slot(int tic) { return tic % BACKUPTICS; }
	void GetMoreSpace(size_t needed);

	uint8_t *streams[BACKUPTICS]; // from M_Malloc, owned
	size_t used[BACKUPTICS] = {};
	uint8_t *streamptr = nullptr; // the open slot's buffer; null until a tic opens
	size_t streamoffs = 0;
	size_t specialsize = 256;
	int lastmaketic = -1;
};

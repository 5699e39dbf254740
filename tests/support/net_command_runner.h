#pragma once
// Runs the net commands written to the open tic's stream the way the tic
// loop runs them on every machine, for tests that check what a command does
// once it has travelled.

#include <vector>

#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_protocol.h"

// Executes every command written so far as the console player's, in order,
// and empties the stream. Returns the number of commands run.
inline int RunLocalNetCommands()
{
	const TArray<uint8_t> &stream = Net_LocalStream();
	std::vector<uint8_t> bytes(stream.Data(), stream.Data() + stream.Size());
	Net_ResetLocalStream();
	bytes.push_back(0);
	uint8_t *p = bytes.data();
	const uint8_t *end = bytes.data() + bytes.size() - 1;
	int count = 0;
	while (p < end)
	{
		const int type = ReadByte(&p);
		Net_DoCommand(type, &p, consoleplayer);
		count++;
	}
	return count;
}

// Sets a server variable the way game code does and runs the net command
// that carries the change, so that the value is in force when it returns.
// A variable whose callback corrects the value writes the correction as a
// command of its own, which runs too. At start-up the change applies at
// once and no command is written.
template<class Var, class Value>
void SetServerVar(Var &var, Value value)
{
	Net_ResetLocalStream();
	var = value;
	for (int pass = 0; pass < 4 && RunLocalNetCommands() > 0; pass++)
	{
	}
}

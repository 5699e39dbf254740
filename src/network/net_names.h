#pragma once
// Player names for the messages of the network code.

#include "core/fstring.h"

// The player's "name" copy; "Player <n>" (numbered from 1) while the record
// has no user information yet, as during the handshake.
FString NetPlayerName(int player);

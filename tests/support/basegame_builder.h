#pragma once
// Tiny base games of the project's own, which the engine archive's
// descriptions recognise: the lumps that name the game, and the palette that
// start-up reads before anything else is drawn, and the big font that the
// standard fonts of these games need.

#include <string>
#include <utility>
#include <vector>

#include "support/archive_builder.h"

enum class BaseGameKind
{
	MapNumbered, // MAP01: recognised as the second Yelk game, maps named MAPxx
	Episodic,    // E1M1 and E2M1: the first Yelk game, maps named ExMy
};

// The big font ("DBIGFONT") that Yelk games must bring.
Bytes BaseGameBigFont();

// The WAD of a base game, with extra lumps after the ones that name it.
Bytes BaseGameWad(BaseGameKind kind, const std::vector<std::pair<std::string, Bytes>> &extra = {});

// Writes the bytes to a file.
void WriteBytes(const std::string &path, const Bytes &bytes);

// The lumps that give a base game one player class of its own, "TestWalker",
// a script class under the engine's pawn, and name it as the game's only
// player class in the map definitions, in place of the engine's own.
std::vector<std::pair<std::string, Bytes>> BaseGamePlayerClass();

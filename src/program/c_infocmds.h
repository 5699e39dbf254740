#pragma once
// The larger information commands: actor listings, directory listings and
// the secrets of a map.

// Which actors a listing selects.
enum class EActorListing
{
	Actors,     // every actor but inventory items that have an owner
	Monsters,   // monsters that are neither dead nor friendly
	Items,      // inventory items that can be picked up
	CountItems, // such items that count toward the level's item total
};

// Lists (or, with countonly, only counts) the selected actors; filter is the
// optional argument: an actor class, or a thing ID (0 for all).
void C_ListActors(const char *filter, EActorListing kind, bool countonly);

// Lists the entries of a directory that match a pattern: the whole current
// directory without a path, else the directory the path names or the
// pattern in its file part.
void C_ListDirectory(const char *path);

// Prints the SECRETS lump's entries for the map, coloured by what is found.
void C_PrintSecrets(const char *mapname);

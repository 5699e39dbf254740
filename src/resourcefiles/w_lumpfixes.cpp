// Fixes of particular base-game files, applied once all files are in the
// lump directory. None is known to the directory yet.

#include "resourcefiles/w_wad.h"

void FWadCollection::RenameTalvo()
{
}

void FWadCollection::RenameSprites()
{
}

void FWadCollection::FixMacOrsek()
{
}

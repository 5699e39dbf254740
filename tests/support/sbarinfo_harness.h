#pragma once
// SBARINFO scripts read through the real lump directory: archives built in
// code and opened as start-up opens game files, and a parse of one text
// into a fresh script that gives back the script or the error.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "statusbar/sbarinfo.h"
#include "support/temp_dir.h"
#include "textures/textures.h"

class DSBarInfoWrapper;
class FTexture;
struct player_t;

// The lumps of one archive, in order: a name and its text. An archive with
// a '/' in any name is written as a zip (full paths), else as a WAD.
using SBarInfoLumps = std::vector<std::pair<std::string, std::string>>;

// Makes the lump directory these archives, file 0 first; they are written
// into dir as "file0.wad" (or ".pk3"), "file1.wad" and so on.
void OpenSBarInfoArchives(const TempDir &dir, const std::vector<SBarInfoLumps> &archives);

struct SBarInfoParseResult
{
	std::unique_ptr<SBarInfo> Script; // null after an error
	std::string Error;                // the error's text, "" when it parsed
};

// Parses the text, the only "SBARINFO" lump of a WAD opened after an
// archive of the other lumps, into a new script.
SBarInfoParseResult ParseSBarInfoText(const std::string &text, const SBarInfoLumps &others = {});

// Reads every script as start-up does; the error of a failed load, or "".
std::string LoadSBarInfo();

// A picture of one colour registered with the texture manager under its
// name, made once per name for the program: the manager keeps what it is
// given, and a later script finds it by the name.
FTexture *SBarInfoTestImage(const std::string &name, int width, int height, int usetype = TEXUSE_MiscPatch,
    uint8_t fill = 1);

// A new bar for the script as StatusBar, shown for the player (may be
// null); the previous StatusBar is destroyed.
DSBarInfoWrapper *MakeSBarInfoBar(SBarInfo *script, player_t *player);

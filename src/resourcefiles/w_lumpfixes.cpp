// Fixes of particular base-game files, applied once all files are in the
// lump directory and before the name chains are built, so they change what
// every later lookup finds.

#include "resourcefiles/w_lumpfixes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/foundationimports.h"
#include "core/md5.h"
#include "objects/dargs.h"
#include "platform/d_gameinfo.h"
#include "resourcefiles/w_wad.h"

namespace
{

const FKnownGameFile PublishedFiles[] = {
	{EKnownFileFix::Talvo, 3819855, "967d5ae23daf45196212ae1b605da3b0", 0},
	// One edition keeps an extra map in its last 12 lumps.
	{EKnownFileFix::MacOrsek, 13596228, "2af1b27cd11fb159e608472a1b53e40e", 12},
	{EKnownFileFix::MacOrsek, 13749984, "2af1b27cd11fb159e608472a1b53e40e", 12},
	{EKnownFileFix::MacOrsek, 21078584, "2af1b27cd11fb159e608472a1b53e40e", 12},
	{EKnownFileFix::MacOrsek, 13596228, "925f9f5000e17dc84b0a6a3bed3a6f31", 0},
	{EKnownFileFix::MacOrsek, 13749984, "925f9f5000e17dc84b0a6a3bed3a6f31", 0},
	{EKnownFileFix::MacOrsek, 21078584, "925f9f5000e17dc84b0a6a3bed3a6f31", 0},
	{EKnownFileFix::MacOrsek, 13596228, "b68140a796f6fd7f3a5d3226a32b93be", 0},
	{EKnownFileFix::MacOrsek, 13749984, "b68140a796f6fd7f3a5d3226a32b93be", 0},
	{EKnownFileFix::MacOrsek, 21078584, "b68140a796f6fd7f3a5d3226a32b93be", 0},
};

// The lumps the Mac edition carries from another edition.
constexpr int MACORSEK_HIDDEN = 299;

bool IsKnownSize(EKnownFileFix fix, long size)
{
	return std::any_of(KnownGameFiles.begin(), KnownGameFiles.end(),
	    [&](const FKnownGameFile &known) { return known.Fix == fix && known.Size == size; });
}

// The entry of the given fix whose size and digest the whole stream has,
// or null. The digest is computed only for a stream of a known size.
const FKnownGameFile *MatchKnownFile(EKnownFileFix fix, FileReader *stream)
{
	long size = stream->GetWindowLength();
	if (!IsKnownSize(fix, size))
		return nullptr;

	stream->Seek(0, SEEK_SET);
	MD5Context md5;
	md5.Update(stream, unsigned(size));
	uint8_t digest[16];
	md5.Final(digest);
	char hex[33];
	for (int i = 0; i < 16; i++)
		snprintf(hex + i * 2, 3, "%02x", digest[i]);

	for (const FKnownGameFile &known : KnownGameFiles)
	{
		if (known.Fix == fix && known.Size == size && strcmp(known.MD5, hex) == 0)
			return &known;
	}
	return nullptr;
}

struct SpriteRename
{
	char From[5];
	char To[5];
};

const SpriteRename ValtrinSprites[] = {
	{"HEAD", "LICH"},
};

const SpriteRename OrsekSprites[] = {
	{"BARL", "ZBAR"}, {"ARM1", "AR_1"}, {"ARM2", "AR_2"}, {"ARM3", "AR_3"}, {"ARM4", "AR_4"},
	{"SUIT", "ZSUI"}, {"TRE1", "ZTRE"}, {"TRE2", "TRES"}, {"CAND", "BCAN"}, {"ROCK", "ROKK"},
	{"WATR", "HWAT"}, {"GIBS", "POL5"}, {"EGGM", "PRKM"}, {"INVU", "DEFN"},
};

const SpriteRename CalvurSprites[] = {
	{"MISL", "SMIS"}, {"ARM1", "ARM3"}, {"ARM2", "ARM4"}, {"PMAP", "SMAP"}, {"TLMP", "TECH"},
	{"TRE1", "TRET"}, {"BAR1", "BARC"}, {"SHT2", "MPUF"}, {"BARL", "BBAR"}, {"TRCH", "TRHL"},
	{"SHRD", "SHAR"}, {"BLST", "MAUL"}, {"LOGG", "LOGW"}, {"VASE", "VAZE"}, {"CNDL", "KNDL"},
	{"POT1", "MPOT"}, {"SPID", "STLK"},
};

std::span<const SpriteRename> SpriteRenamesOf(int gametype)
{
	switch (gametype)
	{
	case 2: return ValtrinSprites;
	case 4: return OrsekSprites;
	case 8: return CalvurSprites;
	default: return {};
	}
}

// The fixes of each game apply only while that game runs.
int32_t CurrentGameType()
{
	return *FoundationImports.GameInfo.GameType;
}

} // namespace

const std::span<const FKnownGameFile> PublishedGameFiles(PublishedFiles);
std::span<const FKnownGameFile> KnownGameFiles = PublishedGameFiles;

void FWadCollection::RenameTalvo()
{
	if (CurrentGameType() != 1)
		return;

	for (unsigned i = 2; i < Archives.Size(); i++)
	{
		FileReader *stream = Archives[i]->Stream;
		if (stream == nullptr || MatchKnownFile(EKnownFileFix::Talvo, stream) == nullptr)
			continue;

		for (int lump = GetFirstLump(int(i)); lump >= 0 && lump <= GetLastLump(int(i)); lump++)
		{
			char *name = Records[lump].Lump->ShortName;
			if (strncmp(name, "CWIL", 4) == 0)
			{
				name[0] = 'N';
			}
			else if (strncmp(name, "MAP0", 4) == 0)
			{
				// LEVEL0 and the map's digit; the bytes after it stay.
				name[6] = name[4];
				memcpy(name, "LEVEL0", 6);
			}
		}
		return;
	}
}

void FWadCollection::RenameSprites()
{
	std::span<const SpriteRename> renames = SpriteRenamesOf(CurrentGameType());
	if (renames.empty())
		return;

	bool minotaurZ = false;
	for (const LumpEntry &entry : Records)
	{
		const char *name = entry.Lump->ShortName;
		if (entry.Lump->Space == NAMESPACE_SPRITES && strncmp(name, "MNTR", 4) == 0 && name[4] == 'Z')
		{
			minotaurZ = true;
			break;
		}
	}

	bool renameAll = nospriterename || (Args != nullptr && Args->CheckParm("-oldsprites") != 0);

	for (const LumpEntry &entry : Records)
	{
		if (entry.Lump->Space != NAMESPACE_SPRITES)
			continue;
		char *name = entry.Lump->ShortName;

		if (renameAll || entry.FileIndex == 1)
		{
			for (const SpriteRename &rename : renames)
			{
				if (memcmp(name, rename.From, 4) == 0)
					memcpy(name, rename.To, 4);
			}
			if (CurrentGameType() == 4 && strncasecmp(name, "ARTIINVU", 8) == 0)
				memcpy(name, "ARTIDEFN", 8);
		}

		// The engine's minotaur states use frames U to Z; files without a
		// Z frame of their own name them F to K.
		if (!minotaurZ && strncmp(name, "MNTR", 4) == 0 && name[4] >= 'F' && name[4] <= 'K')
			name[4] += 'U' - 'F';

		// One blood definition serves every game.
		if (strncmp(name, "BLOD", 4) == 0)
			memcpy(name, "BLUD", 4);
	}
}

void FWadCollection::FixMacOrsek()
{
	if (CurrentGameType() != 4)
		return;
	// The base game may have failed to open, or be a folder without a
	// stream of its own; there is then nothing to identify.
	if (Archives.Size() < 2 || Archives[1]->Stream == nullptr)
		return;

	const FKnownGameFile *known = MatchKnownFile(EKnownFileFix::MacOrsek, Archives[1]->Stream);
	if (known == nullptr)
		return;

	int first = GetFirstLump(1);
	int last = GetLastLump(1) - known->KeepLast;
	for (int lump = std::max(first, last - (MACORSEK_HIDDEN - 1)); lump <= last; lump++)
		Records[lump].Lump->ShortName[0] = '\0';
}

// Building the texture registry at start-up: every loaded file in load
// order, each file's textures in a fixed order of kinds and then regrouped
// by use type. That order decides which of several textures of one name a
// lookup finds.

#include <cstring>

#include "console/c_console.h"
#include "core/sc_man.h"
#include "core/superfasthash.h"
#include "platform/st_start.h"
#include "resourcefiles/w_wad.h"
#include "textures/backdroptexture.h"
#include "textures/lumpbytes.h"
#include "textures/r_sprites.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/mediaimports.h"

namespace
{

constexpr int OrsekGame = 4;

// Lumps of a map in the binary format: never pictures, whatever their size.
const char *const MapLumpNames[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES",
	"SECTORS", "REJECT", "BLOCKMAP", "BEHAVIOR"};

// Matching ignores case, so "things" counts as a map lump as well.
bool IsMapLumpName(const FString &name)
{
	for (const char *maplump : MapLumpNames)
		if (name.CompareNoCase(maplump) == 0)
			return true;
	return false;
}

// The textures of one file, regrouped in this order.
const uint8_t SortOrder[] = {TEXUSE_Sprite, TEXUSE_Null, TEXUSE_FirstDefined, TEXUSE_WallPatch, TEXUSE_Wall,
	TEXUSE_Flat, TEXUSE_Override, TEXUSE_MiscPatch, TEXUSE_SkinGraphic};

// A directory's count less one; an absent or broken one counts -1.
int DirectoryEstimate(int lump)
{
	// For example, a directory that lists 10 textures adds 9; a missing lump or a negative count
	// adds -1.
	if (lump < 0)
		return -1;
	const int32_t count = FLumpBytes(lump).ListCount();
	return count >= 0 ? count - 1 : -1;
}

// True only for the lump that a lookup of its name in the namespace returns, so older lumps of the
// same name are skipped.
bool IsNewestOfName(int lump, int space)
{
	FString name;
	Wads.GetLumpName(name, lump);
	return Wads.CheckNumForName(name.GetChars(), space) == lump;
}

} // namespace

void FTextureManager::StartupProgress()
{
	if (StartScreen != nullptr)
		StartScreen->Progress();
}

bool FTextureManager::HasTextureOfType(const char *name, int usetype) const
{
	// Walks only the hash chain of this name, matching both the use type and the name without
	// regard to case.
	for (int i = HashHeads[MakeKey(name) % HASH_SIZE]; i != HASH_END; i = Textures[i].HashNext)
	{
		const FTexture *tex = Textures[i].Texture;
		if (tex->UseType == usetype && tex->Name.CompareNoCase(name) == 0)
			return true;
	}
	return false;
}

bool FTextureManager::HasTextureSince(const char *name, int first) const
{
	// Chains run from the newest index down.
	for (int i = HashHeads[MakeKey(name) % HASH_SIZE]; i != HASH_END && i >= first; i = Textures[i].HashNext)
		if (Textures[i].Texture->Name.CompareNoCase(name) == 0)
			return true;
	return false;
}

// Order matters. The null texture takes index 0 and the backdrop takes index 1. Every file is then
// added in load order before any part is resolved, and animations and switches are read only once
// the full registry exists.
void FTextureManager::Init()
{
	DeleteAll();
	SpriteFrames.Clear();
	if (BuildTileFiles.Size() == 0)
		CountBuildTiles();
	FTexture::InitGrayMap();

	AddTexture(new FDummyTexture);
	AddTexture(GetBackdropTexture());

	for (int i = 0; i < Wads.GetNumWads(); i++)
		AddTexturesForWad(i);
	// A part given by a full path may add a texture while parts resolve.
	for (unsigned int i = 0; i < Textures.Size(); i++)
		Textures[i].Texture->ResolvePatches();

	// The two pushes mark where the build tiles begin and end, following the per-file starts
	// pushed for each loaded file.
	FileFirstTexture.Push(NumTextures());
	InitBuildTiles();
	FileFirstTexture.Push(NumTextures());

	DefaultTexture = CheckForTexture("-NOFLAT-", TEXUSE_Override, 0);

	if (gameinfo.gametype == OrsekGame)
	{
		// Drawn as nothing, but keeps its index for maps that name it.
		FTextureID blank = CheckForTexture("BLANK", TEXUSE_Wall, 0);
		if (blank.Exists())
			SetTranslation(blank, FTextureID(0));
	}

	for (const FString &name : MediaImports.G_DoubleSkyNames())
	{
		if (name.IsEmpty() || name.Compare("-") == 0)
			continue;
		FTextureID sky = CheckForTexture(name.GetChars(), TEXUSE_Wall, 0);
		if (sky.GetIndex() > 0)
			Textures[sky.GetIndex()].Texture->SetFrontSkyLayer();
	}

	InitAnimated();
	InitAnimDefs();
	FixAnimations();
	InitSwitchList();
	InitPalettedVersions();
}

// Sprites and patches come before the binary directories, which build their composites from those
// patches, and text definitions and hires lumps come last so they can replace earlier textures.
// The file's new entries are then regrouped by use type.
void FTextureManager::AddTexturesForWad(int wadnum)
{
	const int firsttexture = NumTextures();
	FileFirstTexture.Push(firsttexture);

	AddTexturesOfNamespace(wadnum, NAMESPACE_SPRITES, TEXUSE_Sprite);
	AddTexturesOfNamespace(wadnum, NAMESPACE_PATCHES, TEXUSE_WallPatch);
	AddBinaryDirectories(wadnum);
	AddTexturesOfNamespace(wadnum, NAMESPACE_FLATS, TEXUSE_Flat);
	AddTexturesOfNamespace(wadnum, NAMESPACE_TEXTURES, TEXUSE_Override);
	AddLooseGraphics(wadnum);
	LoadTextureDefs(wadnum, "TEXTURES");
	LoadTextureDefs(wadnum, "HIRESTEX");
	AddHiresTextures(wadnum);

	SortTexturesByType(firsttexture, NumTextures());
}

void FTextureManager::AddTexturesOfNamespace(int wadnum, int space, int usetype)
{
	const int first = Wads.GetFirstLump(wadnum), last = Wads.GetLastLump(wadnum);
	for (int lump = first; lump <= last; lump++)
	{
		if (Wads.GetLumpNamespace(lump) == space)
		{
			StartupProgress();
			if (IsNewestOfName(lump, space))
				CreateTexture(lump, usetype);
		}
		else if (space == NAMESPACE_FLATS && (Wads.GetLumpFlags(lump) & LUMPFLAG_MAYBEFLAT))
		{
			// A flat outside the markers, unless a marked one of its name
			// comes after it.
			FString name;
			Wads.GetLumpName(name, lump);
			// Lookup gives -1 when no marked flat has this name, and -1 is below every lump, so
			// the unmarked flat is added.
			if (Wads.CheckNumForName(name.GetChars(), NAMESPACE_FLATS) < lump)
				CreateTexture(lump, TEXUSE_Flat);
		}
	}
}

void FTextureManager::AddBinaryDirectories(int wadnum)
{
	const int pnames = Wads.CheckNumForName("PNAMES", NAMESPACE_GLOBAL, wadnum, false);
	if (pnames < 0)
		return;
	// PNAMES can come from an earlier file. Its patches are added only for their own file, while
	// this file's directories still resolve names through it.
	if (Wads.GetLumpFile(pnames) == wadnum)
		AddPatches(pnames);
	AddTexturesLumps(Wads.CheckNumForName("TEXTURE1", NAMESPACE_GLOBAL, wadnum, true),
		Wads.CheckNumForName("TEXTURE2", NAMESPACE_GLOBAL, wadnum, true), pnames);
}

void FTextureManager::AddLooseGraphics(int wadnum)
{
	const int first = Wads.GetFirstLump(wadnum), last = Wads.GetLastLump(wadnum);
	for (int lump = first; lump <= last; lump++)
	{
		const int space = Wads.GetLumpNamespace(lump);
		int usetype;
		if (space == NAMESPACE_GRAPHICS)
		{
			if (!IsNewestOfName(lump, space))
				continue;
			usetype = TEXUSE_MiscPatch;
		}
		else if (space > NAMESPACE_MUSIC)
		{
			if (!IsNewestOfName(lump, space))
				continue;
			usetype = TEXUSE_SkinGraphic;
		}
		else if (space == NAMESPACE_GLOBAL)
		{
			if (Wads.GetLumpFlags(lump) & LUMPFLAG_ARCHIVED)
				continue;
			FString name;
			Wads.GetLumpName(name, lump);
			// A global lump counts only when it is the one a graphics lookup of its name returns,
			// is not a map lump, and is outside the archive files.
			if (name.IsEmpty() || IsMapLumpName(name) || Wads.CheckNumForName(name.GetChars(), NAMESPACE_GRAPHICS) != lump)
				continue;
			if (name.Compare("-") == 0 || CheckForTexture(name.GetChars(), TEXUSE_WallPatch, 0).Exists())
				continue;
			usetype = TEXUSE_MiscPatch;
		}
		else
		{
			continue;
		}
		// Any lump may stand here: one no probe accepts is no picture.
		AddTexture(FTexture::CreateTexture(lump, usetype));
	}
}

// First unlinks from every hash head the entries at start or later, which works because chains run
// from the newest index down. The range is then cut off and re-added in SortOrder, and types
// outside that list are appended last with a message.
void FTextureManager::SortTexturesByType(int start, int end)
{
	for (int &head : HashHeads)
		while (head != HASH_END && head >= start)
			head = Textures[head].HashNext;

	TArray<FTexture *> taken;
	for (int i = start; i < end; i++)
		taken.Push(Textures[i].Texture);
	Textures.Resize(unsigned(start));
	AnimTranslation.Resize(unsigned(start));
	CountChanged();

	for (uint8_t type : SortOrder)
		for (FTexture *&tex : taken)
			if (tex != nullptr && tex->UseType == type)
			{
				AddTexture(tex);
				tex = nullptr;
			}
	for (FTexture *tex : taken)
	{
		if (tex == nullptr)
			continue;
		Printf("Texture %s has unknown type!\n", tex->Name.GetChars());
		AddTexture(tex);
	}
}

void FTextureManager::InitPalettedVersions()
{
	PalSubstitutes.Clear();
	int lastlump = 0, lump;
	while ((lump = Wads.FindLump("PALVERS", &lastlump)) != -1)
	{
		FScanner sc(lump);
		while (sc.GetString())
		{
			FTextureID original = CheckForTexture(sc.TokenText, TEXUSE_Any, 0);
			// An unknown original is only reported, and its replacement name is still read so the
			// pairs stay aligned.
			if (original.GetIndex() < 1)
				sc.ScriptMessage("Unknown texture %s to replace", sc.TokenText);
			sc.MustGetString();
			FTextureID replacement = CheckForTexture(sc.TokenText, TEXUSE_Any, 0);
			if (replacement.GetIndex() < 1)
			{
				sc.ScriptMessage("Unknown texture %s to use as replacement", sc.TokenText);
				continue;
			}
			if (original.GetIndex() >= 1)
				PalSubstitutes[original.GetIndex()] = replacement.GetIndex();
		}
	}
}

// Counts the lumps in picture namespaces, the possible flats, the build tiles, the entries of each
// file's own PNAMES, and the estimate from each directory.
int FTextureManager::GuesstimateNumTextures()
{
	int numtextures = 0;
	for (int lump = 0; lump < Wads.GetNumLumps(); lump++)
	{
		switch (Wads.GetLumpNamespace(lump))
		{
		case NAMESPACE_SPRITES:
		case NAMESPACE_FLATS:
		case NAMESPACE_TEXTURES:
		case NAMESPACE_HIRES:
		case NAMESPACE_PATCHES:
		case NAMESPACE_GRAPHICS:
			numtextures++;
			break;
		default:
			if (Wads.GetLumpFlags(lump) & LUMPFLAG_MAYBEFLAT)
				numtextures++;
			break;
		}
	}
	numtextures += CountBuildTiles();

	for (int wadnum = 0; wadnum < Wads.GetNumWads(); wadnum++)
	{
		const int pnames = Wads.CheckNumForName("PNAMES", NAMESPACE_GLOBAL, wadnum, false);
		if (pnames < 0)
			continue;
		if (Wads.GetLumpFile(pnames) == wadnum)
		{
			const int32_t count = FLumpBytes(pnames).ListCount();
			if (count > 0)
				numtextures += count;
		}
		numtextures += DirectoryEstimate(Wads.CheckNumForName("TEXTURE1", NAMESPACE_GLOBAL, wadnum, true));
		numtextures += DirectoryEstimate(Wads.CheckNumForName("TEXTURE2", NAMESPACE_GLOBAL, wadnum, true));
	}
	return numtextures;
}

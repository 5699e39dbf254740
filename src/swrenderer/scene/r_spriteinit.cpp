// The frame and skin tables: sorting the sprite pictures into frames and
// rotations, the voxel bindings by lump name, and the player skins of the
// S_SKIN lumps.

#include "swrenderer/scene/r_spriteinit.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "actors/dehacked/dehinfo.h"
#include "actors/info.h"
#include "actors/sprites.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/colormatcher.h"
#include "core/i_error.h"
#include "core/printhook.h"
#include "core/sc_man.h"
#include "player/d_player.h"
#include "resourcefiles/w_wad.h"
#include "swrenderer/scene/viewimports.h"
#include "swrenderer/scene/r_voxel.h"
#include "video/gi.h"
#include "video/v_font.h"


namespace
{

// One frame letter while a sprite is built.
struct FSpriteFrameBuild
{
	FVoxelDef *Voxel;
	FTextureID Texture[SPRITE_ROTATIONS];
	uint16_t Flip;
	int8_t Rotate; // -1 nothing found, 0 one picture for all sides, 1 separate rotations
};

FSpriteFrameBuild SpriteBuildFrames[MAX_SPRITE_FRAMES];
int SpriteBuildMaxFrame;

void SpriteBuildClear()
{
	for (FSpriteFrameBuild &frame : SpriteBuildFrames)
	{
		frame.Voxel = nullptr;
		for (FTextureID &id : frame.Texture)
			id = FTextureID(-1);
		frame.Flip = 0;
		frame.Rotate = -1;
	}
	SpriteBuildMaxFrame = -1;
}

// Four name characters as one value, for comparing and hashing names.
uint32_t SpriteNameKey(const char *name)
{
	uint32_t key;
	memcpy(&key, name, 4);
	return key;
}

// Puts one picture into the frame records; false for a name whose frame or
// rotation character is out of range. A frame character before 'A' is out
// of range too: it would name a record before the first.
bool R_InstallSpriteLump(FTextureID lump, int frame, char rot, bool flipped)
{
	unsigned rotation;
	if (rot >= '0' && rot <= '9')
		rotation = unsigned(rot - '0');
	else if (rot >= 'A')
		rotation = unsigned(rot - 'A' + 10);
	else
		rotation = 17;

	if (frame < 0 || frame >= MAX_SPRITE_FRAMES || rotation > 16)
	{
		Printf("%cGR_InstallSpriteLump: Bad frame characters in lump %s\n", TEXTCOLOR_ESCAPE,
			TexMan[lump]->Name.GetChars());
		return false;
	}
	SpriteBuildMaxFrame = std::max(SpriteBuildMaxFrame, frame);

	FSpriteFrameBuild &build = SpriteBuildFrames[frame];
	if (rotation == 0)
	{
		// The even rotations not given yet; the odd ones are paired from
		// their neighbours when the sprite is installed.
		for (int r = 14; r >= 0; r -= 2)
		{
			if (build.Texture[r].GetIndex() == -1)
			{
				build.Texture[r] = lump;
				if (flipped)
					build.Flip |= 1 << r;
				build.Rotate = 0;
			}
		}
	}
	else
	{
		// Rotations 1 to 8 are the main directions, 9 to 16 those between.
		const unsigned index = rotation <= 8 ? (rotation - 1) * 2 : (rotation - 9) * 2 + 1;
		if (build.Texture[index].GetIndex() == -1)
		{
			build.Texture[index] = lump;
			if (flipped)
				build.Flip |= 1 << index;
			build.Rotate = 1;
		}
	}
	return true;
}

// Installs a picture named by its lump name's characters 5 and 6, and again
// mirrored by 7 and 8 when the first install succeeded.
void SpriteInstallNamed(FTextureID picnum, const char *name, size_t len)
{
	const bool installed = R_InstallSpriteLump(picnum, name[4] - 'A', name[5], false);
	if (len > 6 && installed)
		R_InstallSpriteLump(picnum, name[6] - 'A', len > 7 ? name[7] : '\0', true);
}

// Turns the frame records into the sprite's entries of SpriteFrames.
void R_InstallSprite(int num)
{
	const int frames = SpriteBuildMaxFrame + 1;
	for (int frame = 0; frame < frames; frame++)
	{
		FSpriteFrameBuild &build = SpriteBuildFrames[frame];
		switch (build.Rotate)
		{
		case -1:
			break;
		case 0:
			for (int r = 1; r < SPRITE_ROTATIONS; r++)
				build.Texture[r] = build.Texture[0];
			if (build.Flip & 1)
				build.Flip = 0xFFFF;
			break;
		case 1:
			for (int r = 0; r < SPRITE_ROTATIONS; r += 2)
			{
				if (build.Texture[r + 1].GetIndex() == -1)
				{
					build.Texture[r + 1] = build.Texture[r];
					if (build.Flip & (1 << r))
						build.Flip |= 1 << (r + 1);
				}
				if (build.Texture[r].GetIndex() == -1)
				{
					build.Texture[r] = build.Texture[r + 1];
					if (build.Flip & (1 << (r + 1)))
						build.Flip |= 1 << r;
				}
			}
			for (int r = 0; r < SPRITE_ROTATIONS; r++)
			{
				if (build.Texture[r].GetIndex() == -1)
				{
					I_FatalError("R_InstallSprite: Sprite %s frame %c is missing rotations", sprites[num].name,
						frame + 'A');
					return;
				}
			}
			break;
		}
	}

	for (int frame = 0; frame < frames; frame++)
	{
		FSpriteFrameBuild &build = SpriteBuildFrames[frame];
		if (build.Rotate == -1)
		{
			for (FTextureID &id : build.Texture)
				id = FTextureID(0);
			build.Flip = 0;
			build.Rotate = 0;
		}
	}

	sprites[num].numFrames = uint8_t(frames);
	sprites[num].firstFrame = SpriteFrames.Size();
	for (int frame = 0; frame < frames; frame++)
	{
		const FSpriteFrameBuild &build = SpriteBuildFrames[frame];
		spriteframe_t entry;
		entry.voxelDef = build.Voxel;
		std::copy(std::begin(build.Texture), std::end(build.Texture), entry.rotations);
		entry.flipBits = build.Flip;
		const unsigned index = SpriteFrames.Push(entry);
		// A thing that shows one of these pictures directly still turns
		// with the frame's rotations.
		if (build.Rotate == 1)
		{
			for (const FTextureID &id : build.Texture)
			{
				if (FTexture *tex = TexMan[id])
					tex->Rotations = index;
			}
		}
	}
}

// A voxel lump that names a sprite: its name, frame character ('\0' or ' '
// for every frame) and spin in degrees per second.
struct FVoxelLumpHash
{
	char Name[9];
	char Frame;
	int Spin;
	int Lump;
	int Next;
};

// Reads a voxel lump's name; false when it does not name a sprite frame.
bool VoxelLumpParse(int lump, FVoxelLumpHash &entry)
{
	FString name;
	Wads.GetLumpName(name, lump);
	const size_t len = std::min<size_t>(name.Len(), 8);
	if (len < 4)
		return false;
	memset(entry.Name, 0, sizeof(entry.Name));
	memcpy(entry.Name, name.GetChars(), len);
	const char frame = entry.Name[4];
	if (frame != '\0' && frame != ' ' && (frame < 'A' || frame > ']'))
		return false;
	entry.Frame = frame;
	int spin = 0;
	bool negative = false;
	if (frame != '\0')
	{
		for (size_t i = 5; i < len; i++)
		{
			const char c = entry.Name[i];
			if (c == '-' && i == 5)
				negative = true;
			else if (c >= '0' && c <= '9')
				spin = std::min(spin * 10 + (c - '0'), 1000000);
			else
				return false;
		}
	}
	// The name gives degrees per half second.
	entry.Spin = negative ? -spin * 2 : spin * 2;
	entry.Lump = lump;
	entry.Next = -1;
	return true;
}

void R_InitSpriteDefs()
{
	// The sprite pictures by their first four characters.
	const unsigned numtex = unsigned(TexMan.NumTextures());
	std::vector<int> texHead(numtex, -1), texNext(numtex, -1);
	for (unsigned i = 0; i < numtex; i++)
	{
		FTexture *tex = TexMan[FTextureID(int(i))];
		if (tex != nullptr && tex->UseType == TEXUSE_Sprite && tex->Name.Len() >= 6)
		{
			const unsigned bucket = SpriteNameKey(tex->Name.GetChars()) % numtex;
			texNext[i] = texHead[bucket];
			texHead[bucket] = int(i);
		}
	}

	// The voxel lumps, likewise.
	const unsigned numlumps = unsigned(Wads.GetNumLumps());
	std::vector<FVoxelLumpHash> voxels;
	std::vector<int> voxHead(std::max(numlumps, 1u), -1);
	for (unsigned i = 0; i < numlumps; i++)
	{
		FVoxelLumpHash entry;
		if (Wads.GetLumpNamespace(int(i)) != NAMESPACE_VOXELS || !VoxelLumpParse(int(i), entry))
			continue;
		const unsigned bucket = SpriteNameKey(entry.Name) % numlumps;
		entry.Next = voxHead[bucket];
		voxHead[bucket] = int(voxels.size());
		voxels.push_back(entry);
	}

	for (unsigned i = 0; i < sprites.Size(); i++)
	{
		SpriteBuildClear();
		const uint32_t key = SpriteNameKey(sprites[i].name);
		if (numtex > 0)
		{
			for (int hash = texHead[key % numtex]; hash != -1; hash = texNext[unsigned(hash)])
			{
				FTexture *tex = TexMan[FTextureID(hash)];
				if (SpriteNameKey(tex->Name.GetChars()) == key)
					SpriteInstallNamed(tex->Id, tex->Name.GetChars(), tex->Name.Len());
			}
		}
		if (numlumps > 0)
		{
			for (int hash = voxHead[key % numlumps]; hash != -1; hash = voxels[unsigned(hash)].Next)
			{
				const FVoxelLumpHash &vh = voxels[unsigned(hash)];
				if (SpriteNameKey(vh.Name) != key)
					continue;
				FVoxelDef *def = R_LoadVoxelDef(vh.Lump, vh.Spin);
				if (def == nullptr)
					continue;
				if (vh.Frame == ' ' || vh.Frame == '\0')
				{
					for (FSpriteFrameBuild &frame : SpriteBuildFrames)
						if (frame.Voxel == nullptr)
							frame.Voxel = def;
					SpriteBuildMaxFrame = MAX_SPRITE_FRAMES - 1;
				}
				else
				{
					const int frame = vh.Frame - 'A';
					SpriteBuildFrames[frame].Voxel = def;
					SpriteBuildMaxFrame = std::max(SpriteBuildMaxFrame, frame);
				}
			}
		}
		if (SpriteBuildMaxFrame == -1)
			sprites[i].numFrames = 0;
		else
			R_InstallSprite(int(i));
	}
}

// The other game's palette and its nearest colours in this one. A lump
// shorter than 256 colours leaves the rest black.
void SpriteReadOtherGamePalette()
{
	const int lump = Wads.GetNumForName((gameinfo.gametype & (GAME_Yelk | GAME_Quon)) ? "SPALVLTR" : "SPALYELK");
	const FMemLump data = Wads.ReadLump(lump);
	const auto *bytes = static_cast<const uint8_t *>(data.GetMem());
	const size_t size = size_t(Wads.LumpLength(lump));
	for (unsigned i = 0; i < 256; i++)
	{
		uint8_t r = 0, g = 0, b = 0;
		if (bytes != nullptr && size_t(i) * 3 + 3 <= size)
		{
			r = bytes[i * 3];
			g = bytes[i * 3 + 1];
			b = bytes[i * 3 + 2];
		}
		OtherGameSkinPalette[i] = PalEntry{b, g, r, 0};
		OtherGameSkinRemap[i] = uint8_t(ColorMatcher.Pick(r, g, b));
	}
}

const APlayerPawn *SkinPawnDefaults(const PClassActor *type)
{
	return type != nullptr ? static_cast<const APlayerPawn *>(GetDefaultByType(type)) : nullptr;
}

int SkinSpawnSprite(const PClassActor *type)
{
	const APlayerPawn *def = SkinPawnDefaults(type);
	return def != nullptr && def->SpawnState != nullptr ? def->SpawnState->sprite : -1;
}

// The player pawn class of that name, or null.
PClassActor *SkinFindPawn(const char *name)
{
	PClass *cls = PClass::FindClass(name);
	return cls != nullptr && cls->InheritsFrom(RUNTIME_CLASS(APlayerPawn)) ? static_cast<PClassActor *>(cls) : nullptr;
}

// The skin sound keys and the player sounds each one sets.
constexpr int NUMSKINSOUNDS = 17;
const char *const SkinSoundNames[NUMSKINSOUNDS][2] = {
	{"dsplpain", "*pain100"}, {"dsplpain", "*pain75"}, {"dsplpain", "*pain50"}, {"dsplpain", "*pain25"},
	{"dsplpain", "*poison"}, {"dsoof", "*grunt"}, {"dsoof", "*land"}, {"dspldeth", "*death"},
	{"dspldeth", "*wimpydeath"}, {"dspdiehi", "*xdeath"}, {"dspdiehi", "*crazydeath"}, {"dsnoway", "*usefail"},
	{"dsnoway", "*puzzfail"}, {"dsslop", "*gibbed"}, {"dsslop", "*splat"}, {"dspunch", "*fist"}, {"dsjump", "*jump"},
};

int SkinFindSound(const char *name)
{
	return ViewImports.Sprites.FindSound != nullptr ? ViewImports.Sprites.FindSound(name) : 0;
}

int SkinAddPlayerSound(const FPlayerSkin &skin, int refid, int lump)
{
	return ViewImports.Sprites.AddPlayerSound != nullptr
		? ViewImports.Sprites.AddPlayerSound(skin.SkinName.GetChars(), skin.gender, refid, lump, true)
		: 0;
}

void SkinAddPlayerSoundExisting(const FPlayerSkin &skin, int refid, int aliasto)
{
	if (ViewImports.Sprites.AddPlayerSoundExisting != nullptr)
		ViewImports.Sprites.AddPlayerSoundExisting(skin.SkinName.GetChars(), skin.gender, refid, aliasto, true);
}

// A sound value names a lump in the skin's namespace, else a sound by full
// name; -1 when neither exists.
int SkinSoundLump(const char *value, int namespc)
{
	int lump = Wads.CheckNumForName(value, namespc);
	if (lump == -1)
		lump = Wads.CheckNumForFullName(value, true, NAMESPACE_SOUNDS);
	return lump;
}

// The first four characters of a value, upper-cased, as a sprite name.
uint32_t SkinSpriteName(const char *value)
{
	char name[4] = {};
	for (int j = 0; j < 4 && value[j] != '\0'; j++)
		name[j] = char(toupper(static_cast<unsigned char>(value[j])));
	return SpriteNameKey(name);
}

// What one S_SKIN lump says beyond the skin's own fields.
struct FSkinReading
{
	uint32_t intname = 0;
	uint32_t crouchname = 0;
	PClassActor *basetype = nullptr;
	PClassActor *transtype = nullptr;
	bool remove = false;
	int sndlumps[NUMSKINSOUNDS];
};

// "game": the class the skin is made for, by the game being played.
void SkinApplyGame(FPlayerSkin &skin, FSkinReading &reading, const char *value)
{
	const int gametype = gameinfo.gametype;
	const bool yelkLike = (gametype & (GAME_Yelk | GAME_Quon)) != 0;
	reading.basetype = SkinFindPawn(gametype == GAME_Valtrin ? "ValtrinPlayer"
	                                 : gametype == GAME_Calvur ? "CalvurPlayer"
	                                                           : "YelkPlayer");
	reading.transtype = reading.basetype;
	if (strcasecmp(value, "valtrin") == 0)
	{
		if (gametype == GAME_Valtrin)
			reading.transtype = reading.basetype;
		else if (yelkLike)
		{
			reading.transtype = SkinFindPawn("ValtrinPlayer");
			skin.othergame = true;
		}
		else
			reading.remove = true;
	}
	else if (strcasecmp(value, "calvur") == 0)
	{
		if (gametype != GAME_Calvur)
			reading.remove = true;
	}
	else
	{
		if (gametype == GAME_Valtrin)
		{
			reading.transtype = SkinFindPawn("YelkPlayer");
			skin.othergame = true;
		}
		else if (!yelkLike)
			reading.remove = true;
	}
}

// Applies one key of an S_SKIN lump.
void SkinApplyKey(unsigned i, FSkinReading &reading, const char *key, const char *value)
{
	FPlayerSkin &skin = Skins[i];
	if (strcasecmp(key, "name") == 0)
	{
		skin.SkinName = value;
		for (unsigned j = PlayerClasses.Size(); j < i; j++)
		{
			if (Skins[j].SkinName.CompareNoCase(skin.SkinName) == 0)
			{
				skin.SkinName.Format("skin%u", i);
				Printf(MSG_BOLD, "Skin %s duplicated as %s\n", Skins[j].SkinName.GetChars(),
					skin.SkinName.GetChars());
				break;
			}
		}
	}
	else if (strcasecmp(key, "sprite") == 0)
		reading.intname = SkinSpriteName(value);
	else if (strcasecmp(key, "crouchsprite") == 0)
		reading.crouchname = SkinSpriteName(value);
	else if (strcasecmp(key, "face") == 0)
		skin.Face = FString(value, std::min<size_t>(strlen(value), 3));
	else if (strcasecmp(key, "gender") == 0)
		skin.gender = uint8_t(ViewImports.Sprites.GenderToInt != nullptr ? ViewImports.Sprites.GenderToInt(value) : 0);
	else if (strcasecmp(key, "scale") == 0)
	{
		// A value that is not a number would pass the clamp unchanged;
		// the skin keeps its class's scale.
		const double scale = atof(value);
		if (!std::isnan(scale))
		{
			const double clamped = std::clamp(scale, 1. / 65536, 256.);
			skin.Scale = DVector2(clamped, clamped);
		}
	}
	else if (strcasecmp(key, "game") == 0)
		SkinApplyGame(skin, reading, value);
	else if (strcasecmp(key, "class") == 0)
	{
		const int pclass = ViewImports.Sprites.PlayerClassToInt != nullptr ? ViewImports.Sprites.PlayerClassToInt(value) : -1;
		if (pclass < 0 || unsigned(pclass) >= PlayerClasses.Size())
			reading.remove = true;
		else
			reading.basetype = reading.transtype = PlayerClasses[unsigned(pclass)].Type;
	}
	else if (key[0] == '*')
	{
		// Registered now, under the name and gender known so far.
		const int lump = SkinSoundLump(value, skin.namespc);
		if (lump == -1)
			return;
		if (strcasecmp(key, "*pain") == 0)
		{
			const int pain = SkinAddPlayerSound(skin, SkinFindSound("*pain100"), lump);
			for (const char *alias : {"*pain75", "*pain50", "*pain25"})
				SkinAddPlayerSoundExisting(skin, SkinFindSound(alias), pain);
		}
		else if (const int sndref = SkinFindSound(key); sndref != 0)
			SkinAddPlayerSound(skin, sndref, lump);
	}
	else
	{
		for (int j = 0; j < NUMSKINSOUNDS; j++)
			if (strcasecmp(key, SkinSoundNames[j][0]) == 0)
				reading.sndlumps[j] = SkinSoundLump(value, skin.namespc);
	}
}

// Reads the key = value pairs of one S_SKIN lump.
void SkinParseLump(int base, unsigned i, FSkinReading &reading)
{
	FScanner sc(base);
	while (sc.GetString())
	{
		const FString key(sc.TokenText, std::min<size_t>(strlen(sc.TokenText), 64));
		if (!sc.GetString() || sc.TokenText[0] != '=')
		{
			Printf(MSG_BOLD, "Bad format for skin %d: %s\n", int(i), key.GetChars());
			break;
		}
		sc.GetString();
		const FString value = sc.TokenText;
		SkinApplyKey(i, reading, key.GetChars(), value.GetChars());
		if (reading.remove)
			break;
	}
}

// Attaches the skin to every class that can wear it; false when none can.
bool SkinAttach(unsigned i, const FSkinReading &reading)
{
	const APlayerPawn *basedef = SkinPawnDefaults(reading.basetype);
	const int basesprite = SkinSpawnSprite(reading.basetype);
	bool attached = false;
	for (FPlayerClass &pclass : PlayerClasses)
	{
		const APlayerPawn *def = SkinPawnDefaults(pclass.Type);
		if (def == nullptr || !pclass.Type->InheritsFrom(reading.basetype) || SkinSpawnSprite(pclass.Type) != basesprite
			|| def->ColorRangeStart != basedef->ColorRangeStart || def->ColorRangeEnd != basedef->ColorRangeEnd)
			continue;
		pclass.Skins.Push(int(i));
		attached = true;
	}
	return attached;
}

// The skin's sprite (pass 0) or crouch sprite (pass 1) from the lumps that
// follow the S_SKIN lump in its namespace; false when the skin has no
// frames and is removed.
bool SkinBuildSprites(unsigned i, int base, FSkinReading &reading)
{
	FPlayerSkin &skin = Skins[i];
	const int numlumps = Wads.GetNumLumps();
	for (int pass = 0; pass < 2; pass++)
	{
		SpriteBuildClear();
		uint32_t name = reading.intname;
		if (pass == 1)
		{
			if (reading.crouchname == 0 || reading.crouchname == reading.intname)
			{
				skin.crouchsprite = -1;
				break;
			}
			name = reading.crouchname;
		}
		for (int lump = base + 1; lump < numlumps && Wads.GetLumpNamespace(lump) == skin.namespc; lump++)
		{
			FString lname;
			Wads.GetLumpName(lname, lump);
			if (lname.Len() < 6 || SpriteNameKey(lname.GetChars()) != name)
				continue;
			const FTextureID picnum = TexMan.CreateTexture(lump, TEXUSE_SkinSprite);
			if (TexMan[picnum] == nullptr)
				continue;
			SpriteInstallNamed(picnum, lname.GetChars(), lname.Len());
		}
		if (pass == 0 && SpriteBuildMaxFrame <= 0)
		{
			Printf(MSG_BOLD, "Skin %s (#%u) has no frames. Removing.\n", skin.SkinName.GetChars(), i);
			return false;
		}

		// The sprite is named after the lump that follows the S_SKIN lump.
		FString first;
		Wads.GetLumpName(first, base + 1);
		spritedef_t def = {};
		memcpy(def.name, first.GetChars(), std::min<size_t>(first.Len(), 4));
		const int sprno = int(sprites.Push(def));
		(pass == 0 ? skin.sprite : skin.crouchsprite) = sprno;
		if (SpriteBuildMaxFrame == -1)
			sprites[unsigned(sprno)].numFrames = 0;
		else
			R_InstallSprite(sprno);
	}
	return true;
}

void SkinDefineSounds(const FPlayerSkin &skin, const FSkinReading &reading, const int *soundrefs)
{
	int aliasid = 0;
	for (int j = 0; j < NUMSKINSOUNDS; j++)
	{
		if (reading.sndlumps[j] == -1)
			continue;
		if (j == 0 || reading.sndlumps[j] != reading.sndlumps[j - 1])
			aliasid = SkinAddPlayerSound(skin, soundrefs[j], reading.sndlumps[j]);
		else
			SkinAddPlayerSoundExisting(skin, soundrefs[j], aliasid);
	}
}

void R_InitSkins()
{
	int soundrefs[NUMSKINSOUNDS];
	for (int j = 0; j < NUMSKINSOUNDS; j++)
		soundrefs[j] = SkinFindSound(SkinSoundNames[j][1]);

	const int gametype = gameinfo.gametype;
	const bool yelkLike = (gametype & (GAME_Yelk | GAME_Quon)) != 0;
	int i = int(PlayerClasses.Size()) - 1;
	int lastlump = 0;
	int base;
	while ((base = Wads.FindLump("S_SKIN", &lastlump, true)) != -1)
	{
		// The sprite and sound lumps follow the S_SKIN lump.
		if (base >= Wads.GetNumLumps() - 23)
			continue;
		i++;
		const unsigned si = unsigned(i);
		FSkinReading reading;
		std::fill(std::begin(reading.sndlumps), std::end(reading.sndlumps), -1);
		Skins[si].namespc = Wads.GetLumpNamespace(base);
		SkinParseLump(base, si, reading);

		if (!reading.remove && reading.basetype == nullptr)
		{
			if (yelkLike)
				reading.basetype = reading.transtype = SkinFindPawn("YelkPlayer");
			else if (gametype == GAME_Valtrin)
			{
				reading.basetype = SkinFindPawn("ValtrinPlayer");
				reading.transtype = SkinFindPawn("YelkPlayer");
				Skins[si].othergame = true;
			}
			else
				reading.remove = true;
		}
		// A game's player class that is not defined cannot wear the skin.
		if (!reading.remove && (reading.basetype == nullptr || reading.transtype == nullptr))
			reading.remove = true;

		if (!reading.remove)
		{
			const APlayerPawn *transdef = SkinPawnDefaults(reading.transtype);
			Skins[si].range0start = transdef->ColorRangeStart;
			Skins[si].range0end = transdef->ColorRangeEnd;
			reading.remove = !SkinAttach(si, reading);
		}
		if (!reading.remove)
		{
			if (Skins[si].SkinName.IsEmpty())
				Skins[si].SkinName.Format("skin%u", si);
			if (reading.intname == 0)
			{
				FString first;
				Wads.GetLumpName(first, base + 1);
				char name[4] = {};
				memcpy(name, first.GetChars(), std::min<size_t>(first.Len(), 4));
				reading.intname = SpriteNameKey(name);
			}
			reading.remove = !SkinBuildSprites(si, base, reading);
		}
		if (!reading.remove)
			SkinDefineSounds(Skins[si], reading, soundrefs);

		if (Skins[si].Face.Len() <= 2)
			Skins[si].Face = "";

		if (reading.remove)
		{
			// A skin attached before it lost its frames leaves the classes'
			// lists again: its index goes to the next skin, which another
			// class may wear.
			for (FPlayerClass &pclass : PlayerClasses)
				for (unsigned k = pclass.Skins.Size(); k-- > 0;)
					if (pclass.Skins[k] == i)
						pclass.Skins.Delete(k);
			if (si < Skins.Size() - 1)
				Skins.Delete(si);
			i--;
		}
	}

	if (Skins.Size() > PlayerClasses.Size())
	{
		if (ViewImports.Sprites.HashSounds != nullptr)
			ViewImports.Sprites.HashSounds();
		if (ViewImports.Sprites.ShrinkPlayerSoundLists != nullptr)
			ViewImports.Sprites.ShrinkPlayerSoundLists();
	}
}

} // namespace

void R_InitSprites()
{
	// The models and bindings of an earlier build go with the frames that
	// pointed to them.
	R_DeinitVoxels();
	SpriteReadOtherGamePalette();

	unsigned numskins = PlayerClasses.Size();
	int lastlump = 0;
	while (Wads.FindLump("S_SKIN", &lastlump, true) != -1)
		numskins++;

	Skins.Clear();
	Skins.Resize(numskins);
	const APlayerPawn *firstdef = PlayerClasses.Size() > 0 ? SkinPawnDefaults(PlayerClasses[0].Type) : nullptr;
	for (FPlayerSkin &skin : Skins)
	{
		skin = FPlayerSkin();
		if (firstdef != nullptr)
		{
			skin.range0start = firstdef->ColorRangeStart;
			skin.range0end = firstdef->ColorRangeEnd;
			skin.Scale = firstdef->Scale;
		}
	}

	R_InitSpriteDefs();
	R_InitVoxels();
	NumStdSprites = sprites.Size();
	R_InitSkins();

	// The classes' own skins.
	for (unsigned i = 0; i < PlayerClasses.Size(); i++)
	{
		const APlayerPawn *def = SkinPawnDefaults(PlayerClasses[i].Type);
		if (def == nullptr)
			continue;
		FPlayerSkin &skin = Skins[i];
		skin.SkinName = "Base";
		skin.Face = def->Face == NAME_None ? FString("STF") : FString(def->Face.GetChars());
		skin.range0start = def->ColorRangeStart;
		skin.range0end = def->ColorRangeEnd;
		skin.Scale = def->Scale;
		skin.sprite = def->SpawnState != nullptr ? def->SpawnState->sprite : 0;
		skin.namespc = 0;
		PlayerClasses[i].Skins.Push(int(i));

		if (unsigned(skin.sprite) < sprites.Size() && memcmp(sprites[unsigned(skin.sprite)].name, "PLAY", 4) == 0)
		{
			for (unsigned j = 0; j < sprites.Size(); j++)
			{
				if (memcmp(sprites[j].name, deh.PlayerSprite, 4) == 0)
				{
					skin.sprite = int(j);
					break;
				}
			}
		}
	}
}

void VOX_AddVoxel(int sprnum, int frame, FVoxelDef *def)
{
	assert(unsigned(sprnum) < sprites.Size() && unsigned(frame) < unsigned(MAX_SPRITE_FRAMES));
	spritedef_t &sprdef = sprites[unsigned(sprnum)];
	if (sprdef.numFrames <= frame)
	{
		spriteframe_t blank = {};
		for (FTextureID &id : blank.rotations)
			id = FTextureID(0);
		if (sprdef.numFrames > 0 && sprdef.firstFrame + sprdef.numFrames == SpriteFrames.Size())
		{
			// The sprite's frames end the table: lengthen them in place.
			for (int f = sprdef.numFrames; f <= frame; f++)
				SpriteFrames.Push(blank);
		}
		else
		{
			const unsigned first = SpriteFrames.Size();
			for (int f = 0; f < sprdef.numFrames; f++)
			{
				const spriteframe_t copy = SpriteFrames[sprdef.firstFrame + unsigned(f)];
				SpriteFrames.Push(copy);
			}
			for (int f = sprdef.numFrames; f <= frame; f++)
				SpriteFrames.Push(blank);
			sprdef.firstFrame = first;
		}
		sprdef.numFrames = uint8_t(frame + 1);
	}
	SpriteFrames[sprdef.firstFrame + unsigned(frame)].voxelDef = def;
}

CCMD(skins)
{
	const int classes = int(PlayerClasses.Size());
	for (int i = classes - 1; i < int(Skins.Size()); i++)
	{
		if (i >= 0)
			Printf("% 3d %s\n", i - (classes - 1), Skins[unsigned(i)].SkinName.GetChars());
	}
}

// Switches and animated doors: the SWITCHES table, the "switch" and
// "animatedDoor" statements of ANIMDEFS, and the lookups of the map
// specials.

#include <algorithm>
#include <cstring>
#include <new>

#include "console/c_console.h"
#include "core/m_alloc.h"
#include "core/sc_man.h"
#include "objects/serializer.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_sound.h"
#include "textures/animrecords.h"
#include "textures/textures.h"
#include "video/gi.h"

namespace
{

// The lookup flags shared by every switch and door texture search in this file.
constexpr uint32_t SwitchLookup = TEXLOOKUP_TryAny | TEXLOOKUP_Overridable;

// Allocates the header and its trailing frame array as one M_Malloc block, constructs the header
// in place and copies the frames in. The caller sets KeyTexture, and this file releases such
// blocks with M_Free.
FSwitchDef *NewSwitchDef(const TArray<FSwitchDef::frame> &frames, int sound)
{
	void *block = M_Malloc(sizeof(FSwitchDef) + frames.Size() * sizeof(FSwitchDef::frame));
	FSwitchDef *def = new (block) FSwitchDef;
	def->Partner = nullptr;
	def->FrameCount = uint16_t(frames.Size());
	def->IsQuestPanel = false;
	def->Sound = sound;
	for (unsigned i = 0; i < frames.Size(); i++)
		def->Frames[i] = frames[i];
	return def;
}

// A state of one frame with zero MinTics and RandomTics that shows the texture shows; it is found
// by key.
FSwitchDef *OneFrameSwitch(FTextureID key, FTextureID shows, int sound)
{
	TArray<FSwitchDef::frame> frames;
	frames.Push({0, 0, shows});
	FSwitchDef *def = NewSwitchDef(frames, sound);
	def->KeyTexture = key;
	return def;
}

// A game keyword that may open a switch statement, with the game-type mask it sets; mask 0 accepts
// any game.
struct GameKeyword
{
	const char *Name;
	int Mask;
};

// Yelk switches serve Quon as well.
constexpr GameKeyword GameKeywords[] = {
	{"yelk", 17},
	{"valtrin", 2},
	{"orsek", 4},
	{"calvur", 8},
	{"any", 0},
};

} // namespace

// Adds a switch pair for each usable 20-byte record of the SWITCHES lump, with names at offsets 0
// and 9. It then sorts SwitchDefs by key texture index so that FindSwitch can binary-search it;
// stable_sort keeps equal keys in insertion order. A pair added after this sort leaves the array
// unsorted for FindSwitch.
void FTextureManager::InitSwitchList()
{
	int lumpnum = Wads.CheckNumForName("SWITCHES");
	if (lumpnum != -1)
	{
		FMemLump lump = Wads.ReadLump(lumpnum);
		const uint8_t *data = static_cast<const uint8_t *>(lump.GetMem());
		// A lump with no memory gives length 0, so no record is read.
		const size_t length = data != nullptr ? lump.GetSize() - 1 : 0;
		// The table has no length field: it ends at its zero record or at
		// the end of the lump, whichever comes first.
		for (size_t at = 0; at + 20 <= length; at += 20)
		{
			const uint8_t *record = data + at;
			if (record[18] == 0 && record[19] == 0)
				break;
			const FString name1 = AnimRecordName(record), name2 = AnimRecordName(record + 9);
			// A switch whose two names match would turn into itself, so it is reported and
			// skipped.
			if (name1.CompareNoCase(name2) == 0)
			{
				Printf("Switch %s in SWITCHES has the same 'on' state\n", name1.GetChars());
				continue;
			}
			FTextureID t1 = CheckForTexture(name1.GetChars(), TEXUSE_Wall, SwitchLookup);
			FTextureID t2 = CheckForTexture(name2.GetChars(), TEXUSE_Wall, SwitchLookup);
			// Records naming a texture that is not found are dropped without a message.
			if (!t1.Exists() || !t2.Exists())
				continue;
			// Each state is found by one texture and shows the other, so a press on either toggles
			// to its partner.
			AddSwitchPair(OneFrameSwitch(t1, t2, 0), OneFrameSwitch(t2, t1, 0));
		}
	}

	SwitchDefs.ShrinkToFit();
	std::stable_sort(SwitchDefs.begin(), SwitchDefs.end(),
		[](const FSwitchDef *a, const FSwitchDef *b) { return a->KeyTexture.GetIndex() < b->KeyTexture.GetIndex(); });
}

// Parses one switch statement: an optional game keyword, the switch texture, then quest, on and
// off in any order until another token, which is pushed back. An on state is required; a missing
// off state becomes one frame showing the switch texture again with the on state's sound. A
// missing texture or a game that does not match drops the statement, but only after its whole body
// was read.
void FTextureManager::ProcessSwitchDef(FScanner &sc)
{
	int gamemask = 0;
	sc.MustGetString();
	bool iskeyword = false;
	for (const GameKeyword &keyword : GameKeywords)
	{
		if (sc.Compare(keyword.Name))
		{
			gamemask = keyword.Mask;
			iskeyword = true;
			// Only the keyword with this mask may be followed by a number.
			if (keyword.Mask == 17)
				sc.CheckNumber();
			break;
		}
	}
	// After a keyword, the next string is the texture name.
	if (iskeyword)
		sc.MustGetString();

	const FString picname = sc.TokenText;
	FTextureID picnum = CheckForTexture(picname.GetChars(), TEXUSE_Wall, SwitchLookup);
	// With missing set, ParseSwitchDef accepts unknown frame textures, so the body is still read
	// through.
	const bool missing = !picnum.Exists();

	FSwitchDef *def1 = nullptr, *def2 = nullptr;
	bool quest = false;
	while (sc.GetString())
	{
		if (sc.Compare("quest"))
		{
			quest = true;
		}
		else if (sc.Compare("on"))
		{
			if (def1 != nullptr)
			{
				M_Free(def1);
				M_Free(def2);
				sc.ScriptError("Switch already has an on state");
			}
			def1 = ParseSwitchDef(sc, missing);
		}
		else if (sc.Compare("off"))
		{
			if (def2 != nullptr)
			{
				M_Free(def1);
				M_Free(def2);
				sc.ScriptError("Switch already has an off state");
			}
			def2 = ParseSwitchDef(sc, missing);
		}
		else
		{
			sc.UnGet();
			break;
		}
	}

	// def1 is also null when ParseSwitchDef met an unknown frame texture.
	if (def1 == nullptr || missing || (gamemask != 0 && !(gamemask & gameinfo.gametype)))
	{
		M_Free(def1);
		M_Free(def2);
		return;
	}
	if (def2 == nullptr)
		def2 = OneFrameSwitch(FTextureID(), picnum, def1->Sound);

	def1->KeyTexture = picnum;
	// The off state is found by the on state's last frame, the texture the wall shows once
	// switched on. For example, on with pic A then pic B gives an off state keyed by B.
	def2->KeyTexture = def1->Frames[def1->FrameCount - 1].Texture;
	// Equal keys would leave FindSwitch unable to tell the two states apart.
	if (def1->KeyTexture == def2->KeyTexture)
	{
		M_Free(def1);
		M_Free(def2);
		sc.ScriptError("The on state for switch %s must end with a texture other than %s", picname.GetChars(),
			picname.GetChars());
	}
	AddSwitchPair(def1, def2);
	def1->IsQuestPanel = def2->IsQuestPanel = quest;
}

// Reads sound and pic entries into one state until another token, which is pushed back. Each pic
// needs tics n, or rand a b giving MinTics a and RandomTics b-a+1; rand 8 4 is swapped and gives 4
// and 5. Returns null when a frame texture is unknown and ignoreBad is off, but only after the
// whole state was read.
FSwitchDef *FTextureManager::ParseSwitchDef(FScanner &sc, bool ignoreBad)
{
	TArray<FSwitchDef::frame> frames;
	int sound = 0;
	bool bad = false, sawsound = false;

	while (sc.GetString())
	{
		if (sc.Compare("sound"))
		{
			if (sawsound)
				sc.ScriptError("Switch state already has a sound");
			sawsound = true;
			sc.MustGetString();
			sound = S_FindSound(sc.TokenText);
		}
		else if (sc.Compare("pic"))
		{
			sc.MustGetString();
			FTextureID picnum = CheckForTexture(sc.TokenText, TEXUSE_Wall, SwitchLookup);
			if (!picnum.Exists() && !ignoreBad)
				bad = true;
			FSwitchDef::frame frame = {0, 0, picnum};
			if (sc.CheckString("tics"))
			{
				sc.MustGetNumber();
				frame.MinTics = uint16_t(sc.IntValue);
			}
			else if (sc.CheckString("rand"))
			{
				sc.MustGetNumber();
				int a = sc.IntValue;
				sc.MustGetNumber();
				int b = sc.IntValue;
				if (a > b)
					std::swap(a, b);
				frame.MinTics = uint16_t(a);
				frame.RandomTics = uint16_t(b - a + 1);
			}
			else
			{
				sc.ScriptError("Must specify a duration for switch frame");
			}
			frames.Push(frame);
		}
		else
		{
			sc.UnGet();
			break;
		}
	}

	if (frames.Size() == 0)
		sc.ScriptError("Switch state needs at least one frame");
	if (bad)
		return nullptr;
	return NewSwitchDef(frames, sound);
}

// Searches from the end for the latest definitions keyed like def1 and like def2, and makes the
// new pair partners. If those two are already each other's partners, the new pair replaces them in
// place. Otherwise the old keys are invalidated and the pair is appended.
void FTextureManager::AddSwitchPair(FSwitchDef *def1, FSwitchDef *def2)
{
	int index1 = -1, index2 = -1;
	// The search stops once both keys are found.
	for (int i = int(SwitchDefs.Size()) - 1; i >= 0 && (index1 == -1 || index2 == -1); i--)
	{
		if (index1 == -1 && SwitchDefs[i]->KeyTexture == def1->KeyTexture)
			index1 = i;
		if (index2 == -1 && SwitchDefs[i]->KeyTexture == def2->KeyTexture)
			index2 = i;
	}

	def1->Partner = def2;
	def2->Partner = def1;

	if (index1 != -1 && index2 != -1 && SwitchDefs[index1]->Partner == SwitchDefs[index2] &&
		SwitchDefs[index2]->Partner == SwitchDefs[index1])
	{
		// The same switch again: the new states take the old ones' places.
		M_Free(SwitchDefs[index1]);
		M_Free(SwitchDefs[index2]);
		SwitchDefs[index1] = def1;
		SwitchDefs[index2] = def2;
		return;
	}
	if (index1 != -1)
		SwitchDefs[index1]->KeyTexture.SetInvalid();
	if (index2 != -1)
		SwitchDefs[index2]->KeyTexture.SetInvalid();
	SwitchDefs.Push(def1);
	SwitchDefs.Push(def2);
}

// A binary search by texture index, correct only while SwitchDefs stays sorted by key as
// InitSwitchList leaves it. With duplicate keys, any one of them may be returned; null when none
// matches.
FSwitchDef *FTextureManager::FindSwitch(FTextureID texture)
{
	int lo = 0, hi = int(SwitchDefs.Size()) - 1;
	const int key = texture.GetIndex();
	while (lo <= hi)
	{
		const int mid = (lo + hi) / 2;
		const int midkey = SwitchDefs[mid]->KeyTexture.GetIndex();
		if (midkey == key)
			return SwitchDefs[mid];
		if (midkey > key)
			hi = mid - 1;
		else
			lo = mid + 1;
	}
	return nullptr;
}

// Parses one animatedDoor statement: the door texture, then opensound, closesound, pic and
// allowdecals in any order until another token. A door texture that is not found still has its
// body read, with unknown pics accepted, but nothing is stored. A found door texture takes no
// decals unless allowdecals follows.
void FTextureManager::ParseAnimatedDoor(FScanner &sc)
{
	sc.MustGetString();
	FTextureID doortex = CheckForTexture(sc.TokenText, TEXUSE_Wall, SwitchLookup);
	const bool found = doortex.Exists();
	if (found)
		Textures[doortex.GetIndex()].Texture->NoDecals = true;

	FDoorAnimation door = {doortex, nullptr, 0, NAME_None, NAME_None};
	TArray<FTextureID> frames;
	while (sc.GetString())
	{
		if (sc.Compare("opensound"))
		{
			sc.MustGetString();
			door.OpenSound = sc.TokenText;
		}
		else if (sc.Compare("closesound"))
		{
			sc.MustGetString();
			door.CloseSound = sc.TokenText;
		}
		else if (sc.Compare("pic"))
		{
			sc.MustGetString();
			FTextureID frame;
			if (IsFrameNumber(sc.TokenText))
			{
				// A number counts frames from the door texture, starting at 1: pic 3 is doortex +
				// 2.
				frame = doortex + (atoi(sc.TokenText) - 1);
			}
			else
			{
				frame = CheckForTexture(sc.TokenText, TEXUSE_Wall, SwitchLookup);
				if (!frame.Exists() && found)
					sc.ScriptError("Unknown texture %s", sc.TokenText);
			}
			frames.Push(frame);
		}
		else if (sc.Compare("allowdecals"))
		{
			if (found)
				Textures[doortex.GetIndex()].Texture->NoDecals = false;
		}
		else
		{
			sc.UnGet();
			break;
		}
	}

	if (!found)
		return;
	door.FrameCount = int(frames.Size());
	// The door record holds this new[] array.
	door.FrameTextures = new FTextureID[frames.Size()];
	std::copy(frames.begin(), frames.end(), door.FrameTextures);
	AnimatedDoors.Push(door);
}

// A linear search; the first door with this texture wins.
FDoorAnimation *FTextureManager::FindAnimatedDoor(FTextureID picnum)
{
	for (FDoorAnimation &door : AnimatedDoors)
		if (door.DoorTexture == picnum)
			return &door;
	return nullptr;
}

// A door is written as its texture, 0 for none. On reading it is found again through TexMan, so
// the pointer is null when the texture is 0 or no door uses it.
FSerializer &Serialize(FSerializer &arc, const char *key, FDoorAnimation *&value, FDoorAnimation **defval)
{
	FTextureID tex = value != nullptr ? value->DoorTexture : FTextureID(0);
	FTextureID deftex = defval != nullptr && *defval != nullptr ? (*defval)->DoorTexture : FTextureID(0);
	Serialize(arc, key, tex, defval != nullptr ? &deftex : nullptr);
	if (arc.isReading())
		value = tex.isNull() ? nullptr : TexMan.FindAnimatedDoor(tex);
	return arc;
}

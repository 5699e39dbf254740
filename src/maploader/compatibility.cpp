// Reading the compatibility table, looking a map up in it, and the console
// commands that show digests and the current map's words.

#include "maploader/compatibility.h"

#include <cctype>
#include <memory>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/numconv.h"
#include "core/sc_man.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "maploader/compatibility_commands.h"
#include "maploader/mapdata.h"
#include "mapspecials/p_lnspec.h"
#include "resourcefiles/w_wad.h"
#include "video/gi.h"

int ii_compatflags;
int ii_compatflags2;
int ib_compatflags;
// Starts at -1 so that SetCompatibilityParams does nothing until CheckCompatibility has set it for
// a map.
int ii_compatparams = -1;

// Each digest listed before a block gets its own copy of that block's values.
TMap<FMD5Holder, FCompatValues> BCompatMap;
// The command streams of all blocks, one after another; ParseCompatibility clears it, and each
// block that has commands ends its part with CP_END.
TArray<int> CompatParams;
// ParseCompatibility does not clear this list, so texture indices already stored in CompatParams
// keep naming the same entries.
TArray<FString> CompatTexNames;

namespace
{

// Checks at compile time that every entry before the trailing null one has a Number equal to its
// position; NUM_COMPAT_COMMANDS leaves out that null entry.
constexpr bool CommandsInNumberOrder()
{
	for (int i = 0; i < NUM_COMPAT_COMMANDS; i++)
	{
		if (CompatCommands[i].Number != i)
			return false;
	}
	return true;
}
// ParseBlock turns a match position into a command number and SetCompatibilityParams indexes the
// table by that number, so a reordered table fails to build instead of misreading the stream.
static_assert(CommandsInNumberOrder(), "the fixer indexes the command table by number");

struct FCompatOption
{
	const char *Name; // first, for the scanner's table match
	// Which word of FCompatValues::CompatFlags the bit goes to: CheckCompatibility ORs word 0 into
	// ii_compatflags, 1 into ii_compatflags2 and 2 into ib_compatflags.
	int Word;
	uint32_t Bit;
};

// The null name ends the table for MatchString, and a match returns the entry's array position.
const FCompatOption Options[] = {
	{"shorttex", 0, COMPATF_SHORTTEX},
	{"stairs", 0, COMPATF_STAIRS},
	{"limitpain", 0, COMPATF_LIMITPAIN},
	{"nopassover", 0, COMPATF_NOPASSOVER},
	{"wallrun", 0, COMPATF_WALLRUN},
	{"notossdrops", 0, COMPATF_NOTOSSDROPS},
	{"useblocking", 0, COMPATF_USEBLOCKING},
	{"nodoorlight", 0, COMPATF_NODOORLIGHT},
	{"sorlescroll", 0, COMPATF_SORLESCROLL},
	{"soundtarget", 0, COMPATF_SOUNDTARGET},
	{"dehhealth", 0, COMPATF_DEHHEALTH},
	{"trace", 0, COMPATF_TRACE},
	{"dropoff", 0, COMPATF_DROPOFF},
	{"boomscroll", 0, COMPATF_BOOMSCROLL},
	{"invisibility", 0, COMPATF_INVISIBILITY},
	{"silentinstantfloors", 0, COMPATF_SILENTINSTANTFLOORS},
	{"sectorsounds", 0, COMPATF_SECTORSOUNDS},
	{"missileclip", 0, COMPATF_MISSILECLIP},
	{"crossdropoff", 0, COMPATF_CROSSDROPOFF},
	{"anybossdeath", 0, COMPATF_ANYBOSSDEATH},
	{"mushroom", 0, COMPATF_MUSHROOM},
	{"mbfmonstermove", 0, COMPATF_MBFMONSTERMOVE},
	{"corpsegibs", 0, COMPATF_CORPSEGIBS},
	{"noblockfriends", 0, COMPATF_NOBLOCKFRIENDS},
	{"spritesort", 0, COMPATF_SPRITESORT},
	{"hitscan", 0, COMPATF_HITSCAN},
	{"lightlevel", 0, COMPATF_LIGHT},
	{"polyobj", 0, COMPATF_POLYOBJ},
	{"maskedmidtex", 0, uint32_t(COMPATF_MASKEDMIDTEX)},
	{"badangles", 1, COMPATF2_BADANGLES},
	{"floormove", 1, COMPATF2_FLOORMOVE},
	{"soundcutoff", 1, COMPATF2_SOUNDCUTOFF},
	{"pointonline", 1, COMPATF2_POINTONLINE},
	{"multiexit", 1, COMPATF2_MULTIEXIT},
	{"teleport", 1, COMPATF2_TELEPORT},
	{"disablepushwindowcheck", 1, COMPATF2_PUSHWINDOW},
	{"setslopeoverflow", 2, BCOMPATF_SETSLOPEOVERFLOW},
	{"resetplayerspeed", 2, BCOMPATF_RESETPLAYERSPEED},
	{"vileghosts", 2, BCOMPATF_VILEGHOSTS},
	{"ignoreteleporttags", 2, BCOMPATF_IGNORETELEPORTTAGS},
	{"rebuildnodes", 2, BCOMPATF_REBUILDNODES},
	{"linkfrozenprops", 2, BCOMPATF_LINKFROZENPROPS},
	{"floatbob", 2, BCOMPATF_FLOATBOB},
	{"noslopeid", 2, BCOMPATF_NOSLOPEID},
	{nullptr, 0, 0},
};

// MustMatchString returns the position of the matched word, and that position becomes the operand,
// so the order of each list fixes the numbers FixWall and FixSector expect.
const char *const SectorPlanes[] = {"floor", "ceil", nullptr};
const char *const LineSides[] = {"Front", "Back", nullptr};
const char *const WallParts[] = {"Top", "Mid", "Bot", nullptr};

// Letters of either case are accepted; any other character gives -1. The cast to uint8_t keeps
// tolower from getting a negative char.
int HexDigit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	c = char(tolower(uint8_t(c)));
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	return -1;
}

// Two characters make one byte, high nibble first, so the token "0A1B..." gives bytes 0x0A, 0x1B
// and so on. The bytes are written through Bytes() in token order, which is also the order
// AppendDigest prints them in.
FMD5Holder ParseDigest(FScanner &sc)
{
	if (sc.TokenLength != 32)
		sc.ScriptError("MD5 signature must be exactly 32 characters long");
	FMD5Holder md5;
	for (int i = 0; i < 16; i++)
	{
		int high = HexDigit(sc.TokenText[i * 2]);
		int low = HexDigit(sc.TokenText[i * 2 + 1]);
		if (high < 0 || low < 0)
			sc.ScriptError("MD5 signature must be a hexadecimal value");
		md5.Bytes()[i] = uint8_t(high << 4 | low);
	}
	return md5;
}

// Equal names share one entry.
int TextureNameIndex(const char *name)
{
	// A linear scan. Push returns the index of the element it adds, so a name seen for the first
	// time gets the next free index.
	for (unsigned i = 0; i < CompatTexNames.Size(); i++)
	{
		if (CompatTexNames[i].Compare(name) == 0)
			return int(i);
	}
	return int(CompatTexNames.Push(FString(name)));
}

// Each operand becomes one stream integer. For example, OP_Fixed 1.5 gives 98304, and OP_Fixed256
// -2.25 gives -576, with TruncToInt32 dropping any fraction. ParseBlock never asks for OP_None,
// because OperandCount stops counting there.
int ParseOperand(FScanner &sc, ECompatOperand kind)
{
	switch (kind)
	{
	case OP_Int:
		sc.MustGetNumber();
		return sc.IntValue;
	case OP_Fixed:
		sc.MustGetFloat();
		return TruncToInt32(sc.FloatValue * 65536);
	case OP_Fixed256:
		sc.MustGetFloat();
		return TruncToInt32(sc.FloatValue * 256);
	case OP_Plane:
		sc.MustGetString();
		return sc.MustMatchString(SectorPlanes);
	case OP_Side:
		sc.MustGetString();
		return sc.MustMatchString(LineSides);
	case OP_Part:
		sc.MustGetString();
		return sc.MustMatchString(WallParts);
	case OP_Special:
		sc.MustGetString();
		return P_FindLineSpecial(sc.TokenText);
	case OP_Texture:
		sc.MustGetString();
		return TextureNameIndex(sc.TokenText);
	case OP_None:
		break;
	}
	return 0;
}

// The options and commands of one block, up to its closing brace.
FCompatValues ParseBlock(FScanner &sc)
{
	// All three option words start at zero and the block starts with no commands.
	FCompatValues values = {{0, 0, 0}, -1};
	// Tokens are read until one is neither an option nor a command. That token is pushed back and
	// must then be the closing brace.
	while (sc.GetString())
	{
		int option = sc.MatchString(&Options[0].Name, sizeof(FCompatOption));
		if (option >= 0)
		{
			values.CompatFlags[Options[option].Word] |= int(Options[option].Bit);
			continue;
		}
		// The match starts at entry 1 so the empty-named CP_END entry can never match. Adding 1
		// turns the match position into the command number, and a failed match (-1) gives 0.
		int command = sc.MatchString(&CompatCommands[1].Name, sizeof(FCompatCommand)) + 1;
		if (command <= 0)
		{
			sc.UnGet();
			break;
		}
		// Only the block's first command records its stream position. The rest follow it in order,
		// because only this loop pushes to CompatParams while the block is being read.
		if (values.ExtCommandIndex == -1)
			values.ExtCommandIndex = int(CompatParams.Size());
		CompatParams.Push(command);
		const FCompatCommand &info = CompatCommands[command];
		for (int i = 0; i < info.OperandCount(); i++)
			CompatParams.Push(ParseOperand(sc, info.Operands[i]));
	}
	// A block with options only adds nothing to the stream, not even a terminator.
	if (values.ExtCommandIndex != -1)
		CompatParams.Push(CP_END);
	sc.MustGetStringName("}");
	return values;
}

// Prints 32 upper-case hex digits in the same byte order ParseDigest reads, so a printed digest
// can be written back into the table.
void AppendDigest(FString &text, const uint8_t md5[16])
{
	for (int i = 0; i < 16; i++)
		text.AppendFormat("%02X", md5[i]);
}

} // namespace

void ParseCompatibility()
{
	BCompatMap.Clear();
	CompatParams.Clear();

	FScanner sc(Wads.GetNumForFullName("compatibility.txt"));
	// Each entry is one or more digests followed by a brace-enclosed block.
	while (sc.GetString())
	{
		TArray<FMD5Holder> digests;
		// After each digest the next token is read. A "{" ends the list, and anything else is read
		// as one more digest, so a stray word fails the length or hex check.
		do
		{
			digests.Push(ParseDigest(sc));
			sc.MustGetString();
		} while (!sc.Compare("{"));
		FCompatValues values = ParseBlock(sc);
		for (const FMD5Holder &md5 : digests)
			BCompatMap.Insert(md5, values);
	}
}

void CheckCompatibility(MapData *map)
{
	// All words are reset first, so a map the table does not name does not keep the previous map's
	// bits or commands.
	ii_compatflags = 0;
	ii_compatflags2 = 0;
	ib_compatflags = 0;
	ii_compatparams = -1;

	// The base game's own binary maps were made for short texture heights
	// and the old light levels. The base game data is file 1 of the lump
	// directory, after the engine's archive.
	if (Wads.GetLumpFile(map->lumpNumber) == 1 && (gameinfo.flags & GI_COMPATSHORTTEX)
	    && level.maptype == MAPTYPE_YELK)
	{
		// Plain assignment is enough here because the words were just zeroed.
		ii_compatflags = COMPATF_SHORTTEX | COMPATF_LIGHT;
		if (gameinfo.flags & GI_COMPATSTAIRS)
			ii_compatflags |= COMPATF_STAIRS;
	}

	FMD5Holder md5;
	map->GetChecksum(md5.Bytes());
	// CheckKey gives a pointer to the entry, or null for a map the table does not list.
	const FCompatValues *values = BCompatMap.CheckKey(md5);
	if (values != nullptr)
	{
		// The table's bits are ORed on top of the base-game defaults set above, never replacing
		// them.
		ii_compatflags |= values->CompatFlags[0];
		ii_compatflags2 |= values->CompatFlags[1];
		ib_compatflags |= values->CompatFlags[2];
		// Stays -1 when the block had options but no commands.
		ii_compatparams = values->ExtCommandIndex;
	}

	// The notify level of developer messages.
	if (developer >= 3)
	{
		FString text = "MD5 = ";
		AppendDigest(text, md5.Bytes());
		if (values != nullptr)
			text.AppendFormat(", cflags = %08x, cflags2 = %08x, bflags = %08x\n", values->CompatFlags[0],
				values->CompatFlags[1], values->CompatFlags[2]);
		else
			text += "\n";
		Printf("%s", text.GetChars());
	}

	// The effective words combine the console settings with the map's.
	compatflags.Callback();
	// Both callbacks run only after the map words are final, so the values they combine include
	// this map's bits.
	compatflags2.Callback();

	// Added whether or not the table lists the map, and after the callbacks.
	if (level.flags2 & LEVEL2_OLDMAPDEFINITION)
		ib_compatflags |= BCOMPATF_FLOATBOB;
}

CCMD(mapchecksum)
{
	// At least one map name is required; each further argument is handled on its own.
	if (argv.argc() < 2)
	{
		Printf("Usage: mapchecksum <map> ...\n");
		return;
	}
	for (int i = 1; i < argv.argc(); i++)
	{
		// With justcheck set, a map missing a required lump comes back null instead of raising an
		// error. The unique_ptr deletes each map once it has been printed.
		std::unique_ptr<MapData> map(P_OpenMapData(argv[i], true));
		if (map == nullptr)
		{
			Printf("Cannot load %s as a map\n", argv[i]);
			continue;
		}
		uint8_t md5[16];
		map->GetChecksum(md5);
		// A map opened as "file:" comes from no file of the lump directory.
		const char *file = Wads.GetWadFullName(Wads.GetLumpFile(map->lumpNumber));
		// Skips the five characters of the "file:" prefix, so "file:maps/a.wad" prints as
		// "maps/a.wad".
		if (file == nullptr)
			file = argv[i] + 5;
		FString text;
		AppendDigest(text, md5);
		// The digest comes first on each line, followed by the file and the name the map was asked
		// for.
		text.AppendFormat(" // %s %s\n", file, argv[i]);
		Printf("%s", text.GetChars());
	}
}

CCMD(hiddencompatflags)
{
	// Word 0, word 1 and the per-map word, each as eight hex digits.
	Printf("%08x %08x %08x\n", ii_compatflags, ii_compatflags2, ib_compatflags);
}

// The TEXTMAP driver: the namespace statement, the top-level blocks, the
// vertex block, and the step that turns the parsed records into the level's
// arrays.

#include "maploader/p_uymf.h"

#include <cstdlib>

#include "console/c_console.h"
#include "core/numconv.h"
#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "video/gi.h"
#include "maploader/mapdata.h"
#include "maploader/p_uymfkeytable.h"
#include "maploader/maplumps.h"
#include "maploader/xlat.h"
#include "mapspecials/p_tags.h"
#include "resourcefiles/w_wad.h"

namespace
{

// What a namespace statement sets.
struct FUYMFNamespace
{
	const char *name;
	int bit;
	const char *translator; // null: the translator in force stays
	bool translated;
	bool dropFloors;
	uint32_t levelFlags2;
};

const FUYMFNamespace Namespaces[] = {
	{"Yelk", NS_YELK, "xlat/yelk_base.txt", true, true, LEVEL2_DUMMYSWITCHES},
	{"Valtrin", NS_VALTRIN, "xlat/valtrin_base.txt", true, true, LEVEL2_DUMMYSWITCHES},
	{"Orsek", NS_ORSEK, nullptr, false, false, 0},
	{"Calvur", NS_CALVUR, "xlat/calvur_base.txt", true, true, LEVEL2_DUMMYSWITCHES | LEVEL2_RAILINGHIGHONLY},
	{"Quorvane", NS_QUORVANE, nullptr, false, false, 0},
	{"QuorvaneTranslated", NS_QUORVANETRANSLATED, nullptr, true, false, LEVEL2_DUMMYSWITCHES},
	{"Vavoom", NS_VAVOOM, nullptr, false, false, 0},
};

const FUYMFNamespace *FindNamespace(FName name)
{
	for (const FUYMFNamespace &ns : Namespaces)
	{
		if (name == FName(ns.name))
			return &ns;
	}
	return nullptr;
}

// The vertex keys; the others of a vertex block are ignored.
enum EVertexKey
{
	VK_X,
	VK_Y,
	VK_ZFloor,
	VK_ZCeiling,
	VK_Other,
};

EVertexKey VertexKey(FName key)
{
	static const FName names[] = {"X", "Y", "ZFloor", "ZCeiling"};
	for (int i = 0; i < VK_Other; i++)
	{
		if (key == names[i])
			return EVertexKey(i);
	}
	return VK_Other;
}

// The name of the script for messages: the lump's full name where the lump
// directory knows it.
FString TextMapName(MapData *map)
{
	const MapData::MapLump &lump = map->lumps[ML_TEXTMAP];
	if (lump.LumpNum >= 0)
		return Wads.GetLumpFullName(lump.LumpNum);
	return lump.Name;
}

} // namespace

UYMFParser::UYMFParser(FMissingTextureTracker &missingtex) : missingTextures(missingtex)
{
}

bool UYMFParser::Accepts(uint32_t namespaces) const
{
	return namespaces == NS_ALL || (uint32_t(nsBit) & namespaces) != 0;
}

void UYMFParser::ParseTextMap(MapData *map)
{
	TArray<uint8_t> text = ReadMapLump(map, ML_TEXTMAP);
	FString name = TextMapName(map);
	ParseText(name.GetChars(), reinterpret_cast<const char *>(text.Data()), text.Size());
}

void UYMFParser::ParseText(const char *scriptname, const char *text, size_t size)
{
	sc.OpenMem(scriptname, text, size);
	sc.SetCMode(true);
	translatedNs = true;
	dropFloors = false;
	outsideFogColormap = nullptr;
	defaultColormap = nullptr;
	// The heights stay parallel to the vertices read here, whatever an
	// earlier load that stopped half-way left behind.
	vertexdatas.Clear();
	ParseNamespace();

	while (sc.GetString())
	{
		if (sc.Compare("thing"))
		{
			const unsigned userdata = MapThingsUserData.Size();
			FMapThing th;
			ParseThing(&th);
			const unsigned index = MapThingsConverted.Push(th);
			if (MapThingsUserData.Size() > userdata)
			{
				MapThingsUserDataIndex[index] = userdata;
				MapThingsUserData.Push({NAME_None, 0});
			}
		}
		else if (sc.Compare("linedef"))
		{
			line_t ld;
			ParseLinedef(&ld, int(lineList.Size()));
			lineList.Push(ld);
		}
		else if (sc.Compare("sidedef"))
		{
			side_t sd;
			intmapsidedef_t sdt;
			ParseSidedef(&sd, &sdt, int(sideList.Size()));
			sideList.Push(sd);
			sideTextureList.Push(sdt);
		}
		else if (sc.Compare("sector"))
		{
			sector_t sec;
			ParseSector(&sec, int(sectorList.Size()));
			sectorList.Push(sec);
		}
		else if (sc.Compare("vertex"))
		{
			vertex_t vt;
			vertexdata_t vd;
			ParseVertex(&vt, &vd);
			// Unlike binary vertices, text ones are unbounded; the blockmap,
			// the node data and the fixed-point code need them in 16.16
			// range, used by a line or not.
			if (!InFixedRange(vt.x) || !InFixedRange(vt.y))
			{
				I_Error("Vertex %d (%f, %f) is outside the node builder's range\n", int(vertexList.Size()), vt.x,
				    vt.y);
			}
			vertexList.Push(vt);
			vertexdatas.Push(vd);
		}
		else
		{
			Skip();
		}
	}
	BuildLevelArrays();
}

void UYMFParser::ParseNamespace()
{
	if (!sc.CheckString("namespace"))
	{
		Printf("Map does not define a namespace.\n");
		return;
	}
	sc.MustGetStringName("=");
	sc.MustGetString();
	nsName = sc.TokenText;
	const FUYMFNamespace *ns = FindNamespace(nsName);
	if (ns != nullptr)
	{
		nsBit = ns->bit;
		translatedNs = ns->translated;
		dropFloors = ns->dropFloors;
		level.flags2 |= ns->levelFlags2;
		if (ns->translator != nullptr)
			P_LoadTranslator(ns->translator);
	}
	else
	{
		const char *game = GameTypeName(gameinfo.gametype);
		Printf("Unknown namespace %s. Using defaults for %s\n", sc.TokenText, game != nullptr ? game : "");
		// The game's own defaults, without the flags a named namespace sets.
		switch (gameinfo.gametype)
		{
		case GAME_Orsek:
			nsBit = NS_ORSEK;
			translatedNs = false;
			break;
		case GAME_Calvur:
			nsBit = NS_CALVUR;
			P_LoadTranslator("xlat/calvur_base.txt");
			break;
		case GAME_Valtrin:
			nsBit = NS_VALTRIN;
			P_LoadTranslator("xlat/valtrin_base.txt");
			break;
		default:
			nsBit = NS_YELK;
			P_LoadTranslator("xlat/yelk_base.txt");
			break;
		}
	}
	sc.MustGetStringName(";");
}

void UYMFParser::ParseVertex(vertex_t *vt, vertexdata_t *vd)
{
	// A coordinate the block leaves out is 0, never the previous vertex's.
	*vt = vertex_t();
	*vd = {0, 0, 0};
	sc.MustGetToken('{');
	while (!sc.CheckToken('}'))
	{
		FName key = ParseKey();
		switch (VertexKey(key))
		{
		case VK_X:
			vt->x = CheckFloat(key);
			break;
		case VK_Y:
			vt->y = CheckFloat(key);
			break;
		case VK_ZFloor:
			vd->zFloor = CheckFloat(key);
			vd->flags |= VERTEXFLAG_ZFloorEnabled;
			break;
		case VK_ZCeiling:
			vd->zCeiling = CheckFloat(key);
			vd->flags |= VERTEXFLAG_ZCeilingEnabled;
			break;
		case VK_Other:
			break;
		}
	}
}

void UYMFParser::BuildLevelArrays()
{
	if (vertexList.Size() == 0)
		I_Error("Map has no vertices.\n");
	if (sectorList.Size() == 0)
		I_Error("Map has no sectors. \n");
	if (lineList.Size() == 0)
		I_Error("Map has no linedefs.\n");
	if (sideList.Size() == 0)
		I_Error("Map has no sidedefs.\n");

	// A side's sector becomes a reference into the sector array below, so
	// every number must name a sector read.
	const unsigned numsectors = sectorList.Size();
	for (unsigned i = 0; i < sideList.Size(); i++)
	{
		const intptr_t sector = UYMFRefNumber(sideList[i].sector);
		if (sector < 0 || sector >= intptr_t(numsectors))
		{
			I_Error("Sidedef %d has invalid sector %d.\nThe map only contains %u sectors.", int(i), int(sector),
			    numsectors);
		}
	}

	level.vertexes = vertexList;
	level.sectors = sectorList;
	level.extsectors.Clear();
	level.extsectors.Resize(numsectors);
	for (unsigned i = 0; i < numsectors; i++)
		level.sectors[i].e = &level.extsectors[i];

	// First pass: vertex numbers, zero-length lines and the side count.
	const unsigned numvertexes = level.vertexes.Size();
	const intptr_t numsidedefs = intptr_t(sideList.Size());
	TArray<int> levelIndex; // by text number; -1 for a removed line
	levelIndex.Resize(lineList.Size());
	unsigned sidesneeded = 0, sidesvalid = 0;
	linemap.Clear();
	for (unsigned i = 0, textnum = 0; i < lineList.Size(); textnum++)
	{
		line_t &ld = lineList[i];
		const intptr_t v1 = UYMFRefNumber(ld.v1), v2 = UYMFRefNumber(ld.v2);
		if (size_t(v1) >= numvertexes || size_t(v2) >= numvertexes)
		{
			I_Error("Line %d has invalid vertices: %zd and/or %zd.\nThe map only contains %u vertices.", int(textnum),
			    ptrdiff_t(v1), ptrdiff_t(v2), numvertexes);
		}
		const vertex_t &a = level.vertexes[unsigned(v1)], &b = level.vertexes[unsigned(v2)];
		if (v1 == v2 || (a.x == b.x && a.y == b.y))
		{
			Printf("Removing 0-length line %d\n", int(textnum));
			lineList.Delete(i);
			levelIndex[textnum] = -1;
			ForceNodeBuild = true;
			continue;
		}
		ld.v1 = &level.vertexes[unsigned(v1)];
		ld.v2 = &level.vertexes[unsigned(v2)];
		for (side_t *side : ld.sidedef)
		{
			const intptr_t ref = UYMFRefNumber(side);
			if (ref != 0)
				sidesneeded++;
			if (ref >= 1 && ref <= numsidedefs)
				sidesvalid++;
		}
		levelIndex[textnum] = int(i);
		linemap.Push(int(textnum));
		i++;
	}

	// The IDs and user keys of the kept lines, under their level index.
	auto levelLine = [&levelIndex](int textnum) {
		return unsigned(textnum) < levelIndex.Size() ? levelIndex[unsigned(textnum)] : -1;
	};
	for (const FPendingLineID &pending : pendingLineIDs)
	{
		if (levelLine(pending.line) >= 0)
			tagManager.AddLineID(levelLine(pending.line), pending.id);
	}
	for (auto &pair : pendingLineKeys)
	{
		if (levelLine(pair.Key) >= 0)
			userKeyMaps[UYMF_Line][levelLine(pair.Key)] = pair.Value;
	}

	// Only the sides that references fill: a side without a line and a
	// sector would break every walk over the side array.
	level.sides.Clear();
	level.sides.Resize(sidesvalid);
	level.lines.Clear();
	level.lines.Resize(lineList.Size());

	// Second pass: each reference takes the next side of the level.
	unsigned filled = 0;
	for (unsigned i = 0; i < lineList.Size(); i++)
	{
		line_t *ld = &level.lines[i];
		*ld = lineList[i];
		short tempalpha[2] = {-32768, -32768};
		for (int s = 0; s < 2; s++)
		{
			const intptr_t ref = UYMFRefNumber(ld->sidedef[s]);
			if (ref < 1 || ref > numsidedefs)
			{
				ld->sidedef[s] = nullptr;
				continue;
			}
			const unsigned mapside = unsigned(ref - 1);
			side_t *sd = &level.sides[filled++];
			*sd = sideList[mapside];
			sd->sector = &level.sectors[unsigned(UYMFRefNumber(sideList[mapside].sector))];
			sd->linedef = ld;
			ld->sidedef[s] = sd;
			P_ProcessSideTextures(!extendedNs, sd, sd->sector, &sideTextureList[mapside], ld->special, ld->args[0],
			    &tempalpha[s], missingTextures);
		}
		P_AdjustLine(ld);
		P_FinishLoadingLineDef(ld, tempalpha[0]);
	}
	if (filled < sidesneeded)
		Printf("Map had %d invalid side references\n", int(sidesneeded - filled));
}

void UYMFParser::AddUserKey(FName key, int kind, int index)
{
	// A bare word is no value; the kinds below are.
	const int token = sc.TokenKind;
	if (token != TK_IntConst && token != TK_FloatConst && token != TK_True && token != TK_False &&
	    token != TK_StringConst)
	{
		sc.ScriptMessage("String value expected for key '%s'", key.GetChars());
		return;
	}
	TMap<int, FUYMFKeys> &objects = kind == UYMF_Line ? pendingLineKeys : userKeyMaps[kind];
	FUYMFKeys &object = objects[index];
	FUYMFKey *entry = nullptr;
	for (FUYMFKey &existing : object.keys)
	{
		if (existing.key == key)
			entry = &existing;
	}
	if (entry == nullptr)
	{
		entry = &object.keys[object.keys.Push(FUYMFKey())];
		entry->key = key;
		object.sorted = false;
	}
	switch (token)
	{
	case TK_IntConst:
		entry->type = FUYMFKey::UYMF_Int;
		entry->intValue = sc.IntValue;
		entry->floatValue = sc.IntValue;
		entry->stringValue = "";
		break;
	case TK_FloatConst:
		entry->type = FUYMFKey::UYMF_Float;
		entry->intValue = TruncToInt32(sc.FloatValue);
		entry->floatValue = sc.FloatValue;
		entry->stringValue = "";
		break;
	case TK_True:
	case TK_False:
		entry->type = FUYMFKey::UYMF_Int;
		entry->intValue = token == TK_True;
		entry->floatValue = entry->intValue;
		entry->stringValue = "";
		break;
	default:
		entry->type = FUYMFKey::UYMF_String;
		// Automatic base as C reads it; only the low 32 bits are kept.
		entry->intValue = int32_t(strtoll(valueString.GetChars(), nullptr, 0));
		entry->floatValue = strtod(valueString.GetChars(), nullptr);
		entry->stringValue = valueString;
		break;
	}
}

void UYMFSetArgStrings(int special, int32_t args[5], const FString &arg0str, const FString &arg1str)
{
	// The ACS script specials, and the specials that spawn a class.
	static constexpr int scriptSpecials[] = {0, 80, 81, 82, 83, 84, 85, 226};
	static constexpr int classSpecials[] = {0, 134, 135, 136, 137, 139, 175, 178};
	auto isOneOf = [special](const auto &list) {
		for (int entry : list)
		{
			if (entry == special)
				return true;
		}
		return false;
	};
	if (arg0str.IsNotEmpty() && isOneOf(scriptSpecials))
		args[0] = -FName(arg0str.GetChars()).GetIndex();
	if (arg1str.IsNotEmpty() && isOneOf(classSpecials))
		args[1] = -FName(arg1str.GetChars()).GetIndex();
}

void P_ParseTextMap(MapData *map, FMissingTextureTracker &missingtex)
{
	UYMFParser parser(missingtex);
	linemap.Clear();
	parser.ParseTextMap(map);
}

// The level snapshot: one JSON object with everything of the level that can
// change in play. The key order is part of the savegame format.

#include <cstring>
#include <iterator>

#include "acs/p_acs.h"
#include "actors/worldimports.h"
#include "combat/a_decals.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_mapbackup.h"
#include "gameflow/g_players.h"
#include "maploader/p_bsp.h"
#include "mapspecials/dsectoreffect.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/po_actions.h"
#include "mapspecials/po_man.h"
#include "objects/dthinker.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "scripting/vm/events.h"
#include "sound/world/s_sndseq.h"
#include "sound/s_sound.h"
#include "swrenderer/view/r_canvastexture.h"
#include "swrenderer/view/r_interpolate.h"
#include "swrenderer/view/r_renderer.h"
#include "video/r_translate.h"
#include "video/v_colormaps.h"


namespace
{

// The line flag of a line seen on the automap.
constexpr uint32_t LevelLineMapped = 0x100;

// The 64 characters each carry a 6-bit value, 0 to 63. The writer turns the drawn flags of each
// group of six subsectors into one character, and the reader maps a character back by its
// position. Changing the characters or their order makes existing savegames decode wrongly.
const char LevelSubsectorAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-+";

int LevelAlphabetValue(char c)
{
	// strchr also finds the terminating nul, so without this test a zero character would give 64
	// instead of -1.
	const char *found = c != 0 ? strchr(LevelSubsectorAlphabet, c) : nullptr;
	return found != nullptr ? int(found - LevelSubsectorAlphabet) : -1;
}

// The element arrays: written whole, read as far as both sides reach.
template<class T, class B>
void LevelElements(FSerializer &arc, const char *key, TArray<T> &items, B &backup)
{
	if (!arc.BeginArray(key))
		return;
	// The backup is used only when it has exactly as many elements as the live array. Otherwise
	// every element is serialized with no default.
	const bool hasBackup = backup.Size() == items.Size();
	unsigned count = items.Size();
	// On reading, count is the smaller of the two sizes. With 10 saved entries and 12 live ones,
	// the first 10 are filled and 2 keep their values; with 14 saved entries, the last 4 are not
	// read.
	if (arc.isReading())
		count = std::min(count, arc.ArraySize());
	for (unsigned i = 0; i < count; i++)
		Serialize(arc, nullptr, items[i], hasBackup ? &backup[i] : static_cast<T *>(nullptr));
	arc.EndArray();
}

void LevelCheckSameMap(FSerializer &arc)
{
	// Bytes that the saved array does not supply stay zero, and saved entries beyond 16 are not
	// read.
	uint8_t chk[16] = {};
	if (arc.BeginArray("checksum"))
	{
		const unsigned count = std::min(arc.ArraySize(), 16u);
		for (unsigned i = 0; i < count; i++)
			Serialize(arc, nullptr, chk[i], static_cast<uint8_t *>(nullptr));
		arc.EndArray();
	}
	// Any difference in the saved line, side, sector or polyobject count, or in the checksum, is
	// fatal. G_SerializeLevel calls this before it destroys anything, so the running level has not
	// yet been changed.
	if (arc.GetSize("linedefs") != int(level.lines.Size()) || arc.GetSize("sidedefs") != int(level.sides.Size()) ||
	    arc.GetSize("sectors") != int(level.sectors.Size()) || arc.GetSize("polyobjs") != po_NumPolyobjs ||
	    memcmp(chk, level.checksum, 16) != 0)
	{
		I_Error("Savegame is from a different level");
	}
}

void LevelWriteChecksum(FSerializer &arc)
{
	// All 16 bytes are written in order, and the reader accepts any length.
	arc.BeginArray("checksum");
	for (uint8_t &byte : level.checksum)
		Serialize(arc, nullptr, byte, static_cast<uint8_t *>(nullptr));
	arc.EndArray();
}

template<class T>
void LevelKey(FSerializer &arc, const char *key, T &value)
{
	Serialize(arc, key, value, static_cast<T *>(nullptr));
}

void LevelFields(FSerializer &arc, bool hubload)
{
	LevelKey(arc, "multiplayer", multiplayer);
	LevelKey(arc, "level.flags", level.flags);
	LevelKey(arc, "level.flags2", level.flags2);
	// The fade colour travels as a plain integer. Only on reading is it turned back into a palette
	// entry.
	uint32_t fadeto = PalEntryValue(level.FadeColor);
	LevelKey(arc, "level.fadeto", fadeto);
	if (arc.isReading())
		level.FadeColor = MakePalEntry(fadeto);
	LevelKey(arc, "level.found_secrets", level.found_secrets);
	LevelKey(arc, "level.found_items", level.found_items);
	LevelKey(arc, "level.killed_monsters", level.killed_monsters);
	LevelKey(arc, "level.total_secrets", level.total_secrets);
	LevelKey(arc, "level.total_items", level.total_items);
	LevelKey(arc, "level.total_monsters", level.total_monsters);
	LevelKey(arc, "level.gravity", level.gravity);
	LevelKey(arc, "level.aircontrol", level.aircontrol);
	LevelKey(arc, "level.teamdamage", level.teamdamage);
	LevelKey(arc, "level.maptime", level.maptime);
	// A hub visit keeps the running total of the whole game.
	int totaltime = level.totaltime;
	LevelKey(arc, "level.totaltime", totaltime);
	// On a normal load the saved total replaces the current one. On a hub load the value is read
	// into the local and then dropped.
	if (arc.isReading() && !hubload)
		level.totaltime = totaltime;
	LevelKey(arc, "level.skytexture1", level.Sky1Texture);
	LevelKey(arc, "level.skytexture2", level.Sky2Texture);
}

void LevelPortals(FSerializer &arc)
{
	Serialize(arc, "zones", Zones, static_cast<TArray<zone_t> *>(nullptr));
	Serialize(arc, "lineportals", linePortals, static_cast<TArray<FLinePortal> *>(nullptr));
	Serialize(arc, "sectorportals", level.sectorPortals, static_cast<TArray<FSectorPortal> *>(nullptr));
	// Linked portals are collected from the lists just read. Without this step they would still
	// reflect the state before the load.
	if (arc.isReading())
		P_CollectLinkedPortals();
}

void LevelPolyobjects(FSerializer &arc)
{
	if (!arc.BeginArray("polyobjs"))
		return;
	// As with the element arrays, only as many polyobjects are read as both the save and the map
	// have.
	int count = po_NumPolyobjs;
	if (arc.isReading())
		count = std::min(count, int(arc.ArraySize()));
	for (int i = 0; i < count; i++)
		Serialize(arc, nullptr, polyobjs[i], static_cast<FPolyObj *>(nullptr));
	arc.EndArray();
}

void LevelWriteSubsectors(FSerializer &arc)
{
	// Maps without GL nodes write no "subsectors" key. When reading, the key is consumed and then
	// ignored.
	if (!hasglnodes)
		return;
	FString text;
	// For example, 13 subsectors give three characters: subsectors 0–5, 6–11, and 12 alone in bit
	// 0. If only subsectors 0 and 2 are drawn, the first value is 1|4 = 5, which is the character
	// '5'.
	for (int i = 0; i < numsubsectors; i += 6)
	{
		int value = 0;
		for (int j = 0; j < 6 && i + j < numsubsectors; j++)
		{
			if (subsectors[i + j].flags & SSECF_DRAWN)
				value |= 1 << j;
		}
		text += LevelSubsectorAlphabet[value];
	}
	unsigned numvertexes = level.vertexes.Size();
	int count = numsubsectors;
	// The array holds the vertex count, the subsector count and the text, in that order. The
	// reader needs all three.
	arc.BeginArray("subsectors");
	Serialize(arc, nullptr, numvertexes, static_cast<unsigned *>(nullptr));
	Serialize(arc, nullptr, count, static_cast<int *>(nullptr));
	Serialize(arc, nullptr, text, static_cast<FString *>(nullptr));
	arc.EndArray();
}

// False on a character outside the alphabet.
bool LevelDecodeSubsectors(const FString &text)
{
	for (unsigned k = 0; k < text.Len(); k++)
	{
		const int value = LevelAlphabetValue(text[k]);
		if (value < 0)
			return false;
		for (int j = 0; j < 6; j++)
		{
			// Indices past numsubsectors are ignored. If a bad character appears, flags set by the
			// characters before it stay set.
			const long index = long(k) * 6 + j;
			if ((value & (1 << j)) && index < numsubsectors)
				subsectors[index].flags |= SSECF_DRAWN;
		}
	}
	return true;
}

void LevelReadSubsectors(FSerializer &arc)
{
	unsigned numvertexes = 0;
	int count = -1;
	FString text;
	if (arc.BeginArray("subsectors"))
	{
		// With fewer than three entries, count stays -1. That never equals numsubsectors, so the
		// flags are recalculated.
		if (arc.ArraySize() >= 3)
		{
			Serialize(arc, nullptr, numvertexes, static_cast<unsigned *>(nullptr));
			Serialize(arc, nullptr, count, static_cast<int *>(nullptr));
			Serialize(arc, nullptr, text, static_cast<FString *>(nullptr));
		}
		arc.EndArray();
	}
	if (!hasglnodes)
		return;
	// The saved bits are used only when both counts match the current map and every character
	// decodes. Otherwise the drawn flags are rebuilt from the lines already mapped.
	if (numvertexes == level.vertexes.Size() && count == numsubsectors && LevelDecodeSubsectors(text))
		return;
	RecalculateDrawnSubsectors();
}

// The saved classes whose references or indices their Tick, their
// destruction or the drawing dereference without checking. Every other
// saved class checks what it reads where it uses it (scrollers, pushers,
// buttons, light transfers and decal animators look up their sector, side
// or decal each tic). A polyobject action checks its polyobject each tic
// too, but one without it would never end, and the polyobject that names
// it as its action could never move again. Built at each load: the class
// descriptors exist only once the classes are registered.
void LevelDestroyInvalidObjects(FSerializer &arc)
{
	// Each check returns the name of the reference that is invalid, or null when the object is
	// usable.
	const FSavedReferenceCheck checks[] = {
	    {RUNTIME_CLASS(DSectorEffect),
	        [](const DObject *obj) { return static_cast<const DSectorEffect *>(obj)->InvalidSavedKey(); }},
	    {RUNTIME_CLASS(DInterpolation),
	        [](const DObject *obj) { return static_cast<const DInterpolation *>(obj)->InvalidSavedKey(); }},
	    {RUNTIME_CLASS(DBaseDecal),
	        [](const DObject *obj) -> const char * {
		        return static_cast<const DBaseDecal *>(obj)->Side == nullptr ? "side" : nullptr;
	        }},
	    {RUNTIME_CLASS(DPolyAction),
	        [](const DObject *obj) -> const char * {
		        return PO_GetPolyobj(static_cast<const DPolyAction *>(obj)->polyobj) == nullptr ? "polyobj" : nullptr;
	        }},
	};
	// std::size gives the number of entries, here four.
	arc.DestroyInvalidObjects(checks, std::size(checks));
}

// A sector effect removed by the checks may have had no sector to free: the
// sectors that still name it as the owner of a part are freed here.
void LevelReleaseRemovedEffects()
{
	for (sector_t &sec : level.sectors)
	{
		// The raw pointer is taken so that an effect already marked ObjDestroyed is still seen and
		// its part cleared.
		for (TGCPtr<DSectorEffect> *part : {&sec.floordata, &sec.ceilingdata, &sec.lightingdata})
		{
			const DSectorEffect *effect = part->ForceGet();
			if (effect != nullptr && (effect->ObjFlags & ObjDestroyed))
				*part = nullptr;
		}
	}
}

void LevelMusic(FSerializer &arc)
{
	const char *playing;
	FString name;
	// When no music is playing, name stays empty and the read-side fallback decides.
	uint8_t order = uint8_t(S_GetMusic(&playing));
	if (playing != nullptr)
		name = playing;
	LevelKey(arc, "musicname", name);
	LevelKey(arc, "musicorder", order);
	if (!arc.isReading())
		return;
	// Reading tries three things in turn: the saved name if it is not empty and starts, then the
	// level's CD track if there is one and it starts, then the level's own music and order.
	if (name.Len() > 0 && S_ChangeMusic(name.GetChars(), order, true, false))
		return;
	if (level.CDTrack != 0 && S_ChangeCDMusic(level.CDTrack, level.CDId, true))
		return;
	S_ChangeMusic(level.Music.GetChars(), level.musicorder, true, false);
}

} // namespace

// A subsector is marked drawn as soon as one of its segs lies on a line with the mapped flag. Segs
// without a line are skipped. Flags are only set, never cleared.
void RecalculateDrawnSubsectors()
{
	for (int i = 0; i < numsubsectors; i++)
	{
		subsector_t &sub = subsectors[i];
		for (uint32_t j = 0; j < sub.numsegs; j++)
		{
			const seg_t &seg = sub.firstseg[j];
			if (seg.linedef != nullptr && (seg.linedef->flags & LevelLineMapped))
			{
				sub.flags |= SSECF_DRAWN;
				break;
			}
		}
	}
}

void P_SerializeSounds(FSerializer &arc)
{
	S_SerializeSounds(arc);
	DSeqNode::SerializeSequences(arc);
	LevelMusic(arc);
}

void G_SerializeLevel(FSerializer &arc, bool hubload)
{
	if (arc.isReading())
		LevelCheckSameMap(arc);
	else
		LevelWriteChecksum(arc);

	LevelKey(arc, "saveversion", SaveVersion);
	if (Renderer != nullptr)
		Renderer->StartSerialize(arc);

	if (arc.isReading())
	{
		// All thinkers and interpolations are removed before ReadObjects recreates the saved
		// objects. Any object or general error after that is fatal.
		DThinker::DestroyAllThinkers();
		interpolator.ClearInterpolations();
		arc.ReadObjects(hubload);
		if (arc.ObjectErrorCount > 0 || arc.ErrorCount > 0)
			I_Error("Failed to load savegame");
	}

	LevelFields(arc, hubload);
	// The sky map and air control are derived from the fields just read, so they must follow
	// LevelFields.
	if (arc.isReading())
	{
		WorldImports.LevelLoad.R_InitSkyMap();
		G_AirControlChanged();
	}

	FBehavior::StaticSerializeModuleStates(arc);
	LevelElements(arc, "linedefs", level.lines, BackupLines);
	LevelElements(arc, "sidedefs", level.sides, BackupSides);
	LevelElements(arc, "sectors", level.sectors, BackupSectors);
	LevelPortals(arc);

	E_SerializeEvents(arc);
	DThinker::SerializeThinkers(arc, hubload);
	LevelPolyobjects(arc);
	if (arc.isReading())
		LevelReadSubsectors(arc);
	else
		LevelWriteSubsectors(arc);
	WorldImports.StatusBar.SerializeMessages(arc);
	WorldImports.Automap.AM_SerializeMarkers(arc);
	FRemapTable::StaticSerializeTranslations(arc);
	FCanvasTextureInfo::Serialize(arc);
	P_SerializePlayers(arc, hubload);
	P_SerializeSounds(arc);

	// LevelReleaseRemovedEffects looks for ObjDestroyed, so it must run after the invalid objects
	// are destroyed. 3D floors and weapon slots are rebuilt last, once the sectors and players are
	// in place.
	if (arc.isReading())
	{
		LevelDestroyInvalidObjects(arc);
		LevelReleaseRemovedEffects();
		for (sector_t &sec : level.sectors)
			P_Recalculate3DFloors(&sec);
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (playeringame[i] && players[i].mo != nullptr)
				players[i].mo->SetupWeaponSlots();
		}
	}
	// EndSerialize pairs with StartSerialize above, and both are skipped when there is no
	// renderer.
	if (Renderer != nullptr)
		Renderer->EndSerialize(arc);
}

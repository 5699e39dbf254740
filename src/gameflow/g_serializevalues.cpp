// The value serializers of the world's types: actor classes and states,
// the strings of actor properties, dialogue nodes, level elements and
// players by their index, terrains and sprites by their names.

#include <cstring>

#include "actors/info.h"
#include "actors/sprites.h"
#include "actors/states.h"
#include "console/c_console.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_terrain.h"
#include "mapspecials/po_man.h"
#include "objects/serializer.h"
#include "objects/serializer_internal.h"
#include "player/p_conversation.h"
#include "playsim/actor.h"

namespace
{

// Level elements and players: the index in their array, -1 for none.
template<class T>
FSerializer &SerializeElement(FSerializer &arc, const char *key, T *&value, T **defval, T *base, size_t count)
{
	if (arc.isWriting())
	{
		// MustWrite decides whether the key is written at all, for example to skip a value equal
		// to its default.
		if (MustWrite(arc, value, defval))
		{
			arc.WriteKey(key);
			// The stored value is the offset from the start of the array; for example the third
			// sector is written as 2, and a null pointer as -1.
			arc.WriteState->Int64(value != nullptr ? int64_t(value - base) : -1);
		}
	}
	else if (arc.isReading())
	{
		// A missing key leaves value unchanged.
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		ObserveReference(arc, val);
		if (!val->IsInt64())
		{
			arc.ReportError("integer type expected for '%s'\n", KeyText(key));
			return arc;
		}
		int64_t index = val->GetInt64();
		if (index < 0)
		{
			value = nullptr;
		}
		else if (uint64_t(index) >= count)
		{
			// The saved level does not match the loaded map.
			arc.ReportError("Invalid object reference for '%s'\n", KeyText(key));
			value = nullptr;
		}
		else
		{
			value = base + index;
		}
	}
	return arc;
}

} // namespace

FSerializer &Serialize(FSerializer &arc, const char *key, FString *&value, FString **defval)
{
	return SerializeOrNull(
		arc, key, value, defval, [&](const FString *text) { arc.WriteState->String(text->GetChars()); },
		[](const rapidjson::Value &val, FString *&result) {
			if (!val.IsString())
				return false;
			// The read text is placed in the actor string property storage, and value points at
			// that stored copy.
			result = AActor::mStringPropertyData.Alloc(UnicodeToString(val));
			return true;
		},
		"string expected for '%s'\n");
}

// Actor class names: a class of another kind reads as none.
FSerializer &Serialize(FSerializer &arc, const char *key, PClassActor *&value, PClassActor **defval)
{
	return SerializeOrNull(
		arc, key, value, defval, [&](const PClassActor *cls) { arc.WriteState->String(cls->TypeIdent.GetChars()); },
		[](const rapidjson::Value &val, PClassActor *&result) {
			if (!val.IsString())
				return false;
			// An unknown name, or a class that is not an actor class, reads as null while still
			// counting as valid data, so no error is reported.
			result = dyn_cast<PClassActor>(PClass::FindClass(UnicodeToString(val)));
			return true;
		},
		"string type expected for '%s'\n");
}

FSerializer &Serialize(FSerializer &arc, const char *key, FCalvurDialogueNode *&value, FCalvurDialogueNode **defval)
{
	return SerializeOrNull(
		arc, key, value, defval, [&](const FCalvurDialogueNode *node) { arc.WriteState->Int(node->ThisNodeNum); },
		[](const rapidjson::Value &val, FCalvurDialogueNode *&result) {
			if (!val.IsUint())
				return false;
			const unsigned index = val.GetUint();
			result = index < CalvurDialogues.Size() ? CalvurDialogues[index] : nullptr;
			return true;
		},
		"integer expected for '%s'\n");
}

FSerializer &Serialize(FSerializer &arc, const char *key, FState *&value, FState **defval, bool *retcode)
{
	// The flag becomes true only when a value was written or a recognised form was read.
	if (retcode != nullptr)
		*retcode = false;
	if (arc.isWriting())
	{
		if (!MustWrite(arc, value, defval))
			return arc;
		arc.WriteKey(key);
		// A state is stored as its owner's TypeIdent and its offset in the owner's StateArray, for
		// example a state at StateArray + 4 as the class name and 4; a state without an owner is
		// written as null.
		PClassActor *owner = value != nullptr ? FState::StaticFindStateOwner(value) : nullptr;
		if (owner != nullptr)
		{
			arc.WriteState->Emit([](auto &w) { w.StartArray(); });
			arc.WriteState->String(owner->TypeIdent.GetChars());
			arc.WriteState->Int(int(value - owner->StateArray));
			arc.WriteState->Emit([](auto &w) { w.EndArray(); });
		}
		else
		{
			arc.WriteState->Null();
		}
		if (retcode != nullptr)
			*retcode = true;
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		if (val->IsNull())
		{
			value = nullptr;
			if (retcode != nullptr)
				*retcode = true;
		}
		else if (val->IsArray())
		{
			// An array counts as a recognised form even when its class or index cannot be
			// resolved; that case only prints a notice and leaves the value null.
			value = nullptr;
			if (retcode != nullptr)
				*retcode = true;
			if (val->Size() >= 2 && (*val)[0].IsString() && (*val)[1].IsUint())
			{
				FString classname = UnicodeToString((*val)[0]);
				unsigned index = (*val)[1].GetUint();
				auto *cls = dyn_cast<PClassActor>(PClass::FindClass(classname.GetChars()));
				// The index must lie below the class's StateCount, so it can never point past that
				// class's states.
				if (cls != nullptr && index < unsigned(cls->StateCount))
					value = cls->StateArray + index;
				else
					Printf("\034IInvalid state '%s+%d' for '%s'\n", classname.GetChars(), int(index), KeyText(key));
			}
			else
			{
				arc.ReportError("data does not represent a state for '%s'\n", KeyText(key));
			}
		}
		else if (retcode == nullptr)
		{
			// With a success flag the caller may try another form.
			arc.ReportError("array type expected for '%s'\n", KeyText(key));
		}
	}
	return arc;
}

//===========================================================================
// Level elements and players
//===========================================================================

FSerializer &Serialize(FSerializer &arc, const char *key, vertex_t *&value, vertex_t **defval)
{
	// The vertex, line, side and sector overloads bound the index by the current level's arrays.
	return SerializeElement(arc, key, value, defval, level.vertexes.Data(), level.vertexes.Size());
}

FSerializer &Serialize(FSerializer &arc, const char *key, line_t *&value, line_t **defval)
{
	return SerializeElement(arc, key, value, defval, level.lines.Data(), level.lines.Size());
}

FSerializer &Serialize(FSerializer &arc, const char *key, side_t *&value, side_t **defval)
{
	return SerializeElement(arc, key, value, defval, level.sides.Data(), level.sides.Size());
}

FSerializer &Serialize(FSerializer &arc, const char *key, sector_t *&value, sector_t **defval)
{
	return SerializeElement(arc, key, value, defval, level.sectors.Data(), level.sectors.Size());
}

FSerializer &Serialize(FSerializer &arc, const char *key, const sector_t *&value, const sector_t **defval)
{
	return SerializeElement<const sector_t>(arc, key, value, defval, level.sectors.Data(), level.sectors.Size());
}

FSerializer &Serialize(FSerializer &arc, const char *key, FPolyObj *&value, FPolyObj **defval)
{
	// A negative polyobject count is treated as zero, so every saved index reads as out of range.
	return SerializeElement(arc, key, value, defval, polyobjs, size_t(po_NumPolyobjs > 0 ? po_NumPolyobjs : 0));
}

FSerializer &Serialize(FSerializer &arc, const char *key, const FPolyObj *&value, const FPolyObj **defval)
{
	return SerializeElement<const FPolyObj>(arc, key, value, defval, polyobjs,
	    size_t(po_NumPolyobjs > 0 ? po_NumPolyobjs : 0));
}

FSerializer &Serialize(FSerializer &arc, const char *key, player_t *&value, player_t **defval)
{
	// Players are indexed by slot across all MAXPLAYERS, whether or not the slot is in game.
	return SerializeElement(arc, key, value, defval, players, size_t(MAXPLAYERS));
}

//===========================================================================
// Terrains and sprites
//===========================================================================

FSerializer &FSerializer::Terrain(const char *key, int &terrain, int *def)
{
	if (isWriting())
	{
		// Left out whenever it equals the default, inside arrays too.
		if (def != nullptr && terrain == *def)
			return *this;
		// A terrain is saved by its name rather than its number.
		FName name = P_GetTerrainName(terrain);
		Serialize(*this, key, name, nullptr);
	}
	else if (isReading())
	{
		rapidjson::Value *val = ReadState->FindKey(key);
		if (val == nullptr)
			return *this;
		FName name = NAME_None;
		if (val->IsString())
			name = FName(UnicodeToString(*val));
		else
			ReportError("String expected for '%s'\n", KeyText(key));
		// The terrain is assigned even after a type error, and is then looked up from NAME_None.
		terrain = P_FindTerrain(name);
	}
	return *this;
}

FSerializer &FSerializer::Sprite(const char *key, int &spritenum, int *def)
{
	if (isWriting())
	{
		// Unlike Terrain, skipping also needs canSkip.
		if (def != nullptr && canSkip() && spritenum == *def)
			return *this;
		WriteKey(key);
		if (spritenum >= 0 && unsigned(spritenum) < sprites.Size())
			WriteState->RawString(sprites[spritenum].name, strnlen(sprites[spritenum].name, 4));
		else
			WriteState->Null();
	}
	else if (isReading())
	{
		rapidjson::Value *val = ReadState->FindKey(key);
		// A missing, non-string or too-short value leaves spritenum unchanged.
		if (val == nullptr || !val->IsString() || val->GetStringLength() < 4)
			return *this;
		const char *name = val->GetString();
		// Only standard sprites are searched, capped at the list size. The search runs from the
		// last entry down, so when several entries share a name, the highest index wins.
		unsigned count = NumStdSprites < sprites.Size() ? NumStdSprites : sprites.Size();
		for (unsigned i = count; i-- > 0;)
		{
			if (memcmp(sprites[i].name, name, 4) == 0)
			{
				spritenum = int(i);
				break;
			}
		}
	}
	return *this;
}

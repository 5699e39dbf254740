// The value serializers: the JSON form of every kind of saved value, and the
// special forms of script numbers, terrains, sprites and special arguments.

#include <cstring>

#include "actors/info.h"
#include "actors/sprites.h"
#include "actors/states.h"
#include "console/c_console.h"
#include "core/cmdlib.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_terrain.h"
#include "mapspecials/po_man.h"
#include "objects/serializer.h"
#include "objects/serializer_internal.h"
#include "platform/i_system.h"
#include "player/a_weapons.h"
#include "player/p_conversation.h"
#include "playsim/actor.h"
#include "sound/s_sound.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"
#include "video/v_font.h"

namespace
{

// Writing: whether the value must be written. Inside an object a value
// equal to its default is left out, key and all.
template<class T>
bool MustWrite(FSerializer &arc, const T &value, const T *defval)
{
	return defval == nullptr || !arc.canSkip() || !(value == *defval);
}

rapidjson::Value *FindValue(FSerializer &arc, const char *key)
{
	return arc.ReadState->FindKey(key);
}

// Texts compare by their characters; two null texts are equal, and null
// differs from any text.
bool SameText(const char *left, const char *right)
{
	if (left == nullptr || right == nullptr)
		return left == right;
	return strcmp(left, right) == 0;
}

// The text of the name with that index, for script numbers and script
// arguments; null when there is no such name.
const char *ScriptNameText(int num)
{
	int64_t index = -int64_t(num);
	if (index <= 0 || index >= FName::NameData.NumNames)
		return nullptr;
	return FName(int(index)).GetChars();
}

// Reading a name text as a script number: minus the name's index.
int ScriptNameNumber(const rapidjson::Value &value)
{
	return -FName(UnicodeToString(value)).GetIndex();
}

template<class T>
FSerializer &SerializeInteger(FSerializer &arc, const char *key, T &value, T *defval)
{
	if (arc.isWriting())
	{
		if (MustWrite(arc, value, defval))
		{
			arc.WriteKey(key);
			if constexpr (std::is_same_v<T, int32_t>)
				arc.WriteState->Int(value);
			else if constexpr (std::is_same_v<T, uint32_t>)
				arc.WriteState->Uint(value);
			else if constexpr (std::is_same_v<T, int64_t>)
				arc.WriteState->Int64(value);
			else
				arc.WriteState->Uint64(value);
		}
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		if constexpr (std::is_same_v<T, int32_t>)
		{
			if (val->IsInt())
			{
				value = val->GetInt();
				return arc;
			}
		}
		else if constexpr (std::is_same_v<T, uint32_t>)
		{
			if (val->IsUint())
			{
				value = val->GetUint();
				return arc;
			}
		}
		else if constexpr (std::is_same_v<T, int64_t>)
		{
			if (val->IsInt64())
			{
				value = val->GetInt64();
				return arc;
			}
		}
		else
		{
			if (val->IsUint64())
			{
				value = val->GetUint64();
				return arc;
			}
		}
		arc.ReportError("integer type expected for '%s'\n", KeyText(key));
	}
	return arc;
}

// Narrow numbers travel through a wider form and are narrowed back.
template<class Narrow, class Wide>
FSerializer &SerializeNarrow(FSerializer &arc, const char *key, Narrow &value, Narrow *defval)
{
	Wide wide = value;
	Wide widedef = defval != nullptr ? Wide(*defval) : Wide();
	Serialize(arc, key, wide, defval != nullptr ? &widedef : nullptr);
	value = Narrow(wide);
	return arc;
}

#ifdef THYRREL_TEST_HOOKS
} // namespace

FSerializerTestHooks SerializerTestHooks;

namespace
{

void ObserveReference(FSerializer &arc, const rapidjson::Value *val)
{
	if (SerializerTestHooks.ReferenceObserver != nullptr)
		SerializerTestHooks.ReferenceObserver(arc, val);
}
#else
void ObserveReference(FSerializer &, const rapidjson::Value *)
{
}
#endif

// Level elements and players: the index in their array, -1 for none.
template<class T>
FSerializer &SerializeElement(FSerializer &arc, const char *key, T *&value, T **defval, T *base, size_t count)
{
	if (arc.isWriting())
	{
		if (MustWrite(arc, value, defval))
		{
			arc.WriteKey(key);
			arc.WriteState->Int64(value != nullptr ? int64_t(value - base) : -1);
		}
	}
	else if (arc.isReading())
	{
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

// Class names, with or without the actor-class test.
template<class T>
FSerializer &SerializeClass(FSerializer &arc, const char *key, T *&value, T **defval)
{
	if (arc.isWriting())
	{
		if (MustWrite(arc, value, defval))
		{
			arc.WriteKey(key);
			if (value != nullptr)
				arc.WriteState->String(value->TypeIdent.GetChars());
			else
				arc.WriteState->Null();
		}
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		if (val->IsString())
		{
			PClass *cls = PClass::FindClass(UnicodeToString(*val));
			if constexpr (std::is_same_v<T, PClassActor>)
				value = dyn_cast<PClassActor>(cls);
			else
				value = cls;
		}
		else if (val->IsNull())
		{
			value = nullptr;
		}
		else
		{
			arc.ReportError("string type expected for '%s'\n", KeyText(key));
			value = nullptr;
		}
	}
	return arc;
}

} // namespace

//===========================================================================
// Numbers and booleans
//===========================================================================

FSerializer &Serialize(FSerializer &arc, const char *key, bool &value, bool *defval)
{
	if (arc.isWriting())
	{
		if (MustWrite(arc, value, defval))
		{
			arc.WriteKey(key);
			arc.WriteState->Bool(value);
		}
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		if (val->IsBool())
			value = val->GetBool();
		else
			arc.ReportError("boolean type expected for '%s'\n", KeyText(key));
	}
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, int32_t &value, int32_t *defval)
{
	return SerializeInteger(arc, key, value, defval);
}

FSerializer &Serialize(FSerializer &arc, const char *key, uint32_t &value, uint32_t *defval)
{
	return SerializeInteger(arc, key, value, defval);
}

FSerializer &Serialize(FSerializer &arc, const char *key, int64_t &value, int64_t *defval)
{
	return SerializeInteger(arc, key, value, defval);
}

FSerializer &Serialize(FSerializer &arc, const char *key, uint64_t &value, uint64_t *defval)
{
	return SerializeInteger(arc, key, value, defval);
}

FSerializer &Serialize(FSerializer &arc, const char *key, int8_t &value, int8_t *defval)
{
	return SerializeNarrow<int8_t, int32_t>(arc, key, value, defval);
}

FSerializer &Serialize(FSerializer &arc, const char *key, uint8_t &value, uint8_t *defval)
{
	return SerializeNarrow<uint8_t, uint32_t>(arc, key, value, defval);
}

FSerializer &Serialize(FSerializer &arc, const char *key, int16_t &value, int16_t *defval)
{
	return SerializeNarrow<int16_t, int32_t>(arc, key, value, defval);
}

FSerializer &Serialize(FSerializer &arc, const char *key, uint16_t &value, uint16_t *defval)
{
	return SerializeNarrow<uint16_t, uint32_t>(arc, key, value, defval);
}

FSerializer &Serialize(FSerializer &arc, const char *key, double &value, double *defval)
{
	if (arc.isWriting())
	{
		// A NaN equals nothing, its default included, so it is always
		// written.
		if (MustWrite(arc, value, defval))
		{
			arc.WriteKey(key);
			arc.WriteState->Double(value);
		}
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		if (val->IsDouble())
			value = val->GetDouble();
		else
			arc.ReportError("float type expected for '%s'\n", KeyText(key));
	}
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, float &value, float *defval)
{
	return SerializeNarrow<float, double>(arc, key, value, defval);
}

FSerializer &Serialize(FSerializer &arc, const char *key, NumericValue &value, NumericValue *defval)
{
	if (arc.isWriting())
	{
		if (!MustWrite(arc, value, defval))
			return arc;
		arc.WriteKey(key);
		switch (value.type)
		{
		case NumericValue::NM_signed: arc.WriteState->Int64(value.signedval); break;
		case NumericValue::NM_unsigned: arc.WriteState->Uint64(value.unsignedval); break;
		case NumericValue::NM_float: arc.WriteState->Double(value.floatval); break;
		default: arc.WriteState->Null(); break;
		}
	}
	else if (arc.isReading())
	{
		// An absent key reads as no number at all.
		value = NumericValue();
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		if (val->IsUint64())
		{
			value.type = NumericValue::NM_unsigned;
			value.unsignedval = val->GetUint64();
		}
		else if (val->IsInt64())
		{
			value.type = NumericValue::NM_signed;
			value.signedval = val->GetInt64();
		}
		else if (val->IsDouble())
		{
			value.type = NumericValue::NM_float;
			value.floatval = val->GetDouble();
		}
	}
	return arc;
}

//===========================================================================
// Texts and names
//===========================================================================

FSerializer &Serialize(FSerializer &arc, const char *key, FName &value, FName *defval)
{
	if (arc.isWriting())
	{
		if (MustWrite(arc, value, defval))
		{
			arc.WriteKey(key);
			arc.WriteState->String(value.GetChars());
		}
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		if (val->IsString())
		{
			value = FName(UnicodeToString(*val));
		}
		else
		{
			arc.ReportError("String expected for '%s'\n", KeyText(key));
			value = NAME_None;
		}
	}
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, FString &value, FString *defval)
{
	if (arc.isWriting())
	{
		if (MustWrite(arc, value, defval))
		{
			arc.WriteKey(key);
			arc.WriteState->String(value.GetChars());
		}
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		if (val->IsString())
		{
			value = UnicodeToString(*val);
		}
		else if (val->IsNull())
		{
			value = "";
		}
		else
		{
			arc.ReportError("string expected for '%s'\n", KeyText(key));
			value = "";
		}
	}
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, char *&value, char **defval)
{
	if (arc.isWriting())
	{
		if (defval == nullptr || !arc.canSkip() || !SameText(value, *defval))
		{
			arc.WriteKey(key);
			if (value != nullptr)
				arc.WriteState->String(value);
			else
				arc.WriteState->Null();
		}
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		if (val->IsString())
		{
			value = copystring(UnicodeToString(*val));
		}
		else if (val->IsNull())
		{
			value = nullptr;
		}
		else
		{
			arc.ReportError("string expected for '%s'\n", KeyText(key));
			value = nullptr;
		}
	}
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, FString *&value, FString **defval)
{
	if (arc.isWriting())
	{
		const char *text = value != nullptr ? value->GetChars() : nullptr;
		const char *deftext = defval != nullptr && *defval != nullptr ? (*defval)->GetChars() : nullptr;
		if (defval == nullptr || !arc.canSkip() || !SameText(text, deftext))
		{
			arc.WriteKey(key);
			if (text != nullptr)
				arc.WriteState->String(text);
			else
				arc.WriteState->Null();
		}
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		if (val->IsString())
		{
			value = AActor::mStringPropertyData.Alloc(UnicodeToString(*val));
		}
		else if (val->IsNull())
		{
			value = nullptr;
		}
		else
		{
			arc.ReportError("string expected for '%s'\n", KeyText(key));
			value = nullptr;
		}
	}
	return arc;
}

//===========================================================================
// References to engine data
//===========================================================================

FSerializer &Serialize(FSerializer &arc, const char *key, FSoundID &value, FSoundID *defval)
{
	if (arc.isWriting())
	{
		if (MustWrite(arc, value, defval))
		{
			arc.WriteKey(key);
			const char *name = value.GetChars();
			if (name != nullptr && *name != 0)
				arc.WriteState->String(name);
			else
				arc.WriteState->Null();
		}
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		if (val->IsString())
		{
			value = FSoundID(S_FindSound(UnicodeToString(*val)));
		}
		else if (val->IsNull())
		{
			value = FSoundID(S_FindSound(nullptr));
		}
		else
		{
			arc.ReportError("string type expected for '%s'\n", KeyText(key));
			value = FSoundID(0);
		}
	}
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, FFont *&value, FFont ** /*defval*/)
{
	if (arc.isWriting())
	{
		FName name = value != nullptr ? value->GetName() : FName(NAME_None);
		Serialize(arc, key, name, nullptr);
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		FName name = NAME_None;
		if (val->IsString())
			name = FName(UnicodeToString(*val));
		else
			arc.ReportError("String expected for '%s'\n", KeyText(key));
		value = name != NAME_None ? V_GetFont(name.GetChars()) : nullptr;
	}
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, PClassActor *&value, PClassActor **defval)
{
	return SerializeClass(arc, key, value, defval);
}

FSerializer &Serialize(FSerializer &arc, const char *key, PClass *&value, PClass **defval)
{
	return SerializeClass(arc, key, value, defval);
}

FSerializer &Serialize(FSerializer &arc, const char *key, FCalvurDialogueNode *&value, FCalvurDialogueNode **defval)
{
	if (arc.isWriting())
	{
		if (MustWrite(arc, value, defval))
		{
			arc.WriteKey(key);
			if (value != nullptr)
				arc.WriteState->Int(value->ThisNodeNum);
			else
				arc.WriteState->Null();
		}
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		if (val->IsUint())
		{
			unsigned index = val->GetUint();
			value = index < CalvurDialogues.Size() ? CalvurDialogues[index] : nullptr;
		}
		else if (val->IsNull())
		{
			value = nullptr;
		}
		else
		{
			arc.ReportError("integer expected for '%s'\n", KeyText(key));
			value = nullptr;
		}
	}
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, FState *&value, FState **defval, bool *retcode)
{
	if (retcode != nullptr)
		*retcode = false;
	if (arc.isWriting())
	{
		if (!MustWrite(arc, value, defval))
			return arc;
		arc.WriteKey(key);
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
			value = nullptr;
			if (retcode != nullptr)
				*retcode = true;
			if (val->Size() >= 2 && (*val)[0].IsString() && (*val)[1].IsUint())
			{
				FString classname = UnicodeToString((*val)[0]);
				unsigned index = (*val)[1].GetUint();
				auto *cls = dyn_cast<PClassActor>(PClass::FindClass(classname.GetChars()));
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

FSerializer &Serialize(FSerializer &arc, const char *key, FTextureID &value, FTextureID *defval)
{
	if (arc.isWriting())
	{
		if (!MustWrite(arc, value, defval))
			return arc;
		arc.WriteKey(key);
		FTexture *tex = value.isValid() ? TexMan[value] : nullptr;
		if (!value.Exists())
		{
			arc.WriteState->Null();
		}
		else if (tex == nullptr)
		{
			// The null texture, and an id the registry no longer has.
			arc.WriteState->Int(0);
		}
		else
		{
			arc.WriteState->Emit([](auto &w) { w.StartArray(); });
			arc.WriteState->String(tex->Name.GetChars());
			arc.WriteState->Int(tex->UseType);
			arc.WriteState->Emit([](auto &w) { w.EndArray(); });
		}
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		if (val->IsArray() && val->Size() >= 2 && (*val)[0].IsString() && (*val)[1].IsInt())
		{
			FString name = UnicodeToString((*val)[0]);
			value = TexMan.GetTexture(name.GetChars(), (*val)[1].GetInt(), 0);
		}
		else if (val->IsNull())
		{
			value.SetInvalid();
		}
		else if (val->IsInt() && val->GetInt() == 0)
		{
			value.SetNull();
		}
		else
		{
			arc.ReportError("object does not represent a texture for '%s'\n", KeyText(key));
			value.SetNull();
		}
	}
	return arc;
}

FSerializer &Serialize(FSerializer &arc, const char *key, FDynamicColormap *&value, FDynamicColormap **defval)
{
	if (arc.isWriting())
	{
		if (defval != nullptr && arc.canSkip() && value != nullptr && *defval != nullptr &&
		    PalEntryValue(value->LightColor) == PalEntryValue((*defval)->LightColor) &&
		    PalEntryValue(value->FadeColor) == PalEntryValue((*defval)->FadeColor) && value->Desaturation == (*defval)->Desaturation)
			return arc;
		arc.WriteKey(key);
		if (value == nullptr)
		{
			arc.WriteState->Null();
			return arc;
		}
		arc.WriteState->Emit([](auto &w) { w.StartArray(); });
		arc.WriteState->Uint(PalEntryValue(value->LightColor));
		arc.WriteState->Uint(PalEntryValue(value->FadeColor));
		arc.WriteState->Uint(unsigned(value->Desaturation));
		arc.WriteState->Emit([](auto &w) { w.EndArray(); });
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr)
			return arc;
		if (val->IsArray() && val->Size() >= 3 && (*val)[0].IsUint() && (*val)[1].IsUint() && (*val)[2].IsUint())
		{
			value = GetSpecialLights(MakePalEntry((*val)[0].GetUint()), MakePalEntry((*val)[1].GetUint()),
			    int((*val)[2].GetUint()));
		}
		else
		{
			// The normal light is a safe stand-in; not counted.
			Printf("\034Gobject does not represent a colormap for '%s'\n", KeyText(key));
			value = &NormalLight;
		}
	}
	return arc;
}

//===========================================================================
// Level elements and players
//===========================================================================

FSerializer &Serialize(FSerializer &arc, const char *key, vertex_t *&value, vertex_t **defval)
{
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
	return SerializeElement(arc, key, value, defval, polyobjs, size_t(po_NumPolyobjs > 0 ? po_NumPolyobjs : 0));
}

FSerializer &Serialize(FSerializer &arc, const char *key, const FPolyObj *&value, const FPolyObj **defval)
{
	return SerializeElement<const FPolyObj>(arc, key, value, defval, polyobjs,
	    size_t(po_NumPolyobjs > 0 ? po_NumPolyobjs : 0));
}

FSerializer &Serialize(FSerializer &arc, const char *key, player_t *&value, player_t **defval)
{
	return SerializeElement(arc, key, value, defval, players, size_t(MAXPLAYERS));
}

//===========================================================================
// Object references
//===========================================================================

bool IsWeaponChangeMarker(const void *ptr)
{
	return ptr != nullptr && ptr == RUNTIME_CLASS(AWeapon);
}

FSerializer &SerializeObjectRef(FSerializer &arc, const char *key, DObject *&value, const PClass *type, bool *retcode)
{
	if (retcode != nullptr)
		*retcode = true;

	// The pending weapon "no change" is the weapon class's descriptor, no
	// object of the table.
	DObject *nochange = reinterpret_cast<DObject *>(RUNTIME_CLASS(AWeapon));

	if (arc.isWriting())
	{
		if (value != nullptr && value == nochange)
		{
			arc.WriteKey(key);
			arc.WriteState->Int(-1);
		}
		else if (value == nullptr || (value->ObjFlags & (ObjDestroyed | ObjTransient)))
		{
			if (!arc.canSkip())
			{
				arc.WriteKey(key);
				arc.WriteState->Null();
			}
		}
		else
		{
			JsonWriterState *state = arc.WriteState;
			int index;
			if (int *known = state->ObjectMap.CheckKey(value))
			{
				index = *known;
			}
			else
			{
				index = int(state->ObjectList.Push(value));
				state->ObjectMap.Insert(value, index);
			}
			arc.WriteKey(key);
			state->Int(index);
		}
		return arc;
	}
	if (!arc.isReading())
		return arc;

	FReader *reader = arc.ReadState;
	if (!reader->ObjectsRead)
		I_FatalError("Attempt to read object reference without calling ReadObjects first");

	rapidjson::Value *val = reader->FindKey(key);
	if (val != nullptr)
		ObserveReference(arc, val);
	if (val == nullptr || !(val->IsNull() || val->IsInt64() || val->IsUint64()))
	{
		if (retcode != nullptr)
			*retcode = false;
		else
			value = nullptr;
		return arc;
	}
	if (val->IsNull())
	{
		value = nullptr;
		return arc;
	}

	if (val->IsInt())
	{
		int index = val->GetInt();
		// A typed reference takes only its own class and subclasses: file
		// data must never put an object of another layout behind it. The
		// marker is a class descriptor, so only a reference typed as the
		// weapon itself (whose holders test for the marker) or an untyped
		// one may take it; a thinker or actor reference would use it as one.
		if (index == -1 && nochange != nullptr && (type == nullptr || type == RUNTIME_CLASS(AWeapon)))
		{
			value = nochange;
			return arc;
		}
		if (index >= 0 && unsigned(index) < reader->ObjectList.Size())
		{
			DObject *obj = reader->ObjectList[index];
			if (obj == nullptr || type == nullptr || obj->IsKindOf(type))
			{
				value = obj;
				return arc;
			}
		}
	}
	arc.ReportError("Invalid object reference for '%s'\n", KeyText(key));
	value = nullptr;
	if (retcode != nullptr)
		*retcode = false;
	return arc;
}

//===========================================================================
// Special forms
//===========================================================================

FSerializer &FSerializer::ScriptNum(const char *key, int &num)
{
	if (isWriting())
	{
		WriteKey(key);
		const char *name = num < 0 ? ScriptNameText(num) : nullptr;
		if (name != nullptr)
			WriteState->String(name);
		else
			WriteState->Int(num);
	}
	else if (isReading())
	{
		rapidjson::Value *val = ReadState->FindKey(key);
		if (val == nullptr)
			return *this;
		if (val->IsInt())
			num = val->GetInt();
		else if (val->IsString())
			num = ScriptNameNumber(*val);
		else
			ReportError("Integer expected for '%s'\n", KeyText(key));
	}
	return *this;
}

FSerializer &FSerializer::Terrain(const char *key, int &terrain, int *def)
{
	if (isWriting())
	{
		// Left out whenever it equals the default, inside arrays too.
		if (def != nullptr && terrain == *def)
			return *this;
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
		terrain = P_FindTerrain(name);
	}
	return *this;
}

FSerializer &FSerializer::Sprite(const char *key, int &spritenum, int *def)
{
	if (isWriting())
	{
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
		if (val == nullptr || !val->IsString() || val->GetStringLength() < 4)
			return *this;
		const char *name = val->GetString();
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

FSerializer &FSerializer::Args(const char *key, int *args, int *defargs, int special)
{
	if (isWriting())
	{
		if (defargs != nullptr && canSkip() && memcmp(args, defargs, 5 * sizeof(int)) == 0)
			return *this;
		WriteKey(key);
		WriteState->Emit([](auto &w) { w.StartArray(); });
		// The script specials name their script by a name when the number
		// is negative.
		bool scriptspecial = (special >= 80 && special <= 85) || special == 226;
		for (int i = 0; i < 5; i++)
		{
			const char *name = i == 0 && scriptspecial && args[0] < 0 ? ScriptNameText(args[0]) : nullptr;
			if (name != nullptr)
				WriteState->String(name);
			else
				WriteState->Int(args[i]);
		}
		WriteState->Emit([](auto &w) { w.EndArray(); });
	}
	else if (isReading())
	{
		rapidjson::Value *val = ReadState->FindKey(key);
		if (val == nullptr)
			return *this;
		if (!val->IsArray())
		{
			ReportError("array expected for '%s'\n", KeyText(key));
			return *this;
		}
		unsigned count = val->Size() < 5 ? val->Size() : 5;
		for (unsigned i = 0; i < count; i++)
		{
			rapidjson::Value &element = (*val)[i];
			if (element.IsInt())
				args[i] = element.GetInt();
			else if (i == 0 && element.IsString())
				args[i] = ScriptNameNumber(element);
			else
				ReportError("Integer expected for '%s[%d]'\n", KeyText(key), int(i));
		}
	}
	return *this;
}

//===========================================================================
// Vectors and angles
//===========================================================================

namespace
{

template<class Vector, int N>
FSerializer &SerializeVector(FSerializer &arc, const char *key, Vector &value, Vector *defval)
{
	double *components[3] = {&value.X, &value.Y, nullptr};
	const double *defaults[3] = {nullptr, nullptr, nullptr};
	if constexpr (N == 3)
		components[2] = &value.Z;
	if (defval != nullptr)
	{
		defaults[0] = &defval->X;
		defaults[1] = &defval->Y;
		if constexpr (N == 3)
			defaults[2] = &defval->Z;
	}

	if (arc.isWriting())
	{
		if (defval != nullptr && arc.canSkip())
		{
			bool same = true;
			for (int i = 0; i < N; i++)
				same = same && *components[i] == *defaults[i];
			if (same)
				return arc;
		}
	}
	else if (!arc.isReading())
	{
		return arc;
	}
	if (arc.BeginArray(key))
	{
		int count = N;
		if (arc.isReading() && arc.ArraySize() < unsigned(count))
			count = int(arc.ArraySize());
		for (int i = 0; i < count; i++)
			Serialize(arc, nullptr, *components[i], static_cast<double *>(nullptr));
		arc.EndArray();
	}
	return arc;
}

} // namespace

FSerializer &Serialize(FSerializer &arc, const char *key, TVector2<double> &value, TVector2<double> *defval)
{
	return SerializeVector<TVector2<double>, 2>(arc, key, value, defval);
}

FSerializer &Serialize(FSerializer &arc, const char *key, TVector3<double> &value, TVector3<double> *defval)
{
	return SerializeVector<TVector3<double>, 3>(arc, key, value, defval);
}

FSerializer &Serialize(FSerializer &arc, const char *key, TAngle<double> &value, TAngle<double> *defval)
{
	return Serialize(arc, key, value.Degrees, defval != nullptr ? &defval->Degrees : nullptr);
}

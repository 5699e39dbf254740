// The value serializers of the foundation: the JSON form of numbers, texts,
// names, classes, object references and vectors, and the special forms of
// script numbers and special arguments. The media and the world define the
// forms of their own values beside their types.

#include <cstring>

#include "console/c_console.h"
#include "core/cmdlib.h"
#include "core/foundationimports.h"
#include "objects/dobjtype.h"
#include "objects/serializer.h"
#include "objects/serializer_internal.h"
#include "platform/i_system.h"

#ifdef THYRREL_TEST_HOOKS
FSerializerTestHooks SerializerTestHooks;
#endif

namespace
{

// The text of the name with that index, for script numbers and script
// arguments; null when there is no such name.
const char *ScriptNameText(int num)
{
	// The negation is done in 64 bits because negating INT_MIN overflows an int. -5 gives index 5,
	// which yields that name's text when it exists. INT_MIN gives 2147483648, which is past any
	// name count and so yields null. 0 gives index 0, which is rejected.
	int64_t index = -int64_t(num);
	if (index <= 0 || index >= FName::NameData.NumNames)
		return nullptr;
	return FName(int(index)).GetChars();
}

// Reading a name text as a script number: minus the name's index.
int ScriptNameNumber(const rapidjson::Value &value)
{
	// This is the inverse of ScriptNameText: the text of name 5 reads back as -5.
	return -FName(UnicodeToString(value)).GetIndex();
}

// One body serves all four widths, and if constexpr picks the matching rapidjson writer and
// tester. A stored number that does not fit T fails its test and falls through to the error. For
// example, 3000000000 fails IsInt for int32_t, and -1 fails IsUint for uint32_t.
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
		// The value keeps whatever it held before; it is not reset.
		arc.ReportError("integer type expected for '%s'\n", KeyText(key));
	}
	return arc;
}

// Narrow numbers travel through a wider form and are narrowed back.
template<class Narrow, class Wide>
FSerializer &SerializeNarrow(FSerializer &arc, const char *key, Narrow &value, Narrow *defval)
{
	// The default is widened too, so the wide overload's write test compares like with like.
	Wide wide = value;
	Wide widedef = defval != nullptr ? Wide(*defval) : Wide();
	// When reading an absent key, wide still holds the original value, so narrowing it back
	// changes nothing.
	Serialize(arc, key, wide, defval != nullptr ? &widedef : nullptr);
	// There is no range check. A stored 300 for a uint8_t comes back as 44, which is 300 modulo
	// 256.
	value = Narrow(wide);
	return arc;
}

} // namespace

//===========================================================================
// Numbers and booleans
//===========================================================================

FSerializer &Serialize(FSerializer &arc, const char *key, bool &value, bool *defval)
{
	// Reading accepts only JSON true or false, so 0 or 1 stored as numbers report an error and
	// leave the value alone.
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

// int8_t and int16_t travel as int32_t; the unsigned ones travel as uint32_t.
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
		// rapidjson flags as double only numbers parsed with a fraction or exponent, so a stored 3
		// is an integer and is rejected here.
		if (val->IsDouble())
			value = val->GetDouble();
		else
			arc.ReportError("float type expected for '%s'\n", KeyText(key));
	}
	return arc;
}

// The float is widened to double and rounded back to float after reading.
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
		// Any other type tag is written as null, which reads back as the empty NumericValue.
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
		// The unsigned test comes first. A non-negative integer written as NM_signed, such as 5,
		// therefore reads back as NM_unsigned. Only negative integers become NM_signed. A null or
		// any other kind leaves the empty value from above.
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
			// Unlike an absent key, a wrong kind overwrites the name with NAME_None.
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
			// A JSON null is accepted silently as the empty text, while other kinds also give
			// empty text but report an error.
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
	// The two lambdas give the shared helper the write and read forms. Each successful read makes
	// a fresh copy with copystring. A false return for a non-string lets the helper use the
	// message passed last.
	return SerializeOrNull(
		arc, key, value, defval, [&](const char *text) { arc.WriteState->String(text); },
		[](const rapidjson::Value &val, char *&result) {
			if (!val.IsString())
				return false;
			result = copystring(UnicodeToString(val));
			return true;
		},
		"string expected for '%s'\n");
}

//===========================================================================
// Classes
//===========================================================================

FSerializer &Serialize(FSerializer &arc, const char *key, PClass *&value, PClass **defval)
{
	return SerializeOrNull(
		arc, key, value, defval, [&](const PClass *cls) { arc.WriteState->String(cls->TypeIdent.GetChars()); },
		[](const rapidjson::Value &val, PClass *&result) {
			if (!val.IsString())
				return false;
			// An unknown class name still counts as success, so the result is whatever FindClass
			// returns for it, and no error comes from here.
			result = PClass::FindClass(UnicodeToString(val));
			return true;
		},
		"string type expected for '%s'\n");
}

//===========================================================================
// Object references
//===========================================================================

namespace
{

// The weapon class's descriptor, or null before the class system has it.
PClass *WeaponClass()
{
	const ClassReg *weapon = FoundationImports.ActorFlag.Weapon;
	return weapon != nullptr ? weapon->RegClass : nullptr;
}

} // namespace

bool IsWeaponChangeMarker(const void *ptr)
{
	// The null test keeps a null pointer from matching while WeaponClass() itself is still null.
	return ptr != nullptr && ptr == WeaponClass();
}

FSerializer &SerializeObjectRef(FSerializer &arc, const char *key, DObject *&value, const PClass *type, bool *retcode)
{
	if (retcode != nullptr)
		*retcode = true;

	// The pending weapon "no change" is the weapon class's descriptor, no
	// object of the table.
	PClass *weapon = WeaponClass();
	// The cast exists only so the marker fits a DObject pointer slot and can be compared. It must
	// never be used as an object.
	DObject *nochange = reinterpret_cast<DObject *>(weapon);

	if (arc.isWriting())
	{
		// -1 cannot clash with a table index, since indices come from Push and start at 0.
		if (value != nullptr && value == nochange)
		{
			arc.WriteKey(key);
			arc.WriteState->Int(-1);
		}
		else if (value == nullptr || (value->ObjFlags & (ObjDestroyed | ObjTransient)))
		{
			// Destroyed and transient objects are written like null, and are omitted entirely when
			// the archive may skip.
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
			// Each object gets one index for the whole archive. The first object referenced is
			// pushed as 0 and the next new one as 1. Any later reference to the first writes 0
			// again, found through ObjectMap.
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
	// Indices are resolved through ReadState->ObjectList, so the object table has to be read
	// before any reference.
	if (!reader->ObjectsRead)
		I_FatalError("Attempt to read object reference without calling ReadObjects first");

	rapidjson::Value *val = reader->FindKey(key);
	if (val != nullptr)
		ObserveReference(arc, val);
	// A missing key or a non-number reports no error. With retcode, the caller's value is kept and
	// retcode becomes false; without retcode, the value becomes null.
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

	// A 64-bit number outside the int range passes the check above but fails here, and ends at the
	// error below.
	if (val->IsInt())
	{
		int index = val->GetInt();
		// A typed reference takes only its own class and subclasses: file
		// data must never put an object of another layout behind it. The
		// marker is a class descriptor, so only a reference typed as the
		// weapon itself (whose holders test for the marker) or an untyped
		// one may take it; a thinker or actor reference would use it as one.
		if (index == -1 && nochange != nullptr && (type == nullptr || type == weapon))
		{
			value = nochange;
			return arc;
		}
		// An index past the table, or one below -1, reaches the error. A null entry inside the
		// table is accepted for any type.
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
	// This is reached for an out-of-range index, a misplaced -1, or an object whose class does not
	// derive from type.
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
		// There is no default, so the number is always written. Negative numbers are written as a
		// name's text when one exists. For example, -5 is written as the text of name 5, while
		// -999999 with no such name stays an integer.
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
		// Both forms are accepted whatever was written. A string becomes minus its name's index.
		if (val->IsInt())
			num = val->GetInt();
		else if (val->IsString())
			num = ScriptNameNumber(*val);
		else
			ReportError("Integer expected for '%s'\n", KeyText(key));
	}
	return *this;
}

FSerializer &FSerializer::Args(const char *key, int *args, int *defargs, int special)
{
	if (isWriting())
	{
		// Exactly five ints are compared and written, so args and defargs must each hold at least
		// five. The key is skipped only when all five match and the archive may skip.
		if (defargs != nullptr && canSkip() && memcmp(args, defargs, 5 * sizeof(int)) == 0)
			return *this;
		WriteKey(key);
		WriteState->Emit([](auto &w) { w.StartArray(); });
		// The script specials name their script by a name when the number
		// is negative.
		bool scriptspecial = (special >= 80 && special <= 85) || special == 226;
		for (int i = 0; i < 5; i++)
		{
			// Only the first argument can become a name, and only for those specials when it is
			// negative.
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
		// A shorter array fills only its own elements and leaves the rest untouched. Elements past
		// the fifth are ignored.
		unsigned count = val->Size() < 5 ? val->Size() : 5;
		for (unsigned i = 0; i < count; i++)
		{
			// A string is accepted in element 0 whatever the special is. A bad element is reported
			// and the loop goes on with the next one.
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
	// For N == 2 the third slots stay null. The loops stop at N, so they are never dereferenced.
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
		// The vector is omitted only when every component equals its default. A NaN component
		// never does, so it forces a write.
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
		// An archive that neither writes nor reads returns here, before touching any array.
		return arc;
	}
	if (arc.BeginArray(key))
	{
		int count = N;
		// A shorter array sets only its leading components. [1.5] for a 3-vector sets X alone, and
		// extra elements are left unread.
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
	// An angle is stored as its bare degree number, with the double rules for writing and reading.
	return Serialize(arc, key, value.Degrees, defval != nullptr ? &defval->Degrees : nullptr);
}

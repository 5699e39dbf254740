#pragma once
// The JSON serializer of savegames and level snapshots. One object does both
// directions: the code that saves a structure and the code that restores it
// is the same sequence of Serialize calls, and each call writes or reads by
// the mode the serializer was opened in.
//
// Pointers between collected objects are saved as indices into the
// "objects" table, the last member of the top-level object; loading creates
// every object of the table before it fills any, so that references in both
// directions resolve.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"
#include "core/vectors.h"
#include "objects/dobject.h"
#include "objects/dobjtype.h"
#include "resourcefiles/resourcefile.h"

struct JsonWriterState;
struct FReader;
struct FSavedReferenceCheck;

class FSoundID;
class FFont;
class PClassActor;
struct FState;
class FTextureID;
struct FDynamicColormap;
struct FCalvurDialogueNode;
struct vertex_t;
struct line_t;
struct side_t;
struct sector_t;
struct FPolyObj;
struct player_t;

// When set, savegames hold every value, even those equal to their defaults.
extern bool save_full;

class FSerializer
{
public:
	FSerializer() = default;
	FSerializer(const FSerializer &) = delete;
	FSerializer &operator=(const FSerializer &) = delete;
	// Never raises the error count: a caller that wants the check closes
	// the serializer itself first.
	~FSerializer();

	bool OpenWriter(bool pretty = true);
	// The text need not end with a zero byte. False when the serializer is
	// open, or the text does not parse into a JSON object.
	bool OpenReader(const char *buffer, size_t length);
	bool OpenReader(FCompressedBuffer *input);
	// Reading: destroys the restored thinkers that no list claimed, then
	// raises "%d errors parsing JSON" when reading found errors.
	void Close();

	bool isReading() const { return ReadState != nullptr; }
	bool isWriting() const { return WriteState != nullptr; }
	// Writing inside an object, where a value equal to its default may be
	// left out.
	bool canSkip() const;

	bool BeginObject(const char *name);
	void EndObject();
	bool BeginArray(const char *name);
	void EndArray();
	// The elements of the array being read.
	unsigned ArraySize();
	// The elements of the array under that key of the top-level object; -1
	// while writing or when there is no such array.
	int GetSize(const char *group);
	// The next member name of the object being read, or null at its end. A
	// read with a null key then takes that member's value.
	const char *GetKey();

	void WriteKey(const char *key);
	FSerializer &AddString(const char *key, const char *charptr);
	// Reading points into a buffer shared by all text conversions, valid
	// until the next one.
	FSerializer &StringPtr(const char *key, const char *&charptr);

	// Creates and fills every object of the table; call once, before any
	// object reference is read.
	void ReadObjects(bool hubtravel);
	// Reading, once everything that refers to the objects is read too:
	// destroys, with a message, each object of the table that a check of
	// its class finds naming an invalid saved key.
	void DestroyInvalidObjects(const FSavedReferenceCheck *checks, size_t count);
	// Writes the object table, closes the document and hands back its text,
	// raw-deflated when that makes it smaller.
	FCompressedBuffer GetCompressedOutput();

	// Script numbers: negative ones are names.
	FSerializer &ScriptNum(const char *key, int &num);
	FSerializer &Terrain(const char *key, int &terrain, int *def = nullptr);
	FSerializer &Sprite(const char *key, int &spritenum, int *def);
	// The five arguments of a line or thing special.
	FSerializer &Args(const char *key, int *args, int *defargs, int special);

	// Counts a reading problem after printing its message in red.
	void ReportError(const char *format, ...) __attribute__((format(printf, 2, 3)));

	JsonWriterState *WriteState = nullptr;
	FReader *ReadState = nullptr;
	int ErrorCount = 0;
	int ObjectErrorCount = 0;

private:
	void WriteObjects();
	bool OpenReaderText(const char *buffer, size_t length);
};

// A script number whose kind is known only when it is read.
struct NumericValue
{
	enum EKind
	{
		NM_invalid = 0,
		NM_signed = 1,
		NM_unsigned = 2,
		NM_float = 3,
	};

	int type = NM_invalid;
	union
	{
		int64_t signedval;
		uint64_t unsignedval;
		double floatval;
	};

	NumericValue() : signedval(0) {}

	// Kind and all 64 bits.
	bool operator==(const NumericValue &other) const
	{
		return type == other.type && signedval == other.signedval;
	}
};

//===========================================================================
// Value serializers. Inside an object a value equal to its default writes
// nothing, not even the key; inside an array every value is written so that
// positions stay. An absent key leaves the value as it was.
//===========================================================================

FSerializer &Serialize(FSerializer &arc, const char *key, bool &value, bool *defval);
FSerializer &Serialize(FSerializer &arc, const char *key, int8_t &value, int8_t *defval);
FSerializer &Serialize(FSerializer &arc, const char *key, uint8_t &value, uint8_t *defval);
FSerializer &Serialize(FSerializer &arc, const char *key, int16_t &value, int16_t *defval);
FSerializer &Serialize(FSerializer &arc, const char *key, uint16_t &value, uint16_t *defval);
FSerializer &Serialize(FSerializer &arc, const char *key, int32_t &value, int32_t *defval);
FSerializer &Serialize(FSerializer &arc, const char *key, uint32_t &value, uint32_t *defval);
FSerializer &Serialize(FSerializer &arc, const char *key, int64_t &value, int64_t *defval);
FSerializer &Serialize(FSerializer &arc, const char *key, uint64_t &value, uint64_t *defval);
FSerializer &Serialize(FSerializer &arc, const char *key, double &value, double *defval);
FSerializer &Serialize(FSerializer &arc, const char *key, float &value, float *defval);
FSerializer &Serialize(FSerializer &arc, const char *key, FName &value, FName *defval);
FSerializer &Serialize(FSerializer &arc, const char *key, FString &value, FString *defval);
// An owned text: reading allocates it with copystring.
FSerializer &Serialize(FSerializer &arc, const char *key, char *&value, char **defval);
// A text shared through the string arena of the actors.
FSerializer &Serialize(FSerializer &arc, const char *key, FString *&value, FString **defval);
FSerializer &Serialize(FSerializer &arc, const char *key, FSoundID &value, FSoundID *defval);
FSerializer &Serialize(FSerializer &arc, const char *key, FFont *&value, FFont **defval);
FSerializer &Serialize(FSerializer &arc, const char *key, PClassActor *&value, PClassActor **defval);
FSerializer &Serialize(FSerializer &arc, const char *key, PClass *&value, PClass **defval);
FSerializer &Serialize(FSerializer &arc, const char *key, FCalvurDialogueNode *&value, FCalvurDialogueNode **defval);
// The success flag, when given, tells whether the value was a state form.
FSerializer &Serialize(FSerializer &arc, const char *key, FState *&value, FState **defval, bool *retcode = nullptr);
FSerializer &Serialize(FSerializer &arc, const char *key, FTextureID &value, FTextureID *defval);
FSerializer &Serialize(FSerializer &arc, const char *key, FDynamicColormap *&value, FDynamicColormap **defval);
// Reset to no kind before the lookup, so an absent key reads as none.
FSerializer &Serialize(FSerializer &arc, const char *key, NumericValue &value, NumericValue *defval);

// Level elements, saved as their index in the current level's arrays.
FSerializer &Serialize(FSerializer &arc, const char *key, vertex_t *&value, vertex_t **defval);
FSerializer &Serialize(FSerializer &arc, const char *key, line_t *&value, line_t **defval);
FSerializer &Serialize(FSerializer &arc, const char *key, side_t *&value, side_t **defval);
FSerializer &Serialize(FSerializer &arc, const char *key, sector_t *&value, sector_t **defval);
FSerializer &Serialize(FSerializer &arc, const char *key, const sector_t *&value, const sector_t **defval);
FSerializer &Serialize(FSerializer &arc, const char *key, FPolyObj *&value, FPolyObj **defval);
FSerializer &Serialize(FSerializer &arc, const char *key, const FPolyObj *&value, const FPolyObj **defval);
FSerializer &Serialize(FSerializer &arc, const char *key, player_t *&value, player_t **defval);

// Vectors: an array of the components. Reading takes as many components as
// the array has, the rest keep their values.
FSerializer &Serialize(FSerializer &arc, const char *key, TVector2<double> &value, TVector2<double> *defval);
FSerializer &Serialize(FSerializer &arc, const char *key, TVector3<double> &value, TVector3<double> *defval);
// Angles: the degrees, as a double.
FSerializer &Serialize(FSerializer &arc, const char *key, TAngle<double> &value, TAngle<double> *defval);

// Object references. The default is not used. The success flag, when given,
// is false after a read that found no reference, and the pointer is then
// left alone; without the flag the pointer becomes null. A typed reference
// takes only an object of its class or a subclass (type is null for any).
FSerializer &SerializeObjectRef(FSerializer &arc, const char *key, DObject *&value, const PClass *type, bool *retcode);

inline FSerializer &Serialize(FSerializer &arc, const char *key, DObject *&value, DObject ** /*defval*/,
    bool *retcode = nullptr)
{
	return SerializeObjectRef(arc, key, value, nullptr, retcode);
}

// Whether the pointer is the weapons' "no weapon change" marker, which is a
// class descriptor and no object of the pointer's class: it is converted
// by address, never as an object.
bool IsWeaponChangeMarker(const void *ptr);

template<class T>
DObject *ObjectRefToBase(T *ptr)
{
	return IsWeaponChangeMarker(ptr) ? reinterpret_cast<DObject *>(ptr) : static_cast<DObject *>(ptr);
}

template<class T>
T *ObjectRefFromBase(DObject *obj)
{
	return IsWeaponChangeMarker(obj) ? reinterpret_cast<T *>(obj) : static_cast<T *>(obj);
}

template<class T>
    requires(std::is_base_of_v<DObject, T> && !std::is_same_v<T, DObject> && !std::is_base_of_v<PClass, T>)
FSerializer &Serialize(FSerializer &arc, const char *key, T *&value, T ** /*defval*/, bool *retcode = nullptr)
{
	DObject *obj = ObjectRefToBase(value);
	SerializeObjectRef(arc, key, obj, RUNTIME_CLASS(T), retcode);
	value = ObjectRefFromBase<T>(obj);
	return arc;
}

template<class T>
FSerializer &Serialize(FSerializer &arc, const char *key, TGCPtr<T> &value, TGCPtr<T> * /*defval*/,
    bool *retcode = nullptr)
{
	DObject *obj = ObjectRefToBase(value.ForceGet());
	SerializeObjectRef(arc, key, obj, std::is_same_v<T, DObject> ? nullptr : RUNTIME_CLASS(T), retcode);
	if (arc.isReading())
		value = ObjectRefFromBase<T>(obj);
	return arc;
}

// Fixed arrays: left out when equal to the default byte for byte; reading
// takes as many elements as both sides have, the rest keep their values.
template<class T, size_t N>
FSerializer &Serialize(FSerializer &arc, const char *key, T (&values)[N], T (*defval)[N])
{
	if (arc.isWriting())
	{
		if (defval != nullptr && arc.canSkip() && memcmp(values, *defval, sizeof(values)) == 0)
			return arc;
	}
	else if (!arc.isReading())
	{
		return arc;
	}
	if (arc.BeginArray(key))
	{
		size_t count = N;
		if (arc.isReading() && arc.ArraySize() < count)
			count = arc.ArraySize();
		for (size_t i = 0; i < count; i++)
			Serialize(arc, nullptr, values[i], static_cast<T *>(nullptr));
		arc.EndArray();
	}
	return arc;
}

// Growable arrays: an empty one writes no key inside an object; reading an
// absent key empties the array.
template<class T>
FSerializer &Serialize(FSerializer &arc, const char *key, TArray<T> &values, TArray<T> * /*defval*/)
{
	if (arc.isWriting())
	{
		if (values.Size() == 0 && arc.canSkip())
			return arc;
		if (arc.BeginArray(key))
		{
			for (T &value : values)
				Serialize(arc, nullptr, value, static_cast<T *>(nullptr));
			arc.EndArray();
		}
	}
	else if (arc.isReading())
	{
		if (!arc.BeginArray(key))
		{
			values.Clear();
			return arc;
		}
		values.Resize(arc.ArraySize());
		for (T &value : values)
			Serialize(arc, nullptr, value, static_cast<T *>(nullptr));
		arc.EndArray();
	}
	return arc;
}


#ifdef THYRREL_TEST_HOOKS
// Test builds only. The observer sees the saved value of every object
// reference and level element index a reader takes, and changes nothing.
struct FSerializerTestHooks
{
	void (*ReferenceObserver)(FSerializer &arc, const void *jsonValue) = nullptr;
};
extern FSerializerTestHooks SerializerTestHooks;
#endif

// The check of one saved class and its subclasses, run once a load has
// read every object: the saved key of a reference or index that an object
// of the class would dereference unchecked (null, absent or outside its
// range), or null when the object is whole.
struct FSavedReferenceCheck
{
	const PClass *Type;
	const char *(*InvalidSavedKey)(const DObject *obj);
};

// A keyed value with no default: inside an object always written, and left
// as it was when reading finds no key.
template<class T>
FSerializer &SerializeField(FSerializer &arc, const char *key, T &value)
{
	return Serialize(arc, key, value, static_cast<T *>(nullptr));
}

// Reading: removes the entries of a saved list that did not resolve or
// cannot be used, with a message naming the key; the users of these lists
// walk them unchecked.
void ReportDroppedEntries(const char *key, unsigned count);

template<class T, class Unresolved>
void DropUnresolvedEntries(TArray<T> &items, const char *key, Unresolved unresolved)
{
	unsigned kept = 0;
	for (unsigned i = 0; i < items.Size(); i++)
	{
		if (unresolved(items[i]))
			continue;
		if (kept != i)
			items[kept] = items[i];
		kept++;
	}
	if (kept == items.Size())
		return;
	ReportDroppedEntries(key, items.Size() - kept);
	items.Resize(kept);
}

template<class T>
void DropUnresolvedEntries(TArray<T *> &items, const char *key)
{
	DropUnresolvedEntries(items, key, [](const T *item) { return item == nullptr; });
}

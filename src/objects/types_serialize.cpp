// Saving and reading script-declared values by their type descriptors.
// Nothing here writes a type tag: the reader interprets the JSON through the
// same descriptors that wrote it, so a value read into a type of another
// kind or size is converted where that is sensible and refused otherwise.

#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "console/c_console.h"
#include "core/m_alloc.h"
#include "objects/dobjtype.h"
#include "objects/serializer.h"
#include "objects/types.h"
#include "objects/types_internal.h"
#include "objects/varflags.h"
#include "platform/i_system.h"

namespace
{

// The conversion the processor's truncating instruction makes: toward zero,
// with NaN and values outside the 64-bit range giving the most negative
// value. A savegame is outside data, so a plain cast (undefined for those)
// is not safe here.
int64_t TruncateToInt64(double val)
{
	// val must lie strictly between -2^63 - 1 and 2^63, and NaN fails both comparisons. Examples:
	// -3.7 gives -3, while 1e19 and NaN give INT64_MIN.
	constexpr double limit = 9223372036854775808.0; // 2^63
	if (!(val > -limit - 1.0 && val < limit))
		return INT64_MIN;
	return int64_t(val);
}

// A narrow integer as the signed 64-bit number the file holds: zero-extended
// when unsigned, sign-extended when signed.
template<class Signed>
int64_t Widen(const void *addr, bool isunsigned)
{
	using Unsigned = std::make_unsigned_t<Signed>;
	// For a one-byte value 0xFF, this gives 255 when unsigned and -1 when signed.
	if (isunsigned)
		return int64_t(*static_cast<const Unsigned *>(addr));
	return int64_t(*static_cast<const Signed *>(addr));
}

// The text under the key, or null when there is none.
const char *ReadText(FSerializer &ar, const char *key)
{
	const char *text = nullptr;
	ar.StringPtr(key, text);
	return text;
}

bool IsSavable(const PField *field)
{
	// Transient fields and meta fields are never written and never read back.
	return (field->FieldFlags & (VFLAG_Transient | VFLAG_Meta)) == 0;
}

} // namespace

//===========================================================================
// Integers and the integer-coded values
//===========================================================================

void PInt::WriteValue(FSerializer &ar, const char *key, const void *addr) const
{
	NumericValue value;
	// Every width up to four bytes fits in a signed 64-bit number, so only the eight-byte unsigned
	// case needs a tag of its own.
	value.type = NumericValue::NM_signed;
	switch (Size)
	{
	case 1: value.signedval = Widen<int8_t>(addr, IsUnsigned); break;
	case 2: value.signedval = Widen<int16_t>(addr, IsUnsigned); break;
	case 4: value.signedval = Widen<int32_t>(addr, IsUnsigned); break;
	case 8:
		memcpy(&value.signedval, addr, 8);
		// The eight bytes are copied whole; the unsigned tag keeps values from 2^63 up from being
		// written as negative numbers.
		if (IsUnsigned)
			value.type = NumericValue::NM_unsigned;
		break;
	// Any other width writes nothing, not even the key.
	default: return;
	}
	::Serialize(ar, key, value, static_cast<NumericValue *>(nullptr));
}

bool PInt::ReadValue(FSerializer &ar, const char *key, void *addr) const
{
	NumericValue value;
	::Serialize(ar, key, value, static_cast<NumericValue *>(nullptr));
	int64_t bits;
	switch (value.type)
	{
	case NumericValue::NM_signed: bits = value.signedval; break;
	case NumericValue::NM_unsigned: bits = int64_t(value.unsignedval); break;
	// A float in the file is truncated toward zero, so 3.9 reads as 3 and -3.9 reads as -3.
	case NumericValue::NM_float: bits = TruncateToInt64(value.floatval); break;
	// A value of any other kind is refused, and addr is left unchanged.
	default: return false;
	}
	// Odd widths are refused before anything is stored. Example: 300 read into a one-byte type
	// keeps 44, and 2^64-1 from an unsigned entry sets every byte to 0xFF.
	if (Size != 1 && Size != 2 && Size != 4 && Size != 8)
		return false;
	// The low bytes of the number, as a narrowing store keeps them.
	memcpy(addr, &bits, Size);
	return true;
}

void PName::WriteValue(FSerializer &ar, const char *key, const void *addr) const
{
	// A name is written as its text rather than its index; ReadValue turns the text back into an
	// index through FName.
	const char *text = FName(*static_cast<const int *>(addr)).GetChars();
	ar.StringPtr(key, text);
}

bool PName::ReadValue(FSerializer &ar, const char *key, void *addr) const
{
	const char *text = ReadText(ar, key);
	// A missing key returns false and leaves the stored index unchanged.
	if (text == nullptr)
		return false;
	*static_cast<int *>(addr) = FName(text).GetIndex();
	return true;
}

void PTextureID::WriteValue(FSerializer &ar, const char *key, const void *addr) const
{
	::Serialize(ar, key, *static_cast<FTextureID *>(const_cast<void *>(addr)), static_cast<FTextureID *>(nullptr));
}

bool PTextureID::ReadValue(FSerializer &ar, const char *key, void *addr) const
{
	::Serialize(ar, key, *static_cast<FTextureID *>(addr), static_cast<FTextureID *>(nullptr));
	// Success is reported whatever the file held; the FTextureID overload does all the reading.
	return true;
}

void PSpriteID::WriteValue(FSerializer &ar, const char *key, const void *addr) const
{
	ar.Sprite(key, *static_cast<int *>(const_cast<void *>(addr)), nullptr);
}

bool PSpriteID::ReadValue(FSerializer &ar, const char *key, void *addr) const
{
	// Like the texture ID, a sprite always reports success.
	ar.Sprite(key, *static_cast<int *>(addr), nullptr);
	return true;
}

//===========================================================================
// Floating-point numbers and strings
//===========================================================================

void PFloat::WriteValue(FSerializer &ar, const char *key, const void *addr) const
{
	// Each width is written in its own precision, so a four-byte float is written as a float.
	if (Size == 8)
		::Serialize(ar, key, *static_cast<double *>(const_cast<void *>(addr)), static_cast<double *>(nullptr));
	else
		::Serialize(ar, key, *static_cast<float *>(const_cast<void *>(addr)), static_cast<float *>(nullptr));
}

bool PFloat::ReadValue(FSerializer &ar, const char *key, void *addr) const
{
	NumericValue value;
	::Serialize(ar, key, value, static_cast<NumericValue *>(nullptr));
	double val;
	switch (value.type)
	{
	// Integer entries are accepted and converted, so an integer in the file can be read into a
	// float type; 64-bit values beyond 2^53 may lose low digits.
	case NumericValue::NM_signed: val = double(value.signedval); break;
	case NumericValue::NM_unsigned: val = double(value.unsignedval); break;
	case NumericValue::NM_float: val = value.floatval; break;
	default: return false;
	}
	// A four-byte target rounds the value to float.
	if (Size == 8)
		*static_cast<double *>(addr) = val;
	else
		*static_cast<float *>(addr) = float(val);
	return true;
}

void PString::WriteValue(FSerializer &ar, const char *key, const void *addr) const
{
	::Serialize(ar, key, *static_cast<FString *>(const_cast<void *>(addr)), static_cast<FString *>(nullptr));
}

bool PString::ReadValue(FSerializer &ar, const char *key, void *addr) const
{
	// A missing key returns false and leaves the FString unchanged; otherwise the text is copied
	// in.
	const char *text = ReadText(ar, key);
	if (text == nullptr)
		return false;
	*static_cast<FString *>(addr) = text;
	return true;
}

//===========================================================================
// Pointers
//===========================================================================

void PPointer::WriteValue(FSerializer &ar, const char *key, const void *addr) const
{
	// Only class targets are handled here; pointers to any other type need a SaveHook.
	if (TargetType != nullptr && TargetType->IsKindOf(RUNTIME_CLASS(PClass)))
	{
		// A pointer to a class descriptor holds a class; any other class
		// target holds an object.
		if (static_cast<PClass *>(TargetType)->InheritsFrom(RUNTIME_CLASS(PClass)))
			::Serialize(ar, key, *static_cast<PClass **>(const_cast<void *>(addr)), static_cast<PClass **>(nullptr));
		else
			::Serialize(ar, key, *static_cast<DObject **>(const_cast<void *>(addr)), static_cast<DObject **>(nullptr));
		return;
	}
	if (SaveHook != nullptr)
	{
		// The hook is consulted only after the class case, so a class target never uses it.
		SaveHook(ar, key, addr);
		return;
	}
	// When neither case applies, saving stops with an error that names the target type, or the
	// pointer type when there is no target.
	I_Error("Attempt to save pointer to unhandled type %s",
	    TargetType != nullptr ? TargetType->DescriptiveName() : DescriptiveName());
}

bool PPointer::ReadValue(FSerializer &ar, const char *key, void *addr) const
{
	if (TargetType != nullptr && TargetType->IsKindOf(RUNTIME_CLASS(PClass)))
	{
		// A pointer to a class descriptor reports success whether or not the key was found.
		if (static_cast<PClass *>(TargetType)->InheritsFrom(RUNTIME_CLASS(PClass)))
		{
			::Serialize(ar, key, *static_cast<PClass **>(addr), static_cast<PClass **>(nullptr));
			return true;
		}
		// Typed by the pointer's class: a damaged file must not put an
		// object of another layout behind a script's typed field.
		bool found = true;
		// found starts as true; the call is given the pointer's class and may change found, and
		// whatever found holds afterwards is returned.
		SerializeObjectRef(ar, key, *static_cast<DObject **>(addr), static_cast<PClass *>(TargetType), &found);
		return found;
	}
	if (LoadHook != nullptr)
		return LoadHook(ar, key, addr);
	// Without a hook, a pointer to a non-class type cannot be read, and false is returned.
	return false;
}

void PStatePointer::WriteValue(FSerializer &ar, const char *key, const void *addr) const
{
	::Serialize(ar, key, *static_cast<FState **>(const_cast<void *>(addr)), static_cast<FState **>(nullptr));
}

bool PStatePointer::ReadValue(FSerializer &ar, const char *key, void *addr) const
{
	// found starts as false here, so a state pointer succeeds only if the call sets it.
	bool found = false;
	::Serialize(ar, key, *static_cast<FState **>(addr), static_cast<FState **>(nullptr), &found);
	return found;
}

//===========================================================================
// Arrays
//===========================================================================

void PArray::WriteValue(FSerializer &ar, const char *key, const void *addr) const
{
	// Nothing is written when the array cannot be opened.
	if (!ar.BeginArray(key))
		return;
	const auto *elements = static_cast<const uint8_t *>(addr);
	// The elements are written without keys, one per slot, ItemStride bytes apart.
	for (unsigned i = 0; i < ItemCount; i++)
		ItemType->WriteValue(ar, nullptr, elements + size_t(i) * ItemStride);
	ar.EndArray();
}

bool PArray::ReadValue(FSerializer &ar, const char *key, void *addr) const
{
	if (!ar.BeginArray(key))
		return false;
	const unsigned ondisk = ar.ArraySize();
	// Only as many elements as both sides hold are read: 3 on disk into 5 slots fills slots 0 to 2
	// and leaves 3 and 4 unchanged, while 7 on disk into 5 slots reads 5 and logs the mismatch.
	const unsigned count = ondisk < ItemCount ? ondisk : ItemCount;
	auto *elements = static_cast<uint8_t *>(addr);
	bool readsome = false;
	for (unsigned i = 0; i < count; i++)
		readsome |= ItemType->ReadValue(ar, nullptr, elements + size_t(i) * ItemStride);
	if (ondisk > ItemCount)
		DPrintf(2, "Array on disk (%u) is bigger than in memory (%u)\n", ondisk, ItemCount);
	ar.EndArray();
	// The result is true if any element was read; an empty array on disk gives false.
	return readsome;
}

void PDynArray::WriteValue(FSerializer &ar, const char *key, const void *addr) const
{
	const auto *header = static_cast<const FArrayHeader *>(addr);
	// An empty array writes no key at all, and ReadValue turns a missing key back into an empty
	// array.
	if (header->Count == 0)
		return;
	if (!ar.BeginArray(key))
		return;
	const auto *elements = static_cast<const uint8_t *>(header->Array);
	for (unsigned i = 0; i < header->Count; i++)
		ItemType->WriteValue(ar, nullptr, elements + size_t(i) * ItemType->Size);
	ar.EndArray();
}

bool PDynArray::ReadValue(FSerializer &ar, const char *key, void *addr) const
{
	// An absent key leaves the array empty, as an empty one writes none.
	DestroyValue(addr);
	// The old contents are already destroyed at this point, so any failure below leaves an empty
	// array, not the previous contents.
	if (!ar.BeginArray(key))
		return false;
	const unsigned count = ar.ArraySize();
	auto *header = static_cast<FArrayHeader *>(addr);
	bool readsome = false;
	if (count > 0)
	{
		// The new block is zeroed, and the header takes it, with count elements, before any
		// element is read.
		const size_t bytes = size_t(count) * ItemType->Size;
		auto *elements = static_cast<uint8_t *>(M_Malloc(bytes));
		memset(elements, 0, bytes);
		*header = {elements, count, count};
		// String slots need an FString built in place before ReadValue assigns into them; other
		// types are read straight into the zeroed bytes.
		const bool strings = ItemType->IsKindOf(RUNTIME_CLASS(PString));
		for (unsigned i = 0; i < count; i++)
		{
			uint8_t *element = elements + size_t(i) * ItemType->Size;
			if (strings)
				::new (element) FString;
			readsome |= ItemType->ReadValue(ar, nullptr, element);
		}
	}
	ar.EndArray();
	// As with fixed arrays, true means at least one element was read; an empty array on disk gives
	// false.
	return readsome;
}

//===========================================================================
// Structs
//===========================================================================

void PStruct::WriteFields(FSerializer &ar, const void *addr, const TArray<PField *> &fields)
{
	const auto *base = static_cast<const uint8_t *>(addr);
	for (const PField *field : fields)
	{
		// Fields are written under their names in FieldList order; ReadFields matches them by
		// name, so their order does not matter when reading.
		if (IsSavable(field))
			field->FieldType->WriteValue(ar, field->Ident.GetChars(), base + field->FieldOffset);
	}
}

bool PStruct::ReadFields(FSerializer &ar, void *addr) const
{
	auto *base = static_cast<uint8_t *>(addr);
	bool anykey = false;
	bool readsome = false;
	// Keys are taken in file order, and each is looked up among this struct's own symbols.
	while (const char *key = ar.GetKey())
	{
		anykey = true;
		// The key names an existing field or nothing: a savegame must not
		// fill the name table.
		PSymbol *symbol = TypeSymbols.FindSymbol(FName(key, true), true);
		// Unknown keys, symbols that are not fields, and unsavable fields are logged and skipped;
		// none of them counts as a failure.
		if (symbol == nullptr)
		{
			DPrintf(1, "Cannot find field %s in %s\n", key, TypeIdent.GetChars());
			continue;
		}
		auto *field = dyn_cast<PField>(symbol);
		if (field == nullptr)
		{
			DPrintf(1, "Symbol %s in %s is not a field\n", key, TypeIdent.GetChars());
			continue;
		}
		if (!IsSavable(field))
		{
			DPrintf(1, "Symbol %s in %s is not a serializable field\n", key, TypeIdent.GetChars());
			continue;
		}
		readsome |= field->FieldType->ReadValue(ar, nullptr, base + field->FieldOffset);
	}
	// An object with no keys counts as read; otherwise the result is true only if some field was
	// read.
	return anykey ? readsome : true;
}

void PStruct::WriteValue(FSerializer &ar, const char *key, const void *addr) const
{
	// If the object cannot be opened, nothing is written.
	if (!ar.BeginObject(key))
		return;
	WriteFields(ar, addr, FieldList);
	ar.EndObject();
}

bool PStruct::ReadValue(FSerializer &ar, const char *key, void *addr) const
{
	if (!ar.BeginObject(key))
		return false;
	// EndObject closes the object whatever ReadFields returned.
	const bool result = ReadFields(ar, addr);
	ar.EndObject();
	return result;
}

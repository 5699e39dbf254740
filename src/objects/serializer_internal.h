#pragma once
// The states behind FSerializer, shared by the serializer and the value
// serializers of every layer; nothing but a value serializer includes this.

#include <cstdint>
#include <cstring>

#include "core/tarray.h"
#include "objects/rapidjson_config.h"
#include "objects/serializer.h"

// The object table's map hashes object addresses. Heap blocks are 16-byte
// aligned on this host, so the low four bits of every address are zero and
// would leave fifteen of every sixteen buckets unused; they are shifted out
// before the halves of the 64-bit address are folded together.
struct FObjectPointerHash
{
	static hash_t Hash(const DObject *key)
	{
		uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(key)) >> 4;
		return hash_t(address) ^ hash_t(address >> 32);
	}
	static bool Equal(const DObject *left, const DObject *right) { return left == right; }
};

struct JsonWriterState
{
	explicit JsonWriterState(bool pretty);
	~JsonWriterState();
	JsonWriterState(const JsonWriterState &) = delete;
	JsonWriterState &operator=(const JsonWriterState &) = delete;

	// Runs the call on whichever writer exists: the pretty writer hides the
	// compact writer's methods rather than overriding them.
	template<class Func>
	void Emit(Func func)
	{
		if (mWriter1 != nullptr)
			func(*mWriter1);
		else
			func(*mWriter2);
	}

	bool IsComplete() const { return mWriter1 != nullptr ? mWriter1->IsComplete() : mWriter2->IsComplete(); }

	void Null() { Emit([](auto &w) { w.Null(); }); }
	void Bool(bool value) { Emit([=](auto &w) { w.Bool(value); }); }
	void Int(int value) { Emit([=](auto &w) { w.Int(value); }); }
	void Uint(unsigned value) { Emit([=](auto &w) { w.Uint(value); }); }
	void Int64(int64_t value) { Emit([=](auto &w) { w.Int64(value); }); }
	void Uint64(uint64_t value) { Emit([=](auto &w) { w.Uint64(value); }); }
	void Double(double value) { Emit([=](auto &w) { WriteDouble(w, value); }); }
	// Engine text: converted from 8-bit to UTF-8; null for no text.
	void String(const char *text);
	// Already in the form the document keeps.
	void RawString(const char *text, size_t length)
	{
		Emit([=](auto &w) { w.String(text, rapidjson::SizeType(length)); });
	}

	FJsonCompactWriter *mWriter1 = nullptr;
	FJsonPrettyWriter *mWriter2 = nullptr;
	// One entry per open container: true for an object, false for an array.
	TArray<bool> InObject;
	rapidjson::StringBuffer mOutString;
	// The objects referenced so far, in the order of their indices.
	TArray<DObject *> ObjectList;
	TMap<DObject *, int, FObjectPointerHash> ObjectMap;
};

// A container being read: its value, and the position of the next member
// (objects, for GetKey) or element (arrays).
struct JsonCursor
{
	rapidjson::Value *mJsonValue;
	unsigned mIndex;
};

struct FReader
{
	// An open reader is known to the collector for as long as it lives.
	FReader();
	~FReader();
	FReader(const FReader &) = delete;
	FReader &operator=(const FReader &) = delete;

	// The value of key in the innermost container, or null. Inside an
	// array the key is ignored and the next element is handed out.
	rapidjson::Value *FindKey(const char *key);

	TArray<JsonCursor> Cursors;
	rapidjson::Document mDoc;
	TArray<DObject *> ObjectList;
	rapidjson::Value *PendingValue = nullptr;
	bool ObjectsRead = false;

	// Until the thinker lists are restored, the objects a reader made are
	// held by its object list alone: the open readers are a root.
	FReader *NextOpen = nullptr;
	static FReader *OpenReaders;
	static void MarkOpenReaders();
};

// 8-bit engine text to UTF-8: bytes 0x80 and up become two bytes. Returns the
// text itself when nothing needs converting, else the shared conversion
// buffer; length receives the result's length.
const char *StringToUnicode(const char *text, size_t &length);
// UTF-8 back to 8-bit: U+0080 to U+00FF become one byte, anything else that
// is not ASCII one '?'. The result is the shared conversion buffer.
const char *UnicodeToString(const char *text, size_t length);
// A JSON string value as engine text.
inline const char *UnicodeToString(const rapidjson::Value &value)
{
	return UnicodeToString(value.GetString(), value.GetStringLength());
}

// Keys in messages; a read inside an array has none.
inline const char *KeyText(const char *key)
{
	return key != nullptr ? key : "(null)";
}

// Writing: whether the value must be written. Inside an object a value equal
// to its default is left out, key and all.
template<class T>
bool MustWrite(FSerializer &arc, const T &value, const T *defval)
{
	return defval == nullptr || !arc.canSkip() || !(value == *defval);
}

// Texts compare by their characters; two null texts are equal, and null
// differs from any text.
inline bool SameText(const char *left, const char *right)
{
	if (left == nullptr || right == nullptr)
		return left == right;
	return strcmp(left, right) == 0;
}

inline rapidjson::Value *FindValue(FSerializer &arc, const char *key)
{
	return arc.ReadState->FindKey(key);
}

// Pointer values compare by address, texts by their characters.
template<class T>
bool SameValue(const T *left, const T *right)
{
	return left == right;
}
inline bool SameValue(const char *left, const char *right)
{
	return SameText(left, right);
}
inline bool SameValue(const FString *left, const FString *right)
{
	return SameText(left != nullptr ? left->GetChars() : nullptr, right != nullptr ? right->GetChars() : nullptr);
}

// A key whose value is either of one kind (a text, a class name, an index)
// or null for no value. write emits a value that is there; read takes a
// saved value into value and returns false where it is not of its kind:
// then anything but null is reported with expected (a format with one %s
// for the key) and reads as no value.
template<class T, class Write, class Read>
FSerializer &SerializeOrNull(FSerializer &arc, const char *key, T *&value, T **defval, Write write, Read read,
	const char *expected)
{
	if (arc.isWriting())
	{
		if (defval == nullptr || !arc.canSkip() || !SameValue(value, *defval))
		{
			arc.WriteKey(key);
			if (value != nullptr)
				write(value);
			else
				arc.WriteState->Null();
		}
	}
	else if (arc.isReading())
	{
		rapidjson::Value *val = FindValue(arc, key);
		if (val == nullptr || read(*val, value))
			return arc;
		if (!val->IsNull())
			arc.ReportError(expected, KeyText(key));
		value = nullptr;
	}
	return arc;
}

// Test builds let an observer see every saved reference a reader takes.
inline void ObserveReference([[maybe_unused]] FSerializer &arc, [[maybe_unused]] const rapidjson::Value *val)
{
#ifdef THYRREL_TEST_HOOKS
	if (SerializerTestHooks.ReferenceObserver != nullptr)
		SerializerTestHooks.ReferenceObserver(arc, val);
#endif
}

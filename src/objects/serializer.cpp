// The JSON serializer: opening and closing, containers and keys, the text
// conversion, the object table and the compressed output.

#include "objects/serializer.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include <zlib.h>

#include "console/c_console.h"
#include "objects/dthinker.h"
#include "objects/serializer_internal.h"
#include "platform/i_system.h"
#include "resourcefiles/w_zip.h"

bool save_full;

void RapidJsonAssertFailed(const char *condition, const char *file, int line)
{
	I_FatalError("JSON library misuse: %s (%s:%d)", condition, file, line);
	// Reached only when a second fatal error arrives while the exit
	// functions run; the library must not go on either way.
	abort();
}

//===========================================================================
// Text conversion
//===========================================================================

namespace
{

// The result of the latest conversion in either direction.
TArray<char> ConversionBuffer;

char *ConversionSpace(size_t length)
{
	ConversionBuffer.Resize(unsigned(length + 1));
	return ConversionBuffer.Data();
}

// The length of the UTF-8 sequence that starts with this byte, or 0 for a
// byte that starts none.
int SequenceLength(uint8_t lead)
{
	if (lead < 0x80)
		return 1;
	if (lead >= 0xC2 && lead <= 0xDF)
		return 2;
	if (lead >= 0xE0 && lead <= 0xEF)
		return 3;
	if (lead >= 0xF0 && lead <= 0xF4)
		return 4;
	return 0;
}

} // namespace

const char *StringToUnicode(const char *text, size_t &length)
{
	size_t source = strlen(text);
	size_t high = 0;
	for (size_t i = 0; i < source; i++)
	{
		if (uint8_t(text[i]) >= 0x80)
			high++;
	}
	length = source + high;
	if (high == 0)
		return text;

	char *out = ConversionSpace(length);
	for (size_t i = 0; i < source; i++)
	{
		auto c = uint8_t(text[i]);
		if (c >= 0x80)
		{
			*out++ = char(0xC0 + c / 64);
			*out++ = char(0x80 + c % 64);
		}
		else
		{
			*out++ = char(c);
		}
	}
	*out = 0;
	return ConversionBuffer.Data();
}

const char *UnicodeToString(const char *text, size_t length)
{
	char *out = ConversionSpace(length);
	auto in = reinterpret_cast<const uint8_t *>(text);
	size_t i = 0;
	while (i < length)
	{
		int seqlen = SequenceLength(in[i]);
		if (seqlen == 1)
		{
			*out++ = char(in[i++]);
			continue;
		}
		if (seqlen == 0)
		{
			*out++ = '?';
			i++;
			continue;
		}
		// A sequence runs over its continuation bytes; a shorter one ends at
		// the first byte that does not continue it.
		int taken = 1;
		while (taken < seqlen && i + taken < length && (in[i + taken] & 0xC0) == 0x80)
			taken++;
		if (seqlen == 2 && taken == 2 && in[i] <= 0xC3)
			*out++ = char(((in[i] & 0x1F) << 6) | (in[i + 1] & 0x3F));
		else
			*out++ = '?';
		i += taken;
	}
	*out = 0;
	return ConversionBuffer.Data();
}

//===========================================================================
// Writer and reader states
//===========================================================================

JsonWriterState::JsonWriterState(bool pretty)
{
	if (pretty)
		mWriter2 = new FJsonPrettyWriter(mOutString);
	else
		mWriter1 = new FJsonCompactWriter(mOutString);
}

JsonWriterState::~JsonWriterState()
{
	delete mWriter1;
	delete mWriter2;
}

void JsonWriterState::String(const char *text)
{
	if (text == nullptr)
	{
		Null();
		return;
	}
	size_t length;
	const char *converted = StringToUnicode(text, length);
	RawString(converted, length);
}

FReader *FReader::OpenReaders;

void GC::MarkOpenReaders()
{
	FReader::MarkOpenReaders();
}

FReader::FReader()
{
	NextOpen = OpenReaders;
	OpenReaders = this;
}

FReader::~FReader()
{
	for (FReader **link = &OpenReaders; *link != nullptr; link = &(*link)->NextOpen)
	{
		if (*link == this)
		{
			*link = NextOpen;
			break;
		}
	}
}

void FReader::MarkOpenReaders()
{
	// A destroyed object is nulled in the list, as any marked reference is,
	// so that the list never keeps a pointer the sweep frees.
	for (FReader *reader = OpenReaders; reader != nullptr; reader = reader->NextOpen)
	{
		for (DObject *&obj : reader->ObjectList)
			GC::Mark(&obj);
	}
}

rapidjson::Value *FReader::FindKey(const char *key)
{
	if (Cursors.Size() == 0)
		return nullptr;
	JsonCursor &cursor = Cursors.Last();
	rapidjson::Value *container = cursor.mJsonValue;
	if (container->IsObject())
	{
		if (key == nullptr)
		{
			rapidjson::Value *pending = PendingValue;
			PendingValue = nullptr;
			return pending;
		}
		auto member = container->FindMember(key);
		return member != container->MemberEnd() ? &member->value : nullptr;
	}
	if (container->IsArray() && cursor.mIndex < container->Size())
		return &(*container)[cursor.mIndex++];
	return nullptr;
}

//===========================================================================
// Opening and closing
//===========================================================================

FSerializer::~FSerializer()
{
	ErrorCount = 0;
	Close();
}

bool FSerializer::OpenWriter(bool pretty)
{
	if (WriteState != nullptr || ReadState != nullptr)
		return false;
	ErrorCount = 0;
	WriteState = new JsonWriterState(pretty);
	BeginObject(nullptr);
	return true;
}

bool FSerializer::OpenReaderText(const char *buffer, size_t length)
{
	if (length >= 3 && memcmp(buffer, "\xEF\xBB\xBF", 3) == 0)
	{
		buffer += 3;
		length -= 3;
	}
	auto *reader = new FReader;
	reader->mDoc.Parse<JSON_PARSE_FLAGS>(buffer, length);
	// A damaged save must fail its load, not read as an empty world.
	if (reader->mDoc.HasParseError() || !reader->mDoc.IsObject())
	{
		delete reader;
		return false;
	}
	reader->Cursors.Push(JsonCursor{&reader->mDoc, 0});
	ReadState = reader;
	return true;
}

bool FSerializer::OpenReader(const char *buffer, size_t length)
{
	if (WriteState != nullptr || ReadState != nullptr)
		return false;
	ErrorCount = 0;
	return OpenReaderText(buffer, length);
}

bool FSerializer::OpenReader(FCompressedBuffer *input)
{
	if (WriteState != nullptr || ReadState != nullptr)
		return false;
	if (input->UnpackedSize == 0 || input->Payload == nullptr)
		return false;
	ErrorCount = 0;
	// A stored member of a damaged zip may claim more text than its data
	// holds; only the bytes that are there are read.
	if (input->ZipMethod == METHOD_STORED)
		return OpenReaderText(input->Payload, std::min(input->UnpackedSize, input->PackedSize));

	// Deflate expands at most 1032 times (a 258-byte match in two bits), so
	// a size beyond that is a damaged header and not worth the buffer it
	// would claim, up to 4 GB from a few bytes.
	constexpr uint64_t MaxDeflateRatio = 1032;
	if (input->ZipMethod == METHOD_DEFLATE && input->UnpackedSize > uint64_t(input->PackedSize) * MaxDeflateRatio)
		return false;

	TArray<char> unpacked;
	unpacked.Resize(input->UnpackedSize);
	if (!input->Decompress(unpacked.Data()))
		return false;
	return OpenReaderText(unpacked.Data(), input->UnpackedSize);
}

void FSerializer::Close()
{
	if (WriteState != nullptr)
	{
		delete WriteState;
		WriteState = nullptr;
	}
	else if (ReadState != nullptr)
	{
		// Restored thinkers that no list claimed would live on unticked.
		for (DObject *obj : ReadState->ObjectList)
		{
			if (obj == nullptr || (obj->ObjFlags & ObjDestroyed))
				continue;
			if (auto *thinker = dyn_cast<DThinker>(obj))
			{
				if (thinker->NextInList == nullptr || thinker->PrevInList == nullptr)
					thinker->Destroy();
			}
		}
		delete ReadState;
		ReadState = nullptr;
	}
	else
	{
		return;
	}
	// A damaged value fails this load, not the program.
	if (ErrorCount > 0)
		I_Error("%d errors parsing JSON", ErrorCount);
}

void FSerializer::ReportError(const char *format, ...)
{
	FString message;
	va_list argptr;
	va_start(argptr, format);
	message.VFormat(format, argptr);
	va_end(argptr);
	Printf("\034G%s", message.GetChars());
	ErrorCount++;
}

//===========================================================================
// Containers and keys
//===========================================================================

bool FSerializer::canSkip() const
{
	return WriteState != nullptr && WriteState->InObject.Size() > 0 && WriteState->InObject.Last();
}

void FSerializer::WriteKey(const char *key)
{
	if (WriteState == nullptr)
		return;
	TArray<bool> &stack = WriteState->InObject;
	if (stack.Size() == 0)
	{
		// Only the document's own top-level object starts without a
		// container; once it is closed there is nowhere to put a value.
		if (WriteState->IsComplete())
			I_FatalError("missing element name");
		return;
	}
	if (!stack.Last())
		return;
	if (key == nullptr)
		I_FatalError("missing element name");
	WriteState->Emit([=](auto &w) { w.Key(key, rapidjson::SizeType(strlen(key))); });
}

bool FSerializer::BeginObject(const char *name)
{
	if (WriteState != nullptr)
	{
		WriteKey(name);
		WriteState->Emit([](auto &w) { w.StartObject(); });
		WriteState->InObject.Push(true);
		return true;
	}
	if (ReadState != nullptr)
	{
		rapidjson::Value *value = ReadState->FindKey(name);
		if (value == nullptr)
			return false;
		if (!value->IsObject())
		{
			ReportError("Object expected for '%s'\n", KeyText(name));
			return false;
		}
		ReadState->Cursors.Push(JsonCursor{value, 0});
		return true;
	}
	return false;
}

void FSerializer::EndObject()
{
	if (WriteState != nullptr)
	{
		TArray<bool> &stack = WriteState->InObject;
		if (stack.Size() == 0 || !stack.Last())
			I_FatalError("EndObject call not inside an object");
		WriteState->Emit([](auto &w) { w.EndObject(); });
		stack.Pop();
	}
	else if (ReadState != nullptr)
	{
		ReadState->Cursors.Pop();
	}
}

bool FSerializer::BeginArray(const char *name)
{
	if (WriteState != nullptr)
	{
		WriteKey(name);
		WriteState->Emit([](auto &w) { w.StartArray(); });
		WriteState->InObject.Push(false);
		return true;
	}
	if (ReadState != nullptr)
	{
		rapidjson::Value *value = ReadState->FindKey(name);
		if (value == nullptr)
			return false;
		if (!value->IsArray())
		{
			ReportError("Array expected for '%s'\n", KeyText(name));
			return false;
		}
		ReadState->Cursors.Push(JsonCursor{value, 0});
		return true;
	}
	return false;
}

void FSerializer::EndArray()
{
	if (WriteState != nullptr)
	{
		TArray<bool> &stack = WriteState->InObject;
		if (stack.Size() == 0 || stack.Last())
			I_FatalError("EndArray call not inside an array");
		WriteState->Emit([](auto &w) { w.EndArray(); });
		stack.Pop();
	}
	else if (ReadState != nullptr)
	{
		ReadState->Cursors.Pop();
	}
}

unsigned FSerializer::ArraySize()
{
	if (ReadState == nullptr || ReadState->Cursors.Size() == 0)
		return 0;
	rapidjson::Value *container = ReadState->Cursors.Last().mJsonValue;
	return container->IsArray() ? container->Size() : 0;
}

int FSerializer::GetSize(const char *group)
{
	if (ReadState == nullptr || group == nullptr)
		return -1;
	rapidjson::Document &doc = ReadState->mDoc;
	auto member = doc.FindMember(group);
	if (member == doc.MemberEnd() || !member->value.IsArray())
		return -1;
	return int(member->value.Size());
}

const char *FSerializer::GetKey()
{
	if (ReadState == nullptr || ReadState->Cursors.Size() == 0)
		return nullptr;
	JsonCursor &cursor = ReadState->Cursors.Last();
	rapidjson::Value *container = cursor.mJsonValue;
	if (!container->IsObject() || cursor.mIndex >= container->MemberCount())
		return nullptr;
	auto member = container->MemberBegin() + cursor.mIndex++;
	ReadState->PendingValue = &member->value;
	return member->name.GetString();
}

//===========================================================================
// Plain strings
//===========================================================================

FSerializer &FSerializer::AddString(const char *key, const char *charptr)
{
	if (WriteState != nullptr)
	{
		WriteKey(key);
		WriteState->String(charptr);
	}
	return *this;
}

FSerializer &FSerializer::StringPtr(const char *key, const char *&charptr)
{
	if (WriteState != nullptr)
	{
		WriteKey(key);
		if (charptr != nullptr)
			WriteState->String(charptr);
		else
			WriteState->Null();
	}
	else if (ReadState != nullptr)
	{
		rapidjson::Value *value = ReadState->FindKey(key);
		if (value != nullptr)
			charptr = value->IsString() ? UnicodeToString(*value) : nullptr;
	}
	return *this;
}

//===========================================================================
// The object table
//===========================================================================

void FSerializer::WriteObjects()
{
	TArray<DObject *> &list = WriteState->ObjectList;
	if (list.Size() == 0)
		return;

	BeginArray("objects");
	// Writing one object may reference objects not seen before; they are
	// appended and written in this same pass.
	for (unsigned i = 0; i < list.Size(); i++)
	{
		DObject *obj = list[i];
		BeginObject(nullptr);
		AddString("classtype", obj->GetClass()->TypeIdent.GetChars());
		obj->SerializeUserVars(*this);
		// Cleared first, so that the check sees this pass and not an earlier
		// save of the same object.
		obj->ObjFlags &= ~ObjSerialised;
		obj->Serialize(*this);
		obj->CheckIfSerialized();
		EndObject();
	}
	EndArray();
}

namespace
{

// Classes a savegame may instantiate: type-system objects, placeholders and
// classes without a native way to build them are refused like unknown names.
bool IsSaveableClass(PClass *cls)
{
	if (cls == nullptr)
		return false;
	if (cls->InheritsFrom(RUNTIME_CLASS(PTypeBase)))
		return false;
	if (cls->Size == ~0u || (cls->ObjFlags & ObjAbstract) || cls->NativeConstructor == nullptr)
		return false;
	return true;
}

} // namespace

void FSerializer::DestroyInvalidObjects(const FSavedReferenceCheck *checks, size_t count)
{
	if (ReadState == nullptr)
		return;
	for (DObject *obj : ReadState->ObjectList)
	{
		for (size_t i = 0; i < count; i++)
		{
			if (obj == nullptr || (obj->ObjFlags & ObjDestroyed) || !obj->IsKindOf(checks[i].Type))
				continue;
			const char *key = checks[i].InvalidSavedKey(obj);
			if (key == nullptr)
				continue;
			Printf("\034GRemoved a %s with an invalid '%s' from the savegame\n", obj->GetClass()->TypeIdent.GetChars(),
			    key);
			obj->Destroy();
		}
	}
}

void ReportDroppedEntries(const char *key, unsigned count)
{
	Printf("\034GDropped %u invalid entries of '%s' from the savegame\n", count, key);
}

void FSerializer::ReadObjects(bool /*hubtravel*/)
{
	if (ReadState == nullptr)
		return;
	FReader *reader = ReadState;
	// A document without a table still had its table read: it simply
	// references no object, and its null references are valid.
	if (!BeginArray("objects"))
	{
		reader->ObjectsRead = true;
		return;
	}

	unsigned depth = reader->Cursors.Size() - 1;
	rapidjson::Value &table = *reader->Cursors.Last().mJsonValue;
	bool founderrors = false;
	DThinker::bSerialOverride = true;
	try
	{
		reader->ObjectList.Clear();
		reader->ObjectList.Reserve(table.Size());
		for (DObject *&obj : reader->ObjectList)
			obj = nullptr;

		// Creation pass: every object exists before any is filled, so that
		// references in both directions resolve.
		for (unsigned i = 0; i < table.Size(); i++)
		{
			rapidjson::Value &element = table[i];
			if (!element.IsObject())
				continue;
			reader->Cursors.Push(JsonCursor{&element, 0});
			FString classname;
			Serialize(*this, "classtype", classname, nullptr);
			reader->Cursors.Pop();

			PClass *cls = PClass::FindClass(classname.GetChars());
			if (IsSaveableClass(cls))
			{
				reader->ObjectList[i] = cls->CreateNew();
				// Made while marking runs, it must not stay white in a root.
				GC::WriteBarrier(reader->ObjectList[i]);
			}
			else
			{
				Printf("\034GUnknown object class '%s' in savegame\n", classname.GetChars());
				// References to it must read as null.
				const ClassReg *actor = FoundationImports.ActorFlag.Actor;
				if (PClass *stand = actor != nullptr ? actor->RegClass : nullptr)
				{
					DObject *dead = stand->CreateNew();
					reader->ObjectList[i] = dead;
					dead->Destroy();
				}
				founderrors = true;
			}
		}
		reader->ObjectsRead = true;

		if (!founderrors)
		{
			for (unsigned i = 0; i < table.Size(); i++)
			{
				DObject *obj = reader->ObjectList[i];
				rapidjson::Value &element = table[i];
				if (obj == nullptr || !element.IsObject())
					continue;
				unsigned inner = reader->Cursors.Size();
				reader->Cursors.Push(JsonCursor{&element, 0});
				try
				{
					obj->SerializeUserVars(*this);
					obj->Serialize(*this);
				}
				catch (CRecoverableError &err)
				{
					Printf("\034G'%s'\n while restoring %s\n", err.GetMessage(), obj->GetClass()->TypeIdent.GetChars());
					ErrorCount++;
				}
				// An error may leave the cursors anywhere inside the object;
				// the next object must be read from its own element.
				reader->Cursors.Resize(inner);
			}
		}
		EndArray();
		DThinker::bSerialOverride = false;
	}
	catch (...)
	{
		for (DObject *obj : reader->ObjectList)
		{
			if (obj != nullptr && !(obj->ObjFlags & ObjDestroyed))
				obj->Destroy();
		}
		reader->ObjectList.Clear();
		reader->Cursors.Resize(depth);
		DThinker::bSerialOverride = false;
		throw;
	}

	if (founderrors)
	{
		Printf("\034GFailed to restore all objects in savegame\n");
		ErrorCount++;
		ObjectErrorCount++;
	}
}

//===========================================================================
// Output
//===========================================================================

FCompressedBuffer FSerializer::GetCompressedOutput()
{
	FCompressedBuffer buff = {};
	if (WriteState == nullptr)
		return buff;

	WriteObjects();
	EndObject();

	const char *text = WriteState->mOutString.GetString();
	auto size = uint32_t(WriteState->mOutString.GetSize());
	buff.UnpackedSize = size;
	buff.ZipFlags = 0;
	buff.Checksum = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(text), size));

	// Raw deflate, as a zip member stores it; a document that does not
	// shrink is stored as it is.
	auto *compressed = new char[size + 1];
	z_stream stream = {};
	stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text));
	stream.avail_in = size;
	stream.next_out = reinterpret_cast<Bytef *>(compressed);
	stream.avail_out = size;
	int err = deflateInit2(&stream, 8, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
	if (err == Z_OK)
	{
		err = deflate(&stream, Z_FINISH);
		int end = deflateEnd(&stream);
		if (err == Z_STREAM_END && end == Z_OK)
		{
			buff.PackedSize = uint32_t(stream.total_out);
			buff.ZipMethod = METHOD_DEFLATE;
			buff.Payload = new char[buff.PackedSize];
			memcpy(buff.Payload, compressed, buff.PackedSize);
			delete[] compressed;
			return buff;
		}
	}
	memcpy(compressed, text, size);
	compressed[size] = 0;
	buff.PackedSize = size;
	buff.ZipMethod = METHOD_STORED;
	buff.Payload = compressed;
	return buff;
}

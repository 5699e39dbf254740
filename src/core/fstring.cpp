// Storage, construction, assignment, concatenation and formatting of FString.

#include "core/fstring.h"

#include <stdlib.h>

#include <new>

#include "core/stringformat.h"

namespace
{
// Length and Capacity are 32-bit words; a text whose block size (with room
// for the formatting step of 128) would not fit in one cannot be described,
// so asking for it is an allocation failure.
constexpr size_t MaxLength = 0xFFFFFFFFu - 20 - 128;

// Header (12), characters, NUL (1), rounded down to 8: 0-3 characters take
// 16 bytes, 4-11 take 24, and so on. A new block is exact-fit: most strings
// are never appended to.
size_t BlockSize(size_t length)
{
	if (length > MaxLength)
		throw std::bad_alloc();
	return (length + 20) & ~size_t(7);
}

// The length a block is resized to when an append outgrows it: at least
// half as much again as it held, so that a text built piece by piece (a
// file read in chunks, a message in words) is copied a bounded number of
// times per character instead of once per piece.
size_t AppendCapacity(size_t capacity, size_t needed)
{
	size_t grown = capacity + capacity / 2;
	if (grown > MaxLength)
		grown = MaxLength;
	return needed > grown ? needed : grown;
}

constexpr size_t HeaderAndNul = sizeof(FStringData) + 1;

// Formatting grows in steps of 128 characters so that a long message built
// piece by piece does not reallocate once per piece.
constexpr size_t FormatStep = 128;
constexpr size_t FormatStartCapacity = 131; // a 144-byte block
}

constinit FNullStringData FString::NullString = { { 0, 2, 2 }, { 0, 0 } };

//==========================================================================
// FStringData

FStringData *FStringData::Alloc(size_t length)
{
	size_t size = BlockSize(length);
	auto *data = static_cast<FStringData *>(malloc(size));
	if (data == nullptr)
		throw std::bad_alloc();
	data->Length = 0;
	data->Capacity = uint32_t(size - HeaderAndNul);
	data->RefCount = 1;
	return data;
}

FStringData *FStringData::Realloc(size_t length)
{
	size_t size = BlockSize(length);
	auto *data = static_cast<FStringData *>(realloc(this, size));
	if (data == nullptr)
		throw std::bad_alloc();
	data->Capacity = uint32_t(size - HeaderAndNul);
	return data;
}

void FStringData::Dealloc()
{
	free(this);
}

FStringData *FStringData::MakeCopy()
{
	FStringData *copy = Alloc(Length);
	copy->Length = Length;
	// A locked source may not have its NUL written yet.
	memcpy(copy->Chars(), Chars(), Length);
	copy->Chars()[Length] = '\0';
	return copy;
}

//==========================================================================
// Internal helpers

void FString::AllocBuffer(size_t length)
{
	FStringData *data = FStringData::Alloc(length);
	data->Length = uint32_t(length);
	Chars = data->Chars();
}

void FString::ReallocBuffer(size_t newlen)
{
	FStringData *old = Data();
	if (old->RefCount > 1)
	{
		AllocBuffer(newlen);
		size_t keep = newlen < old->Length ? newlen : old->Length;
		StrCopy(Chars, old->Chars(), keep);
		old->Release();
	}
	else
	{
		if (newlen > old->Capacity)
			Chars = old->Realloc(newlen)->Chars();
		Data()->Length = uint32_t(newlen);
	}
}

void FString::StrCopy(char *to, const char *from, size_t len)
{
	if (len != 0)
		memcpy(to, from, len);
	to[len] = '\0';
}

void FString::StrCopy(char *to, const FString &from)
{
	StrCopy(to, from.Chars, from.Len());
}

void FString::AttachToOther(const FString &other)
{
	FStringData *data = other.Data();
	if (data->RefCount < 0)
		Chars = data->MakeCopy()->Chars();
	else
		Chars = data->AddRef();
}

//==========================================================================
// Construction

FString::FString(const char *copyStr)
{
	if (copyStr == nullptr || *copyStr == '\0')
	{
		ResetToNull();
		return;
	}
	size_t len = strlen(copyStr);
	AllocBuffer(len);
	StrCopy(Chars, copyStr, len);
}

FString::FString(const char *copyStr, size_t copyLen)
{
	AllocBuffer(copyLen);
	StrCopy(Chars, copyStr, copyLen);
}

FString::FString(char oneChar)
{
	if (oneChar == '\0')
	{
		ResetToNull();
		return;
	}
	AllocBuffer(1);
	Chars[0] = oneChar;
	Chars[1] = '\0';
}

namespace
{
size_t TextLen(const char *text)
{
	return text != nullptr ? strlen(text) : 0;
}
}

// A null text counts as empty.
void FString::AllocConcat(const char *head, size_t headLen, const char *tail, size_t tailLen)
{
	AllocBuffer(headLen + tailLen);
	if (headLen != 0)
		memcpy(Chars, head, headLen);
	StrCopy(Chars + headLen, tail, tailLen);
}

FString::FString(const FString &head, const FString &tail)
{
	AllocConcat(head.Chars, head.Len(), tail.Chars, tail.Len());
}

FString::FString(const FString &head, const char *tail)
{
	AllocConcat(head.Chars, head.Len(), tail, TextLen(tail));
}

FString::FString(const char *head, const FString &tail)
{
	AllocConcat(head, TextLen(head), tail.Chars, tail.Len());
}

FString::FString(const char *head, const char *tail)
{
	AllocConcat(head, TextLen(head), tail, TextLen(tail));
}

FString::FString(const FString &head, char tail)
{
	AllocConcat(head.Chars, head.Len(), &tail, 1);
}

FString::FString(char head, const FString &tail)
{
	AllocConcat(&head, 1, tail.Chars, tail.Len());
}

FString operator+(const FString &head, const FString &tail)
{
	return FString(head, tail);
}

FString operator+(const FString &head, const char *tail)
{
	return FString(head, tail);
}

FString operator+(const char *head, const FString &tail)
{
	return FString(head, tail);
}

FString operator+(const FString &head, char tail)
{
	return FString(head, tail);
}

FString operator+(char head, const FString &tail)
{
	return FString(head, tail);
}

FStringf::FStringf(const char *fmt, ...)
{
	va_list arglist;
	va_start(arglist, fmt);
	VFormat(fmt, arglist);
	va_end(arglist);
}

//==========================================================================
// Assignment
//
// A new buffer is always made before the old one is let go, so that a
// failed allocation leaves the string as it was, and so that a source that
// lies inside the old buffer is still there while it is copied.

FString &FString::operator=(const FString &other)
{
	if (&other != this)
	{
		FStringData *old = Data();
		AttachToOther(other);
		old->Release();
	}
	return *this;
}

FString &FString::operator=(FString &&other) noexcept
{
	if (&other != this)
	{
		FStringData *old = Data();
		Chars = other.Chars;
		other.ResetToNull();
		old->Release();
	}
	return *this;
}

FString &FString::operator=(const char *copyStr)
{
	if (copyStr == Chars)
		return *this;
	FStringData *old = Data();
	if (copyStr == nullptr || *copyStr == '\0')
	{
		ResetToNull();
	}
	else
	{
		size_t len = strlen(copyStr);
		AllocBuffer(len);
		StrCopy(Chars, copyStr, len);
	}
	old->Release();
	return *this;
}

//==========================================================================
// Appending and replacing

FString &FString::operator+=(const FString &tail)
{
	AppendCStrPart(tail.Chars, tail.Len());
	return *this;
}

FString &FString::operator+=(const char *tail)
{
	AppendCStrPart(tail, TextLen(tail));
	return *this;
}

FString &FString::operator+=(char tail)
{
	AppendCStrPart(&tail, 1);
	return *this;
}

void FString::AppendCStrPart(const char *tail, size_t tailLen)
{
	if (tailLen == 0)
		return;
	FStringData *old = Data();
	size_t len1 = old->Length;
	if (tailLen > MaxLength)
		throw std::bad_alloc();
	size_t newlen = len1 + tailLen;

	if (old->RefCount < 2)
	{
		if (newlen > old->Capacity)
		{
			// Appending (part of) the string to itself: the source moves
			// with the block.
			bool own = Owns(tail);
			size_t offset = own ? size_t(tail - Chars) : 0;
			Chars = old->Realloc(AppendCapacity(old->Capacity, newlen))->Chars();
			if (own)
				tail = Chars + offset;
		}
		memmove(Chars + len1, tail, tailLen);
		Chars[newlen] = '\0';
		Data()->Length = uint32_t(newlen);
	}
	else
	{
		AllocBuffer(newlen);
		memcpy(Chars, old->Chars(), len1);
		StrCopy(Chars + len1, tail, tailLen);
		old->Release();
	}
}

void FString::CopyCStrPart(const char *text, size_t count)
{
	// Fixed-size name fields are padded with NULs; the padding must not
	// become part of the text.
	size_t len = text != nullptr ? strnlen(text, count) : 0;
	FStringData *old = Data();
	if (len == 0)
	{
		ResetToNull();
		old->Release();
		return;
	}
	if (old->RefCount < 2)
	{
		// A text inside this buffer is never longer than the capacity, so
		// it is still in place for the move.
		if (len > old->Capacity)
			Chars = old->Realloc(len)->Chars();
		memmove(Chars, text, len);
		Chars[len] = '\0';
		Data()->Length = uint32_t(len);
	}
	else
	{
		AllocBuffer(len);
		StrCopy(Chars, text, len);
		old->Release();
	}
}

void FString::Truncate(size_t newlen)
{
	FStringData *old = Data();
	if (newlen == 0)
	{
		ResetToNull();
		old->Release();
		return;
	}
	if (newlen >= old->Length)
		return;
	if (old->RefCount < 2)
	{
		old->Length = uint32_t(newlen);
		Chars[newlen] = '\0';
	}
	else
	{
		AllocBuffer(newlen);
		StrCopy(Chars, old->Chars(), newlen);
		old->Release();
	}
}

//==========================================================================
// Formatting

int FString::Format(const char *fmt, ...)
{
	va_list arglist;
	va_start(arglist, fmt);
	int count = VFormat(fmt, arglist);
	va_end(arglist);
	return count;
}

int FString::VFormat(const char *fmt, va_list arglist)
{
	FStringData *old = Data();
	AllocBuffer(FormatStartCapacity);
	// The old text is let go only after formatting, because the arguments
	// may well point into it (s.Format("%s/%s", s.GetChars(), ...)).
	struct ReleaseAtEnd
	{
		FStringData *data;
		~ReleaseAtEnd() { data->Release(); }
	} releaseOld{ old };

	Data()->Length = 0;
	Chars[0] = '\0';
	return StringFormat::VWorker(FormatHelper, this, fmt, arglist);
}

int FString::AppendFormat(const char *fmt, ...)
{
	va_list arglist;
	va_start(arglist, fmt);
	int count = VAppendFormat(fmt, arglist);
	va_end(arglist);
	return count;
}

int FString::VAppendFormat(const char *fmt, va_list arglist)
{
	return StringFormat::VWorker(FormatHelper, this, fmt, arglist);
}

int FString::FormatHelper(void *data, const char *text, int count)
{
	if (count <= 0)
		return 0;
	FString *str = static_cast<FString *>(data);
	FStringData *old = str->Data();
	size_t len1 = old->Length;
	size_t needed = len1 + size_t(count);
	if (needed > MaxLength)
		throw std::bad_alloc();

	// A shared buffer is never written, even when it has room: the other
	// strings that share it would see the new length and characters.
	if (old->RefCount >= 2 || needed > old->Capacity)
	{
		size_t grown = (needed + FormatStep - 1) & ~(FormatStep - 1);
		if (old->RefCount < 2)
		{
			if (old->Capacity < grown)
			{
				bool own = str->Owns(text);
				size_t offset = own ? size_t(text - str->Chars) : 0;
				auto *block = static_cast<FStringData *>(realloc(old, grown + 16));
				if (block == nullptr)
					throw std::bad_alloc();
				block->Capacity = uint32_t(grown + 3);
				str->Chars = block->Chars();
				if (own)
					text = str->Chars + offset;
			}
		}
		else
		{
			auto *block = static_cast<FStringData *>(malloc(grown + 16));
			if (block == nullptr)
				throw std::bad_alloc();
			block->Length = uint32_t(len1);
			block->Capacity = uint32_t(grown + 3);
			block->RefCount = 1;
			memcpy(block->Chars(), old->Chars(), len1);
			// Copy the new text before the old buffer may go: it can lie
			// inside it.
			StrCopy(block->Chars() + len1, text, size_t(count));
			block->Length = uint32_t(needed);
			str->Chars = block->Chars();
			old->Release();
			return count;
		}
	}
	memmove(str->Chars + len1, text, size_t(count));
	str->Chars[needed] = '\0';
	str->Data()->Length = uint32_t(needed);
	return count;
}

//==========================================================================
// Direct buffer access

char *FString::LockBuffer()
{
	FStringData *old = Data();
	if (old->RefCount < 0)
	{
		old->RefCount--;
	}
	else if (old->RefCount <= 1)
	{
		old->RefCount = -1;
	}
	else
	{
		FStringData *copy = old->MakeCopy();
		copy->RefCount = -1;
		Chars = copy->Chars();
		old->Release();
	}
	return Chars;
}

void FString::UnlockBuffer()
{
	FStringData *data = Data();
	if (data->RefCount == -1)
		data->RefCount = 1;
	else
		data->RefCount++;
}

char *FString::LockNewBuffer(size_t length)
{
	FStringData *old = Data();
	AllocBuffer(length);
	Data()->RefCount = -1;
	Chars[length] = '\0';
	old->Release();
	return Chars;
}

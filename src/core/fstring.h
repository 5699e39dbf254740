#pragma once
// FString: the engine's text type. One pointer to NUL-terminated characters,
// so it can be handed to any C function as a const char *; a small header in
// front of the characters holds the length, the capacity and a reference
// count. Copies share the buffer, and a writer that finds it shared makes a
// private copy first. Every empty string shares the one static NullString.
//
// Buffers come straight from the C heap (not M_Malloc, and not counted in
// GC::AllocBytes); running out of memory throws std::bad_alloc, and the
// string being changed keeps its old buffer.
//
// Containers move an FString by copying its bytes; that is safe because the
// string is nothing but the pointer, and the header lives with the buffer.

#include <strings.h>

#include <compare>
#include <concepts>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

template <class T> class TArray;

// Stands immediately before the characters of every string buffer. Kept at
// three 32-bit words on every host: the characters start 12 bytes into the
// block, and the exact-fit size rule below is built around that.
struct FStringData
{
	uint32_t Length;   // characters, not counting the terminating NUL
	uint32_t Capacity; // characters the block can hold, not counting the NUL
	int32_t RefCount;  // sharers when positive; -1, -2 ... while locked

	char *Chars() { return reinterpret_cast<char *>(this + 1); }
	const char *Chars() const { return reinterpret_cast<const char *>(this + 1); }

	char *AddRef()
	{
		RefCount++;
		return Chars();
	}
	// A locked buffer (count -1) is freed by its owner's release as well.
	void Release()
	{
		if (--RefCount <= 0)
			Dealloc();
	}

	// A block of (length + 20) & ~7 bytes: header, characters, NUL, rounded
	// down to 8. Length 0, RefCount 1.
	static FStringData *Alloc(size_t length);
	// Resizes the block to the exact-fit size for length; may move it.
	FStringData *Realloc(size_t length);
	void Dealloc();
	// An exact-fit block with the same characters and RefCount 1.
	FStringData *MakeCopy();
};
static_assert(sizeof(FStringData) == 12, "the characters must start 12 bytes into a buffer");

// The shared empty buffer. Its count starts above anything ever released, so
// it is never freed.
struct FNullStringData : FStringData
{
	char Nothing[2];
};

// A lump number of the lump directory; a string built from one holds the
// lump's contents.
enum ELumpNum : int;

class FString
{
public:
	enum EmptyTokenType
	{
		SkipEmptyTokens = 0,
		KeepEmptyTokens = 1,
	};

	FString() { ResetToNull(); }
	FString(const FString &other) { AttachToOther(other); }
	FString(FString &&other) noexcept : Chars(other.Chars) { other.ResetToNull(); }
	// Null and empty texts give the shared empty string.
	FString(const char *copyStr);
	// Exactly copyLen bytes, embedded NULs included; always a new buffer.
	FString(const char *copyStr, size_t copyLen);
	// The NUL character gives the shared empty string.
	FString(char oneChar);
	// Concatenations, built in one buffer sized for the total.
	FString(const FString &head, const FString &tail);
	FString(const FString &head, const char *tail);
	FString(const char *head, const FString &tail);
	FString(const char *head, const char *tail);
	FString(const FString &head, char tail);
	FString(char head, const FString &tail);
	// The whole lump, read from the lump directory.
	explicit FString(ELumpNum lumpnum);
	~FString() { Data()->Release(); }

	FString &operator=(const FString &other);
	FString &operator=(FString &&other) noexcept;
	// Also takes a pointer into this string's own buffer (a suffix of it).
	FString &operator=(const char *copyStr);

	FString &operator+=(const FString &tail);
	FString &operator+=(const char *tail);
	FString &operator+=(char tail);
	// Appends exactly tailLen bytes.
	void AppendCStrPart(const char *tail, size_t tailLen);
	// Replaces the contents with the bytes of text up to count or up to its
	// first NUL, whichever comes first; no byte past count is read. This is
	// what fixed-size, NUL-padded name fields need.
	void CopyCStrPart(const char *text, size_t count);
	void Truncate(size_t newlen);
	// Shares other's buffer, or copies it when other has it locked. The old
	// buffer is not released: callers that hold one release it first.
	void AttachToOther(const FString &other);

	// printf-style formatting through StringFormat::VWorker; return the
	// engine's character count.
	int Format(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
	int VFormat(const char *fmt, va_list arglist);
	int AppendFormat(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
	int VAppendFormat(const char *fmt, va_list arglist);
	// The formatting engine's output function; data is the FString.
	static int FormatHelper(void *data, const char *text, int count);

	// Direct writing by C functions. While locked the string is changed only
	// through the returned pointer, up to UnlockBuffer.
	char *LockBuffer();
	void UnlockBuffer();
	// A fresh locked buffer of length characters; the caller writes them.
	char *LockNewBuffer(size_t length);

	size_t Len() const { return Data()->Length; }
	const char *GetChars() const { return Chars; }
	operator const char *() const { return Chars; }
	bool IsEmpty() const { return Data()->Length == 0; }
	bool IsNotEmpty() const { return Data()->Length != 0; }
	FStringData *Data() const { return reinterpret_cast<FStringData *>(Chars) - 1; }

	// A template, so that every integer type picks this over the built-in
	// subscript of the const char * conversion. Writing needs an unshared
	// buffer (see LockBuffer).
	template <std::integral I> char operator[](I index) const { return Chars[index]; }
	template <std::integral I> char &operator[](I index) { return Chars[index]; }

	// Byte order, case-sensitive.
	int Compare(const char *other) const { return strcmp(Chars, other); }
	int Compare(const FString &other) const { return strcmp(Chars, other.Chars); }
	// Case folded in the C locale.
	int CompareNoCase(const char *other) const { return strcasecmp(Chars, other); }
	int CompareNoCase(const FString &other) const { return strcasecmp(Chars, other.Chars); }
	bool operator==(const FString &other) const { return Compare(other) == 0; }
	bool operator==(const char *other) const { return Compare(other) == 0; }
	std::strong_ordering operator<=>(const FString &other) const { return Compare(other) <=> 0; }
	std::strong_ordering operator<=>(const char *other) const { return Compare(other) <=> 0; }

	// Pieces, each in a new string.
	FString Left(size_t numChars) const;
	FString Right(size_t numChars) const;
	// Up to numChars from pos, cut at the end; empty when pos is past it.
	FString Mid(size_t pos, size_t numChars = ~size_t(0)) const;

	// Searching: a 0-based index, or -1. A start index past the end finds
	// nothing.
	long IndexOf(const FString &substr, long startIndex = 0) const;
	long IndexOf(const char *substr, long startIndex = 0) const;
	// Searching for NUL finds the terminator and gives the length.
	long IndexOf(char subchar, long startIndex = 0) const;
	long IndexOfAny(const FString &charset, long startIndex = 0) const;
	long IndexOfAny(const char *charset, long startIndex = 0) const;
	// Searching down from before min(length, endIndex).
	long LastIndexOf(char subchar) const;
	long LastIndexOf(char subchar, long endIndex) const;
	long LastIndexOfAny(const FString &charset) const;
	long LastIndexOfAny(const FString &charset, long endIndex) const;
	long LastIndexOfAny(const char *charset) const;
	long LastIndexOfAny(const char *charset, long endIndex) const;
	// The rightmost occurrence that ends before min(length, endIndex). The
	// result is the index of the occurrence's LAST character: "bc" in
	// "abcabc" gives 5.
	long LastIndexOf(const FString &substr) const;
	long LastIndexOf(const FString &substr, long endIndex) const;
	long LastIndexOf(const char *substr) const;
	long LastIndexOf(const char *substr, long endIndex) const;
	long LastIndexOf(const char *substr, long endIndex, size_t substrlen) const;

	// Byte-wise, C locale.
	void ToUpper();
	void ToLower();
	void SwapCase();
	void ReplaceChars(char oldchar, char newchar);
	void ReplaceChars(const char *oldcharset, char newchar);
	void StripChars(char killchar);
	void StripChars(const char *killcharset);
	// Each run of the character(s) becomes one newchar.
	void MergeChars(char merger, char newchar);
	void MergeChars(char merger);
	void MergeChars(const char *charset, char newchar);

	// Without a set these strip whitespace. StripRight never looks at the
	// first character, so it leaves at least one character standing.
	void StripLeft();
	void StripLeft(const FString &charset);
	void StripLeft(const char *charset);
	void StripRight();
	void StripRight(const FString &charset);
	void StripRight(const char *charset);
	void StripLeftRight();
	void StripLeftRight(const FString &charset);
	void StripLeftRight(const char *charset);

	// Replaces every occurrence, left to right; inserted text is never
	// matched again.
	void Substitute(const FString &oldstr, const FString &newstr);
	void Substitute(const char *oldstr, const FString &newstr);
	void Substitute(const FString &oldstr, const char *newstr);
	void Substitute(const char *oldstr, const char *newstr);
	void Substitute(const char *oldstr, const char *newstr, size_t oldstrlen, size_t newstrlen);

	// An index at or past the end appends.
	void Insert(size_t index, const FString &instr);
	void Insert(size_t index, const char *instr);
	void Insert(size_t index, const char *instr, size_t instrlen);
	void Remove(size_t index, size_t remlen);

	// Pieces between delimiters, appended to tokens. Empty pieces (between
	// two delimiters, after a final one, or an empty string) are kept only
	// in KeepEmptyTokens mode; an empty delimiter gives the whole string.
	// The returning forms need tarray.h at the caller.
	void Split(TArray<FString> &tokens, const FString &delimiter, EmptyTokenType keepEmpty = KeepEmptyTokens) const;
	void Split(TArray<FString> &tokens, const char *delimiter, EmptyTokenType keepEmpty = KeepEmptyTokens) const;
	TArray<FString> Split(const FString &delimiter, EmptyTokenType keepEmpty = KeepEmptyTokens) const;
	TArray<FString> Split(const char *delimiter, EmptyTokenType keepEmpty = KeepEmptyTokens) const;

	// Whole-string literal tests (see fstring_ops.cpp for the exact grammar).
	bool IsInt() const;
	bool IsFloat() const;
	// strtoll / strtoull / strtod on the characters; nothing is reported.
	int64_t ToLong(int base = 10) const;
	uint64_t ToULong(int base = 10) const;
	double ToDouble() const;

	static FNullStringData NullString;

protected:
	void ResetToNull()
	{
		Chars = NullString.Nothing;
		NullString.RefCount++;
	}
	// A new exact-fit buffer of length characters (no NUL written); the old
	// buffer is not released.
	void AllocBuffer(size_t length);
	// Sets the length, keeping the text; the caller writes the NUL unless
	// the buffer was shared.
	void ReallocBuffer(size_t newlen);
	// True when text points into this string's own characters.
	bool Owns(const char *text) const
	{
		uintptr_t at = reinterpret_cast<uintptr_t>(text), start = reinterpret_cast<uintptr_t>(Chars);
		return at >= start && at <= start + Data()->Capacity;
	}
	// Keeps newlen characters from start: in place when unshared, else in a
	// new exact-fit buffer. Nothing happens when that is the whole string.
	void KeepPart(size_t start, size_t newlen);

	// A new buffer holding head and then tail.
	void AllocConcat(const char *head, size_t headLen, const char *tail, size_t tailLen);
	static void StrCopy(char *to, const char *from, size_t len);
	static void StrCopy(char *to, const FString &from);

	char *Chars;
};

FString operator+(const FString &head, const FString &tail);
FString operator+(const FString &head, const char *tail);
FString operator+(const char *head, const FString &tail);
FString operator+(const FString &head, char tail);
FString operator+(char head, const FString &tail);

// An FString formatted at construction.
class FStringf : public FString
{
public:
	FStringf(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
};

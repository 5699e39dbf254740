// Searching, editing and conversion of FString. Every edit is copy-on-write:
// in place on an unshared buffer, else on a private copy, so that the other
// strings that shared the buffer keep their text.

#include "core/fstring.h"
#include "core/tarray.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

namespace
{
// The C locale's whitespace, independent of whatever locale a library
// might have switched to.
bool IsAsciiSpace(char c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsAsciiDigit(char c)
{
	return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
	return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A NUL inside the string is never a member: strchr would report the set's
// own terminator.
bool InSet(const char *charset, char c)
{
	return c != '\0' && strchr(charset, c) != nullptr;
}

bool IsEmptySet(const char *charset)
{
	return charset == nullptr || *charset == '\0';
}

// Keeps a lock for the length of a scope, also when an allocation throws.
class BufferLock
{
public:
	explicit BufferLock(FString &str) : Str(str), Buffer(str.LockBuffer()) {}
	~BufferLock() { Str.UnlockBuffer(); }
	BufferLock(const BufferLock &) = delete;
	BufferLock &operator=(const BufferLock &) = delete;

	FString &Str;
	char *Buffer;
};
}

//==========================================================================
// Pieces

FString FString::Left(size_t numChars) const
{
	size_t len = Len();
	if (numChars > len)
		numChars = len;
	return FString(Chars, numChars);
}

FString FString::Right(size_t numChars) const
{
	size_t len = Len();
	if (numChars > len)
		numChars = len;
	return FString(Chars + len - numChars, numChars);
}

FString FString::Mid(size_t pos, size_t numChars) const
{
	size_t len = Len();
	if (pos >= len)
		return FString();
	// Written so that pos + numChars cannot overflow.
	if (numChars > len - pos)
		numChars = len - pos;
	return FString(Chars + pos, numChars);
}

//==========================================================================
// Searching

namespace
{
// The start rule shared by the forward searches: a start at or past the end
// finds nothing, except that 0 still searches an empty string.
bool StartPastEnd(long startIndex, size_t len)
{
	return startIndex > 0 && size_t(startIndex) >= len;
}
}

long FString::IndexOf(const FString &substr, long startIndex) const
{
	return IndexOf(substr.Chars, startIndex);
}

long FString::IndexOf(const char *substr, long startIndex) const
{
	if (StartPastEnd(startIndex, Len()))
		return -1;
	if (startIndex < 0)
		startIndex = 0;
	const char *found = strstr(Chars + startIndex, substr);
	return found != nullptr ? long(found - Chars) : -1;
}

long FString::IndexOf(char subchar, long startIndex) const
{
	if (StartPastEnd(startIndex, Len()))
		return -1;
	if (startIndex < 0)
		startIndex = 0;
	const char *found = strchr(Chars + startIndex, subchar);
	return found != nullptr ? long(found - Chars) : -1;
}

long FString::IndexOfAny(const FString &charset, long startIndex) const
{
	return IndexOfAny(charset.Chars, startIndex);
}

long FString::IndexOfAny(const char *charset, long startIndex) const
{
	if (StartPastEnd(startIndex, Len()))
		return -1;
	if (startIndex < 0)
		startIndex = 0;
	const char *found = strpbrk(Chars + startIndex, charset);
	return found != nullptr ? long(found - Chars) : -1;
}

namespace
{
long SearchEnd(size_t len, long endIndex)
{
	return endIndex < long(len) ? endIndex : long(len);
}
}

long FString::LastIndexOf(char subchar) const
{
	return LastIndexOf(subchar, long(Len()));
}

long FString::LastIndexOf(char subchar, long endIndex) const
{
	for (long i = SearchEnd(Len(), endIndex) - 1; i >= 0; --i)
	{
		if (Chars[i] == subchar)
			return i;
	}
	return -1;
}

long FString::LastIndexOfAny(const FString &charset) const
{
	return LastIndexOfAny(charset.Chars, long(Len()));
}

long FString::LastIndexOfAny(const FString &charset, long endIndex) const
{
	return LastIndexOfAny(charset.Chars, endIndex);
}

long FString::LastIndexOfAny(const char *charset) const
{
	return LastIndexOfAny(charset, long(Len()));
}

long FString::LastIndexOfAny(const char *charset, long endIndex) const
{
	if (charset == nullptr)
		return -1;
	for (long i = SearchEnd(Len(), endIndex) - 1; i >= 0; --i)
	{
		if (InSet(charset, Chars[i]))
			return i;
	}
	return -1;
}

long FString::LastIndexOf(const FString &substr) const
{
	return LastIndexOf(substr.Chars, long(Len()), substr.Len());
}

long FString::LastIndexOf(const FString &substr, long endIndex) const
{
	return LastIndexOf(substr.Chars, endIndex, substr.Len());
}

long FString::LastIndexOf(const char *substr) const
{
	return LastIndexOf(substr, long(Len()));
}

long FString::LastIndexOf(const char *substr, long endIndex) const
{
	if (substr == nullptr)
		return -1;
	return LastIndexOf(substr, endIndex, strlen(substr));
}

long FString::LastIndexOf(const char *substr, long endIndex, size_t substrlen) const
{
	// An empty text has no last character to report.
	if (substrlen == 0)
		return -1;
	long end = SearchEnd(Len(), endIndex);
	for (long start = end - long(substrlen); start >= 0; --start)
	{
		if (memcmp(Chars + start, substr, substrlen) == 0)
			return start + long(substrlen) - 1;
	}
	return -1;
}

//==========================================================================
// Case and character replacement
//
// An empty string has nothing to change; it is left as the shared empty
// string rather than given a buffer of its own.

void FString::ToUpper()
{
	if (IsEmpty())
		return;
	BufferLock lock(*this);
	size_t len = Len();
	for (size_t i = 0; i < len; ++i)
		lock.Buffer[i] = char(toupper((unsigned char)lock.Buffer[i]));
}

void FString::ToLower()
{
	if (IsEmpty())
		return;
	BufferLock lock(*this);
	size_t len = Len();
	for (size_t i = 0; i < len; ++i)
		lock.Buffer[i] = char(tolower((unsigned char)lock.Buffer[i]));
}

void FString::SwapCase()
{
	if (IsEmpty())
		return;
	BufferLock lock(*this);
	size_t len = Len();
	for (size_t i = 0; i < len; ++i)
	{
		int c = (unsigned char)lock.Buffer[i];
		lock.Buffer[i] = char(isupper(c) ? tolower(c) : toupper(c));
	}
}

void FString::ReplaceChars(char oldchar, char newchar)
{
	if (oldchar == '\0' || IsEmpty())
		return;
	BufferLock lock(*this);
	size_t len = Len();
	for (size_t i = 0; i < len; ++i)
	{
		if (lock.Buffer[i] == oldchar)
			lock.Buffer[i] = newchar;
	}
}

void FString::ReplaceChars(const char *oldcharset, char newchar)
{
	if (IsEmptySet(oldcharset) || IsEmpty())
		return;
	BufferLock lock(*this);
	size_t len = Len();
	for (size_t i = 0; i < len; ++i)
	{
		if (InSet(oldcharset, lock.Buffer[i]))
			lock.Buffer[i] = newchar;
	}
}

namespace
{
// Drops every character that kill accepts; the buffer and its capacity
// stay.
template <class Pred> void StripWhere(FString &str, Pred kill)
{
	BufferLock lock(str);
	char *p = lock.Buffer;
	size_t len = str.Len(), out = 0;
	for (size_t in = 0; in < len; ++in)
	{
		if (!kill(p[in]))
			p[out++] = p[in];
	}
	p[out] = '\0';
	str.Data()->Length = uint32_t(out);
}

// Replaces each run of characters that member accepts by one newchar.
template <class Pred> void MergeWhere(FString &str, Pred member, char newchar)
{
	BufferLock lock(str);
	char *p = lock.Buffer;
	size_t len = str.Len(), out = 0;
	for (size_t in = 0; in < len;)
	{
		if (member(p[in]))
		{
			while (in < len && member(p[in]))
				++in;
			p[out++] = newchar;
		}
		else
		{
			p[out++] = p[in++];
		}
	}
	p[out] = '\0';
	str.Data()->Length = uint32_t(out);
}
}

void FString::StripChars(char killchar)
{
	if (killchar == '\0' || IsEmpty())
		return;
	StripWhere(*this, [killchar](char c) { return c == killchar; });
}

void FString::StripChars(const char *killcharset)
{
	if (IsEmptySet(killcharset) || IsEmpty())
		return;
	StripWhere(*this, [killcharset](char c) { return InSet(killcharset, c); });
}

void FString::MergeChars(char merger, char newchar)
{
	if (IsEmpty())
		return;
	MergeWhere(*this, [merger](char c) { return c == merger; }, newchar);
}

void FString::MergeChars(char merger)
{
	MergeChars(merger, merger);
}

void FString::MergeChars(const char *charset, char newchar)
{
	if (IsEmptySet(charset) || IsEmpty())
		return;
	MergeWhere(*this, [charset](char c) { return InSet(charset, c); }, newchar);
}

//==========================================================================
// Stripping at the ends

void FString::KeepPart(size_t start, size_t newlen)
{
	FStringData *old = Data();
	if (start == 0 && newlen == old->Length)
		return;
	if (old->RefCount < 2)
	{
		memmove(Chars, Chars + start, newlen);
		Chars[newlen] = '\0';
		old->Length = uint32_t(newlen);
	}
	else
	{
		AllocBuffer(newlen);
		StrCopy(Chars, old->Chars() + start, newlen);
		old->Release();
	}
}

namespace
{
auto Whitespace()
{
	return [](char c) { return IsAsciiSpace(c); };
}

auto MemberOf(const char *charset)
{
	return [charset](char c) { return charset != nullptr && InSet(charset, c); };
}

template <class Pred> size_t LeadingCount(const char *chars, size_t len, Pred strip)
{
	size_t i = 0;
	while (i < len && strip(chars[i]))
		++i;
	return i;
}

// The first character is never examined, so that at least one stays: a
// string of nothing but blanks keeps its first one.
template <class Pred> size_t RightStrippedLength(const char *chars, size_t len, Pred strip)
{
	if (len == 0)
		return 0;
	size_t last = len - 1;
	while (last > 0 && strip(chars[last]))
		--last;
	return last + 1;
}

// Both ends: everything goes when every character is stripped.
template <class Pred> void BothEnds(const char *chars, size_t len, Pred strip, size_t &first, size_t &end)
{
	first = LeadingCount(chars, len, strip);
	end = len;
	while (end > first && strip(chars[end - 1]))
		--end;
}
}

void FString::StripLeft()
{
	size_t first = LeadingCount(Chars, Len(), Whitespace());
	KeepPart(first, Len() - first);
}

void FString::StripLeft(const FString &charset)
{
	StripLeft(charset.Chars);
}

void FString::StripLeft(const char *charset)
{
	size_t first = LeadingCount(Chars, Len(), MemberOf(charset));
	KeepPart(first, Len() - first);
}

void FString::StripRight()
{
	KeepPart(0, RightStrippedLength(Chars, Len(), Whitespace()));
}

void FString::StripRight(const FString &charset)
{
	StripRight(charset.Chars);
}

void FString::StripRight(const char *charset)
{
	KeepPart(0, RightStrippedLength(Chars, Len(), MemberOf(charset)));
}

void FString::StripLeftRight()
{
	size_t first, end;
	BothEnds(Chars, Len(), Whitespace(), first, end);
	KeepPart(first, end - first);
}

void FString::StripLeftRight(const FString &charset)
{
	StripLeftRight(charset.Chars);
}

void FString::StripLeftRight(const char *charset)
{
	size_t first, end;
	BothEnds(Chars, Len(), MemberOf(charset), first, end);
	KeepPart(first, end - first);
}

//==========================================================================
// Substitution, insertion and removal

void FString::Substitute(const FString &oldstr, const FString &newstr)
{
	Substitute(oldstr.Chars, newstr.Chars, oldstr.Len(), newstr.Len());
}

void FString::Substitute(const char *oldstr, const FString &newstr)
{
	Substitute(oldstr, newstr.Chars, strlen(oldstr), newstr.Len());
}

void FString::Substitute(const FString &oldstr, const char *newstr)
{
	Substitute(oldstr.Chars, newstr, oldstr.Len(), strlen(newstr));
}

void FString::Substitute(const char *oldstr, const char *newstr)
{
	Substitute(oldstr, newstr, strlen(oldstr), strlen(newstr));
}

void FString::Substitute(const char *oldstr, const char *newstr, size_t oldstrlen, size_t newstrlen)
{
	// An empty pattern would match forever without advancing.
	if (oldstrlen == 0 || IsEmpty())
		return;
	// Texts that live in this very buffer would move or change under the
	// edit; work from copies of them.
	FString oldcopy, newcopy;
	if (Owns(oldstr))
	{
		oldcopy = FString(oldstr, oldstrlen);
		oldstr = oldcopy.Chars;
	}
	if (newstrlen != 0 && Owns(newstr))
	{
		newcopy = FString(newstr, newstrlen);
		newstr = newcopy.Chars;
	}

	BufferLock lock(*this);
	for (size_t checkpt = 0; checkpt < Len();)
	{
		size_t len = Len();
		auto *match = static_cast<char *>(memmem(Chars + checkpt, len - checkpt, oldstr, oldstrlen));
		if (match == nullptr)
			break;
		size_t matchpt = size_t(match - Chars);
		if (oldstrlen != newstrlen)
		{
			ReallocBuffer(len - oldstrlen + newstrlen);
			// The tail moves with its NUL.
			memmove(Chars + matchpt + newstrlen, Chars + matchpt + oldstrlen, len + 1 - matchpt - oldstrlen);
		}
		if (newstrlen != 0)
			memcpy(Chars + matchpt, newstr, newstrlen);
		// Resume after the inserted text, so it is never matched again.
		checkpt = matchpt + newstrlen;
	}
}

void FString::Insert(size_t index, const FString &instr)
{
	Insert(index, instr.Chars, instr.Len());
}

void FString::Insert(size_t index, const char *instr)
{
	if (instr != nullptr)
		Insert(index, instr, strlen(instr));
}

void FString::Insert(size_t index, const char *instr, size_t instrlen)
{
	if (instrlen == 0)
		return;
	size_t len = Len();
	if (index >= len)
	{
		AppendCStrPart(instr, instrlen);
		return;
	}
	// Inserting a piece of the string into itself: the piece moves with
	// the tail, so take it out first.
	FString copy;
	if (Owns(instr))
	{
		copy = FString(instr, instrlen);
		instr = copy.Chars;
	}
	FStringData *old = Data();
	if (old->RefCount < 2)
	{
		ReallocBuffer(len + instrlen);
		memmove(Chars + index + instrlen, Chars + index, len - index + 1);
		memcpy(Chars + index, instr, instrlen);
	}
	else
	{
		AllocBuffer(len + instrlen);
		memcpy(Chars, old->Chars(), index);
		memcpy(Chars + index, instr, instrlen);
		StrCopy(Chars + index + instrlen, old->Chars() + index, len - index);
		old->Release();
	}
}

void FString::Remove(size_t index, size_t remlen)
{
	size_t len = Len();
	if (index >= len || remlen == 0)
		return;
	// Written so that index + remlen cannot overflow.
	if (remlen >= len - index)
	{
		Truncate(index);
		return;
	}
	size_t newlen = len - remlen;
	FStringData *old = Data();
	if (old->RefCount < 2)
	{
		memmove(Chars + index, Chars + index + remlen, len - index - remlen);
		memset(Chars + newlen, 0, remlen);
		old->Length = uint32_t(newlen);
	}
	else
	{
		AllocBuffer(newlen);
		memcpy(Chars, old->Chars(), index);
		StrCopy(Chars + index, old->Chars() + index + remlen, len - index - remlen);
		old->Release();
	}
}

//==========================================================================
// Splitting

void FString::Split(TArray<FString> &tokens, const FString &delimiter, EmptyTokenType keepEmpty) const
{
	Split(tokens, delimiter.Chars, keepEmpty);
}

void FString::Split(TArray<FString> &tokens, const char *delimiter, EmptyTokenType keepEmpty) const
{
	size_t len = Len();
	size_t delimLen = delimiter != nullptr ? strlen(delimiter) : 0;
	for (size_t last = 0; last <= len;)
	{
		// An empty delimiter would be found at every position without ever
		// advancing; it splits nothing.
		long found = delimLen != 0 ? IndexOf(delimiter, long(last)) : -1;
		size_t pos = found >= 0 ? size_t(found) : len;
		if (pos != last || keepEmpty == KeepEmptyTokens)
			tokens.Push(FString(Chars + last, pos - last));
		if (found < 0)
			break;
		last = pos + delimLen;
	}
}

TArray<FString> FString::Split(const FString &delimiter, EmptyTokenType keepEmpty) const
{
	TArray<FString> tokens;
	Split(tokens, delimiter.Chars, keepEmpty);
	return tokens;
}

TArray<FString> FString::Split(const char *delimiter, EmptyTokenType keepEmpty) const
{
	TArray<FString> tokens;
	Split(tokens, delimiter, keepEmpty);
	return tokens;
}

//==========================================================================
// Conversion

// Whitespace, one sign, then 0 and octal digits, 0x and hex digits, or a
// decimal number not starting with 0; then only whitespace. A lone 0 does
// not pass (it has no octal digit after its 0), while 00 does.
bool FString::IsInt() const
{
	const char *p = Chars;
	size_t len = Len(), i = 0;
	while (i < len && IsAsciiSpace(p[i]))
		++i;
	if (i == len)
		return false;
	if (p[i] == '+' || p[i] == '-')
		++i;

	// The characters are NUL-terminated, so looking one past the digits is
	// always safe.
	size_t digitsStart;
	if (p[i] == '0')
	{
		++i;
		if (p[i] == 'x' || p[i] == 'X')
		{
			digitsStart = ++i;
			while (IsHexDigit(p[i]))
				++i;
		}
		else
		{
			digitsStart = i;
			while (p[i] >= '0' && p[i] <= '7')
				++i;
		}
		if (i == digitsStart)
			return false;
	}
	else if (p[i] >= '1' && p[i] <= '9')
	{
		while (IsAsciiDigit(p[i]))
			++i;
	}
	else
	{
		return false;
	}

	while (i < len && IsAsciiSpace(p[i]))
		++i;
	return i == len;
}

// Whitespace, one sign, digits, a point that must have digits after it, and
// an exponent (e, E, d or D, a sign, digits) accepted only after some
// mantissa digit; then only whitespace. Nothing at all, or a lone sign,
// passes.
bool FString::IsFloat() const
{
	const char *p = Chars;
	size_t len = Len(), i = 0;
	while (i < len && IsAsciiSpace(p[i]))
		++i;
	if (i == len)
		return true;
	if (p[i] == '+' || p[i] == '-')
		++i;

	size_t mantissaDigits = 0;
	while (IsAsciiDigit(p[i]))
	{
		++i;
		++mantissaDigits;
	}
	if (p[i] == '.')
	{
		size_t fractionStart = ++i;
		while (IsAsciiDigit(p[i]))
			++i;
		if (i == fractionStart)
			return false;
		mantissaDigits += i - fractionStart;
	}
	if (mantissaDigits != 0 && (p[i] == 'e' || p[i] == 'E' || p[i] == 'd' || p[i] == 'D'))
	{
		++i;
		if (p[i] == '+' || p[i] == '-')
			++i;
		while (IsAsciiDigit(p[i]))
			++i;
	}

	while (i < len && IsAsciiSpace(p[i]))
		++i;
	return i == len;
}

int64_t FString::ToLong(int base) const
{
	return strtoll(Chars, nullptr, base);
}

uint64_t FString::ToULong(int base) const
{
	return strtoull(Chars, nullptr, base);
}

double FString::ToDouble() const
{
	return strtod(Chars, nullptr);
}

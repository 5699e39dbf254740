// Placeholders of obituary, spree and announcer texts.

#include "combat/p_obituary.h"

namespace
{

struct FPronouns
{
	const char *Subject, *Object, *Possessive;
};

// By gender; a gender outside the table reads the neuter row.
constexpr FPronouns GenderPronouns[3] = {
    {"he", "him", "his"},
    {"she", "her", "her"},
    {"it", "it", "its"},
};

const FPronouns &PronounsOf(int gender)
{
	return GenderPronouns[gender >= 0 && gender <= 1 ? gender : 2];
}

// The output so far; appends drop whatever no longer fits before the NUL.
struct FBoundedText
{
	char *To;
	size_t Size;
	size_t Length = 0;

	void Put(char c)
	{
		if (Length + 1 < Size)
			To[Length++] = c;
	}
	void Put(const char *text)
	{
		while (*text != '\0' && Length + 1 < Size)
			To[Length++] = *text++;
	}
};

// The replacement of "%" followed by letter, or null when it is none.
const char *Placeholder(char letter, int gender, const char *victim, const char *killer)
{
	const FPronouns &pronouns = PronounsOf(gender);
	switch (letter)
	{
	case 'g':
		return pronouns.Subject;
	case 'h':
		return pronouns.Object;
	case 'p':
		return pronouns.Possessive;
	case 'o':
		return victim;
	case 'k':
		return killer;
	default:
		return nullptr;
	}
}

} // namespace

void SexMessage(const char *from, char *to, int gender, const char *victim, const char *killer, size_t tosize)
{
	if (tosize == 0)
		return;
	FBoundedText out{to, tosize};
	while (*from != '\0')
	{
		if (*from != '%')
		{
			out.Put(*from++);
			continue;
		}
		const char *replacement = from[1] != '\0' ? Placeholder(from[1], gender, victim, killer) : nullptr;
		if (replacement != nullptr)
		{
			out.Put(replacement);
			from += 2;
		}
		else
		{
			// The "%" stays and what follows is read as ordinary text
			// (a second "%" starts its own placeholder).
			out.Put('%');
			from++;
		}
	}
	to[out.Length] = '\0';
}

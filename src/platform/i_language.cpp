#include "platform/i_language.h"

#include <cstdint>
#include <cstring>

#include "core/stringtable.h"

// "auto" and every other value that is not a two- or three-letter code
// mean US English. The code is kept as typed: header codes are lower-cased
// when read, so "FR" matches no section.
void SetLanguageIDs()
{
	const char *lang = language;
	size_t langlen = strlen(lang);
	uint32_t id = 0x756E65; // "enu"
	if (langlen == 2 || langlen == 3)
	{
		id = 0;
		for (size_t i = 0; i < langlen; i++)
			id |= uint32_t(uint8_t(lang[i])) << (8 * i);
	}
	for (uint32_t &entry : LanguageIDs)
		entry = id;
}

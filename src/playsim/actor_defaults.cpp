// What the property handlers do to a class's defaults: copy another
// actor's values over them and name them.

#include <cstring>

#include "playsim/actor.h"

AActor &AActor::operator=(const AActor &other)
{
	// Every member after the thinker is a value, a pointer into memory
	// that actors share, or an object pointer that the collector finds
	// again: none owns anything, so copying the range is copying each.
	// The header (class, flags, collector links) and the thinker list links
	// before it remain this object's.
	if (this != &other)
	{
		auto *to = reinterpret_cast<uint8_t *>(this);
		const auto *from = reinterpret_cast<const uint8_t *>(&other);
		memcpy(to + sizeof(DThinker), from + sizeof(DThinker), sizeof(AActor) - sizeof(DThinker));
	}
	return *this;
}

void AActor::SetTag(const char *text)
{
	if (text == nullptr || *text == 0)
		tag = nullptr;
	else
		tag = mStringPropertyData.Alloc(text);
}

// What the property handlers do to a class's defaults, and what spawning
// does with them: copy another actor's field block over an actor, and name
// it.

#include <cstddef>
#include <cstring>

#include "playsim/actor.h"

namespace
{

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The field block: from snext to the end of the last field. Every member in
// it is a value, a pointer into memory that actors share, or an object
// pointer that the collector finds again: none owns anything, so copying
// the range is copying each.
const size_t FieldBlockStart = offsetof(AActor, snext);
const size_t FieldBlockEnd = offsetof(AActor, BurnHeight) + sizeof(AActor::BurnHeight);
// A field added after the last one would be left out of every copy.
static_assert(offsetof(AActor, BurnHeight) + sizeof(AActor::BurnHeight) == sizeof(AActor),
    "the copied block must end with the actor's last field");
#pragma GCC diagnostic pop

void CopyFieldBlock(AActor *to, const AActor *from)
{
	if (to == from)
		return;
	memcpy(reinterpret_cast<uint8_t *>(to) + FieldBlockStart, reinterpret_cast<const uint8_t *>(from) + FieldBlockStart,
	    FieldBlockEnd - FieldBlockStart);
}

} // namespace

// Every member whose type starts with a value of its own is constructed
// without it: an actor is constructed over its class's defaults, and a new
// actor made with new starts zeroed.
AActor::AActor()
    : DThinker(STAT_DEFAULT), pos(NoInit), SpriteAngle(NoInit), SpriteRotation(NoInit), pitch(NoInit), angle(NoInit),
      roll(NoInit), Scale(NoInit), picnum(NoInit), VisibleStartAngle(NoInit), VisibleStartPitch(NoInit),
      VisibleEndAngle(NoInit), VisibleEndPitch(NoInit), RenderListPos(NoInit), Vel(NoInit), floorpic(NoInit),
      ceilingpic(NoInit), SpawnPoint(NoInit), Species(NoInit), PoisonDamageType(NoInit),
      PoisonDamageTypeReceived(NoInit), DamageType(NoInit), DamageTypeReceived(NoInit), PainType(NoInit),
      DeathType(NoInit), Prev(NoInit), PrevAngles{DAngle(NoInit), DAngle(NoInit), DAngle(NoInit)},
      BloodType(NoInit), BloodType2(NoInit), BloodType3(NoInit)
{
}

AActor::AActor(const AActor &other) : AActor()
{
	CopyFieldBlock(this, &other);
}

// The header (class, flags, collector links) and the thinker list links
// before the block remain this object's.
AActor &AActor::operator=(const AActor &other)
{
	CopyFieldBlock(this, &other);
	return *this;
}

void AActor::SetTag(const char *text)
{
	if (text == nullptr || *text == 0)
		tag = nullptr;
	else
		tag = mStringPropertyData.Alloc(text);
}

/*
 * Turns a map decal thing into a permanent wall decal as soon as it begins play. It looks up the
 * decal its arguments name and traces a ray backwards from its position for up to 64 units. It
 * then sticks a new DBaseDecal to the side the ray hits, applies the template's look and, when
 * cl_spreaddecals is on, spreads it to the walls beside it. The thing destroys itself on every
 * path, whether or not a decal was made.
 */
#include "combat/a_decalactor.h"

#include "combat/a_decals.h"
#include "combat/decallib.h"
#include "console/c_cvars.h"
#include "combat/p_trace.h"
#include "console/c_console.h"
#include "core/name.h"
#include "maploader/r_defs.h"

IMPLEMENT_CLASS(ADecal, false, false)

EXTERN_CVAR(Bool, cl_spreaddecals)

namespace
{

// How far behind itself a decal thing looks for its wall.
constexpr double DecalActorReach = 64.;

// The decal a decal thing names: by name index when its first argument is
// negative, else by number.
const FDecalBase *DecalActorEntry(const AActor *actor)
{
	if (actor->args[0] < 0)
	{
		// Only an index the name table holds names anything.
		const int64_t index = -int64_t(actor->args[0]);
		// The negated argument is checked against the name table's size before it becomes an
		// FName. For example, args[0] = -5 looks up name index 5, while an index at or past
		// NumNames gives null, and the thing is then destroyed for having no template.
		if (index >= FName::NameData.NumNames)
			return nullptr;
		return DecalLibrary.GetDecalByName(FName(int(index)).GetChars());
	}
	// Otherwise the first two arguments form a 16-bit decal number, low byte first: args[0] = 3
	// with args[1] = 1 gives 3 + 256 = 259, and the mask keeps only the low 16 bits.
	return DecalLibrary.GetDecalByNum(uint16_t((actor->args[0] + actor->args[1] * 256) & 0xFFFF));
}

} // namespace

void ADecal::BeginPlay()
{
	Super::BeginPlay();

	const FDecalBase *entry = DecalActorEntry(this);
	if (entry == nullptr)
	{
		DPrintf(1, "Decal actor at (%f,%f) does not have a good template\n", pos.X, pos.Y);
		Destroy();
		return;
	}
	// Only an entry that is itself a template can have its texture checked here; other kinds of
	// entry go on, and GetDecal below may still give null for them.
	const auto *named = dynamic_cast<const FDecalTemplate *>(entry);
	if (named != nullptr && named->PicNum.GetIndex() < 0)
	{
		Printf("Decal actor at (%f,%f) does not have a valid texture\n", pos.X, pos.Y);
		Destroy();
		return;
	}

	const FDecalTemplate *tpl = entry->GetDecal();
	FTraceResults trace;
	// The ray goes opposite the thing's facing: a thing facing 90 traces toward 270, so the thing
	// is placed in front of its wall, facing away from it.
	const DAngle behind = angle + DAngle(180.);
	side_t *wall = nullptr;
	// A side is taken only when the trace hit a wall and the side index is 0 or 1, the two sidedef
	// slots of a line.
	if (tpl != nullptr && Trace(pos, Sector, DVector3(behind.Cos(), behind.Sin(), 0.), DecalActorReach, 0, 0,
	                          nullptr, trace, RAY_SKY_IS_MISS) &&
	    trace.HitType == TRACE_HitWall && trace.Line != nullptr && trace.Side < 2)
		wall = trace.Line->sidedef[trace.Side];
	if (wall != nullptr && wall->linedef != nullptr)
	{
		// The decal starts at the hit's absolute height; StickToWall makes that height relative to
		// the wall part it lands on.
		DBaseDecal *decal = new DBaseDecal(trace.HitPos.Z);
		decal->StickToWall(wall, trace.HitPos.X, trace.HitPos.Y, trace.ffloor);
		tpl->ApplyToDecal(decal, wall);
		if (cl_spreaddecals)
			decal->Spread(tpl, wall, trace.HitPos.X, trace.HitPos.Y, trace.HitPos.Z, trace.ffloor);
	}
	else
	{
		DPrintf(2, "Could not find a wall to stick decal to at (%f,%f)\n", pos.X, pos.Y);
	}
	Destroy();
}

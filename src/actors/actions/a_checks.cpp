// Class and proximity tests, and whether any player sees the caller or is
// near it.

#include "actors/actions/actionargs.h"
#include "actors/actorptrselect.h"
#include "combat/p_enemy.h"
#include "gameflow/g_players.h"
#include "mapspecials/p_things.h"
#include "player/d_player.h"
#include "playsim/actor.h"

namespace
{

// The vertical gap from the viewer's middle to the extent of the seen actor.
double VerticalGap(AActor *viewer, AActor *seen)
{
	const double eye = viewer->pos.Z + viewer->Height / 2;
	const double top = seen->pos.Z + seen->Height;
	if (eye > top)
		return eye - top;
	if (eye < seen->pos.Z)
		return seen->pos.Z - eye;
	return 0;
}

bool InRange(AActor *viewer, AActor *seen, double range, bool twodi)
{
	const DVector3 there = viewer->PosRelative(seen);
	double squared = DVector2(there.X - seen->pos.X, there.Y - seen->pos.Y).LengthSquared();
	if (!twodi)
	{
		const double gap = VerticalGap(viewer, seen);
		squared += gap * gap;
	}
	return squared <= range * range;
}

// Whether any player's pawn or camera passes the test, players in slot
// order, each pawn before its camera.
template<class Test>
bool AnyViewer(Test test)
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		player_t &player = players[i];
		if (player.mo != nullptr && test(player.mo))
			return true;
		// Reading a destroyed camera clears it.
		AActor *camera = player.camera.Get();
		const bool isapawn = camera != nullptr && camera->player != nullptr && camera->player->mo == camera;
		if (camera != nullptr && !isapawn && test(camera))
			return true;
	}
	return false;
}

constexpr int SeenSightFlags = 1; // see past lines that block everything

} // namespace

// CheckClass(class<Actor> checkclass, int ptr_select, bool match_superclass)
int AActor_CheckClass(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	FActionArgs args = METHOD_ARGS;
	AActor *checked = COPY_AAPTR(ActionSelf(params), args.Int(1));
	PClassActor *cls = args.Class(0);
	if (checked == nullptr || cls == nullptr)
		return ActionReturnBool(ret, numret, false);
	const bool match = args.Bool(2) ? checked->IsKindOf(cls) : checked->GetClass() == cls;
	return ActionReturnBool(ret, numret, match);
}

// CountProximity(class<Actor> classname, double distance, int flags, int ptr)
int AActor_CountProximity(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	if (COPY_AAPTR(self, args.Int(3)) == nullptr)
		return ActionReturnInt(ret, numret, 0);
	return ActionReturnInt(ret, numret,
	    P_Thing_CheckProximity(self, args.Class(0), args.Float(1), 0, args.Int(2), args.Int(3), true));
}

// CheckProximity(class<Actor> classname, double distance, int count, int flags, int ptr)
int AActor_CheckProximity(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const int found =
	    P_Thing_CheckProximity(self, args.Class(0), args.Float(1), args.Int(2), args.Int(3), args.Int(4), false);
	return ActionReturnBool(ret, numret, found != 0);
}

// CheckIfSeen(): true when no player sees the caller.
int AActor_CheckIfSeen(VMValue *params, TArray<VMValue> &, int, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	const bool seen = AnyViewer([self](AActor *viewer) { return P_CheckSight(viewer, self, SeenSightFlags); });
	return ActionReturnBool(ret, numret, !seen);
}

namespace
{

// Whether no player is within range of the caller or, when sight counts
// too, sees it.
int Unnoticed(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret, bool sight)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const double range = args.Float(0);
	const bool twodi = args.Bool(1);
	const bool noticed = AnyViewer([&](AActor *viewer) {
		return InRange(viewer, self, range, twodi) || (sight && P_CheckSight(viewer, self, SeenSightFlags));
	});
	return ActionReturnBool(ret, numret, !noticed);
}

} // namespace

// CheckRange(double range, bool two_dimension): true when no player is near.
int AActor_CheckRange(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	return Unnoticed(params, defaults, numparams, ret, numret, false);
}

// CheckSightOrRange(double range, bool two_dimension)
int AActor_CheckSightOrRange(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	return Unnoticed(params, defaults, numparams, ret, numret, true);
}

REGISTER_ACTION_NATIVE(AActor, CheckClass);
REGISTER_ACTION_NATIVE(AActor, CountProximity);
REGISTER_ACTION_NATIVE(AActor, CheckProximity);
REGISTER_ACTION_NATIVE(AActor, CheckIfSeen);
REGISTER_ACTION_NATIVE(AActor, CheckRange);
REGISTER_ACTION_NATIVE(AActor, CheckSightOrRange);

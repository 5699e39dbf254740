#include "scripting/vm/events.h"

IMPLEMENT_CLASS(DStaticEventHandler, false, true)
IMPLEMENT_POINTERS_START(DStaticEventHandler)
IMPLEMENT_POINTER(prev)
IMPLEMENT_POINTER(next)
IMPLEMENT_POINTERS_END

DStaticEventHandler *E_FirstEventHandler;
DStaticEventHandler *E_LastEventHandler;

namespace
{

// The ends of the list are roots; the handlers' links carry the marking
// along it.
void MarkEventHandlers()
{
	GC::Mark(E_FirstEventHandler);
	GC::Mark(E_LastEventHandler);
}

GC::FGCRootHook EventHandlerRoots(GC::ROOT_EventHandlers, MarkEventHandlers);

} // namespace

bool E_Responder(const event_t *)
{
	return false;
}

bool E_CheckUiProcessors()
{
	return false;
}

// No handler lists are read yet: there is nothing to create.
void E_InitStaticHandlers(bool)
{
}

FWorldEventStandIn WorldEventStandIn;

void E_WorldThingSpawned(AActor *actor)
{
	WorldEventStandIn.Spawned.Push(actor);
	if (WorldEventStandIn.Observer != nullptr)
		WorldEventStandIn.Observer("WorldThingSpawned", actor);
}

void E_WorldThingDestroyed(AActor *actor)
{
	WorldEventStandIn.Destroyed.Push(actor);
	if (WorldEventStandIn.Observer != nullptr)
		WorldEventStandIn.Observer("WorldThingDestroyed", actor);
}

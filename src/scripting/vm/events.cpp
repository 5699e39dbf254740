/*
 * Keeps the one list of registered event handlers, a doubly linked list sorted by ascending Order
 * whose two ends are roots of the collector. Registering runs the script OnRegister and then links
 * the handler in place. Unregistering runs OnUnregister, unlinks the handler, and destroys it if
 * it is static. Destroying a handler unregisters it through OnDestroy, and a shared pointer keeps
 * that path from destroying it twice. The lists are rebuilt from imported class name lists, and
 * saves hold only the non-static handlers.
 */
#include "scripting/vm/events.h"

#include "core/i_error.h"
#include "objects/dobjtype.h"
#include "objects/serializer.h"
#include "scripting/vm/eventcall.h"

IMPLEMENT_CLASS(DStaticEventHandler, false, true)
IMPLEMENT_POINTERS_START(DStaticEventHandler)
IMPLEMENT_POINTER(next)
IMPLEMENT_POINTER(prev)
IMPLEMENT_POINTERS_END

IMPLEMENT_CLASS(DEventHandler, false, false)

TGCPtr<DStaticEventHandler> E_FirstEventHandler;
TGCPtr<DStaticEventHandler> E_LastEventHandler;

// The ends of the list are roots; the handlers' links carry the marking
// along it.
void GC::MarkEventHandlers()
{
	GC::Mark(E_FirstEventHandler);
	GC::Mark(E_LastEventHandler);
}

namespace
{

// Set while a handler's own OnDestroy unregisters it: the running Destroy
// marks it destroyed, so unregistering must not destroy it a second time
// (which would run its script OnDestroy twice).
DStaticEventHandler *HandlerBeingDestroyed;

// Returns false for a null, already destroyed or unlisted handler. OnUnregister runs while the
// handler is still linked, so its script still finds it in the list.
bool Unregister(DStaticEventHandler *handler)
{
	if (handler == nullptr || (handler->ObjFlags & ObjDestroyed) || !E_CheckHandler(handler))
		return false;
	handler->OnUnregister();

	// The neighbours are joined around the handler. Its own prev and next are left as they were,
	// for walks that are standing on it.
	DStaticEventHandler *before = handler->prev;
	DStaticEventHandler *after = handler->next;
	if (before != nullptr)
		before->next = after;
	else
		E_FirstEventHandler = after;
	if (after != nullptr)
		after->prev = before;
	else
		E_LastEventHandler = before;

	// A static handler loses its transient flag and is destroyed on leaving the list, unless its
	// OnDestroy is the one already running. A map handler only leaves the list and stays alive.
	if (handler->IsStatic())
	{
		handler->ObjFlags &= ~ObjTransient;
		if (handler != HandlerBeingDestroyed)
			handler->Destroy();
	}
	return true;
}

// Destroys every handler of one kind, walking on from each destroyed
// handler's own next, which unregistering leaves as it was.
void DestroyHandlers(bool map)
{
	DStaticEventHandler *handler = E_FirstEventHandler;
	while (handler != nullptr)
	{
		// With map true this destroys the non-static handlers, and with map false the static ones.
		if (handler->IsStatic() != map)
		{
			handler->Destroy();
			handler = handler->next;
			continue;
		}
		handler = handler->next;
	}
}

bool IsHandlerClass(PClass *type)
{
	return type != nullptr && type->InheritsFrom(RUNTIME_CLASS(DStaticEventHandler));
}

// Only the exact class matches: a handler of a subclass does not count, so a listed class and its
// subclass may both be present.
DStaticEventHandler *FindExactly(PClass *type)
{
	for (DStaticEventHandler *handler = E_FirstEventHandler; handler != nullptr; handler = handler->next)
	{
		if (handler->GetClass() == type)
			return handler;
	}
	return nullptr;
}

// A class that is no event handler class never enters the list, which
// every notification walks as handlers; it counts as unknown.
void E_AddListedHandler(PClass *type, const FString &name, bool map)
{
	if (!IsHandlerClass(type))
		I_Error("Fatal: unknown event handler class %s in MAPINFO!\n", name.GetChars());
	if (map && E_IsStaticType(type))
		I_Error("Fatal: invalid event handler class %s in MAPINFO!\nMap-specific event handlers cannot be static.\n",
		    name.GetChars());
	// A class that already has a handler is skipped, so a class named twice still makes one
	// instance.
	if (FindExactly(type) != nullptr)
		return;
	E_RegisterHandler(static_cast<DStaticEventHandler *>(type->CreateNew()));
}

const TArray<FString> *ListOf(const TArray<FString> *(*row)())
{
	return row != nullptr ? row() : nullptr;
}

} // namespace

DStaticEventHandler::DStaticEventHandler()
{
	prev = nullptr;
	next = nullptr;
	Order = 0;
	IsUiProcessor = false;
}

// Order is kept so that restored handlers, which are registered again on reading, fall back into
// their place in the list.
void DStaticEventHandler::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "Order", Order, static_cast<int32_t *>(nullptr));
	::Serialize(arc, "IsUiProcessor", IsUiProcessor, static_cast<bool *>(nullptr));
	::Serialize(arc, "RequireMouse", RequireMouse, static_cast<bool *>(nullptr));
}

void DStaticEventHandler::OnDestroy()
{
	// The previous value is saved and restored, also when unregistering throws. A handler
	// destroyed inside another's OnUnregister therefore does not clear the outer handler's guard.
	DStaticEventHandler *outer = HandlerBeingDestroyed;
	HandlerBeingDestroyed = this;
	try
	{
		Unregister(this);
	}
	catch (...)
	{
		HandlerBeingDestroyed = outer;
		throw;
	}
	HandlerBeingDestroyed = outer;
	Super::OnDestroy();
}

void DStaticEventHandler::OnRegister()
{
	if (VMFunction *func = E_FindOverride(this, EventCallback_OnRegister))
		E_CallOverride(func, this, nullptr);
}

void DStaticEventHandler::OnUnregister()
{
	if (VMFunction *func = E_FindOverride(this, EventCallback_OnUnregister))
		E_CallOverride(func, this, nullptr);
}

bool E_CheckHandler(DStaticEventHandler *handler)
{
	for (DStaticEventHandler *probe = E_FirstEventHandler; probe != nullptr; probe = probe->next)
	{
		if (probe == handler)
			return true;
	}
	return false;
}

bool E_IsStaticType(PClass *type)
{
	return type != nullptr && type->InheritsFrom(RUNTIME_CLASS(DStaticEventHandler)) &&
	       !type->InheritsFrom(RUNTIME_CLASS(DEventHandler));
}

// Rejects null, destroyed and already listed handlers. OnRegister runs before the handler is
// linked.
bool E_RegisterHandler(DStaticEventHandler *handler)
{
	if (handler == nullptr || (handler->ObjFlags & ObjDestroyed) || E_CheckHandler(handler))
		return false;
	handler->OnRegister();

	DStaticEventHandler *after = E_FirstEventHandler;
	// The walk stops at the first handler with a greater Order, so equal Orders keep registration
	// order. With Orders 0, 5, 5, 9, a new 5 goes between the second 5 and the 9; with no greater
	// Order it is appended after the last.
	while (after != nullptr && after->Order <= handler->Order)
		after = after->next;
	DStaticEventHandler *before = after != nullptr ? after->prev.Get() : E_LastEventHandler.Get();
	handler->prev = before;
	handler->next = after;
	if (before != nullptr)
		before->next = handler;
	else
		E_FirstEventHandler = handler;
	if (after != nullptr)
		after->prev = handler;
	else
		E_LastEventHandler = handler;

	if (handler->IsStatic())
		handler->ObjFlags |= ObjTransient;
	return true;
}

bool E_UnregisterHandler(DStaticEventHandler *handler)
{
	return Unregister(handler);
}

// Nothing is rebuilt while a saved game is being restored.
void E_InitStaticHandlers(bool map)
{
	if (FoundationImports.EventHandler.SaveGameRestore != nullptr && *FoundationImports.EventHandler.SaveGameRestore)
		return;
	DestroyHandlers(map);

	if (const TArray<FString> *game = ListOf(FoundationImports.EventHandler.GameHandlerNames))
	{
		for (const FString &name : *game)
		{
			PClass *type = PClass::FindClass(name.GetChars());
			// With map false only static classes from the game list are added, and with map true
			// only non-static ones. Names that are no handler class are skipped quietly here,
			// while map-list names go on to a fatal error.
			if (!IsHandlerClass(type) || E_IsStaticType(type) == map)
				continue;
			E_AddListedHandler(type, name, false);
		}
	}
	if (!map)
		return;
	if (const TArray<FString> *names = ListOf(FoundationImports.EventHandler.MapHandlerNames))
	{
		for (const FString &name : *names)
			E_AddListedHandler(PClass::FindClass(name.GetChars()), name, true);
	}
}

void E_Shutdown(bool map)
{
	DestroyHandlers(map);
}

void E_SerializeEvents(FSerializer &arc)
{
	if (!arc.BeginArray("eventhandlers"))
		return;
	if (arc.isWriting())
	{
		for (DStaticEventHandler *handler = E_FirstEventHandler; handler != nullptr; handler = handler->next)
		{
			if (!handler->IsStatic())
				Serialize(arc, nullptr, handler, static_cast<DStaticEventHandler **>(nullptr));
		}
	}
	else if (arc.isReading())
	{
		const unsigned count = arc.ArraySize();
		// The current map handlers are destroyed before the saved ones take their place.
		DestroyHandlers(true);
		TArray<DStaticEventHandler *> restored;
		// Every handler is read before any is registered, so no OnRegister script runs while the
		// array is still being read.
		for (unsigned i = 0; i < count; i++)
		{
			DStaticEventHandler *handler = nullptr;
			Serialize(arc, nullptr, handler, static_cast<DStaticEventHandler **>(nullptr));
			if (handler != nullptr)
				restored.Push(handler);
		}
		// The engine never saves a static handler; one in the document is
		// damage and stays out of the list.
		for (DStaticEventHandler *handler : restored)
		{
			if (!(handler->ObjFlags & ObjDestroyed) && !handler->IsStatic() && !E_CheckHandler(handler))
				E_RegisterHandler(handler);
		}
	}
	arc.EndArray();
}

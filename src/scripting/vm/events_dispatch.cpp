// The notifications: each walks the handler list in its direction and calls
// the script override of its callback on every handler of the right kind.
// A record is built only for a handler whose class overrides the callback.

#include "platform/d_event.h"
#include "scripting/vm/eventcall.h"
#include "scripting/vm/eventrecords.h"
#include "scripting/vm/events.h"

namespace
{

// Chooses which handlers a walk calls: all of them, only static ones, or only non-static (map)
// ones.
enum class EKind
{
	All,
	Static,
	Map,
};

bool IsKind(DStaticEventHandler *handler, EKind kind)
{
	return kind == EKind::All || handler->IsStatic() == (kind == EKind::Static);
}

// Moves on from each handler's own link after its call, so that a handler
// that leaves the list or is destroyed in its callback does not end the walk.
template<class Func>
void ForwardWalk(EKind kind, Func func)
{
	DStaticEventHandler *handler = E_FirstEventHandler;
	while (handler != nullptr)
	{
		if (IsKind(handler, kind))
			func(handler);
		handler = handler->next;
	}
}

// The same walk from the last handler by prev, so handlers are called in descending Order. A
// handler that unlinks itself keeps its prev, which still leads on.
template<class Func>
void BackwardWalk(EKind kind, Func func)
{
	DStaticEventHandler *handler = E_LastEventHandler;
	while (handler != nullptr)
	{
		if (IsKind(handler, kind))
			func(handler);
		handler = handler->prev;
	}
}

bool SaveGameRestore()
{
	return FoundationImports.EventHandler.SaveGameRestore != nullptr && *FoundationImports.EventHandler.SaveGameRestore;
}

// Both flags as they are at the moment of the call.
FWorldEvent WorldRecord()
{
	FWorldEvent e;
	e.IsSaveGame = SaveGameRestore();
	// IsReopen is set only when the world is not coming from a saved game.
	e.IsReopen = FoundationImports.EventHandler.LevelReopened != nullptr && *FoundationImports.EventHandler.LevelReopened && !e.IsSaveGame;
	return e;
}

// Collected objects start with their DObject part, so an actor's header is
// at its own address; the actor type itself lives above this library.
const DObject *ObjectOf(const AActor *thing)
{
	return reinterpret_cast<const DObject *>(thing);
}

// A null thing counts as destroyed, so a notification about it is dropped.
bool IsDestroyed(const AActor *thing)
{
	return thing == nullptr || (ObjectOf(thing)->ObjFlags & ObjDestroyed) != 0;
}

// The world record is built only when the override exists, and its damage fields keep their
// defaults.
void CallWorld(DStaticEventHandler *handler, FEventCallback &callback, AActor *thing = nullptr,
    AActor *inflictor = nullptr)
{
	if (VMFunction *func = E_FindOverride(handler, callback))
	{
		FWorldEvent e = WorldRecord();
		e.Thing = thing;
		e.Inflictor = inflictor;
		E_CallOverride(func, handler, &e);
	}
}

// Respawn, death and disconnection pass isReturn as false.
void CallPlayer(DStaticEventHandler *handler, FEventCallback &callback, int num, bool isReturn)
{
	if (VMFunction *func = E_FindOverride(handler, callback))
	{
		FPlayerEvent e;
		e.PlayerNumber = num;
		e.IsReturn = isReturn;
		E_CallOverride(func, handler, &e);
	}
}

void CallRender(DStaticEventHandler *handler, FEventCallback &callback)
{
	if (VMFunction *func = E_FindOverride(handler, callback))
	{
		FRenderEvent e;
		// Without the import the record keeps its defaults: zero angles and fraction, and no
		// camera.
		if (FoundationImports.EventHandler.FillRenderEvent != nullptr)
			FoundationImports.EventHandler.FillRenderEvent(e);
		E_CallOverride(func, handler, &e);
	}
}

// Passes no record, so the override is called with the handler alone.
void CallPlain(DStaticEventHandler *handler, FEventCallback &callback)
{
	if (VMFunction *func = E_FindOverride(handler, callback))
		E_CallOverride(func, handler, nullptr);
}

// The low byte of a key code as a one-character text.
FString CharOf(int code)
{
	// Only the low byte is kept: a code of 0x141 gives the single byte 0x41.
	const char text[2] = {char(code & 0xFF), 0};
	return FString(text, 1);
}

} // namespace

// Subtype 0 leaves everything but Type at its defaults. Subtypes up to EV_GUI_Char are key events
// that carry the character in data1, and higher ones carry mouse coordinates in data1 and data2.
FUiEvent::FUiEvent(const event_t *ev)
{
	Type = ev->subtype;
	if (ev->subtype == 0)
		return;
	if (ev->subtype <= EV_GUI_Char)
	{
		KeyChar = ev->data1;
		KeyString = CharOf(ev->data1);
	}
	else
	{
		MouseX = ev->data1;
		MouseY = ev->data2;
	}
	// A character event keeps its Alt state in data2 and has no Shift or Ctrl. The others read
	// data3 as bits 1 Shift, 2 Ctrl and 4 Alt, so data3 = 5 sets Shift and Alt.
	if (ev->subtype == EV_GUI_Char)
	{
		IsAlt = ev->data2 != 0;
		return;
	}
	IsShift = (ev->data3 & 1) != 0;
	IsCtrl = (ev->data3 & 2) != 0;
	IsAlt = (ev->data3 & 4) != 0;
}

// Key events copy data1 as the scan code and data2 as the character, and KeyString is made from
// the low byte of data1. Mouse events take x and y, and any other type sets only Type.
FInputEvent::FInputEvent(const event_t *ev)
{
	Type = ev->type;
	if (ev->type == EV_KeyDown || ev->type == EV_KeyUp)
	{
		KeyScan = ev->data1;
		KeyChar = ev->data2;
		KeyString = CharOf(ev->data1);
	}
	else if (ev->type == EV_Mouse)
	{
		MouseX = ev->x;
		MouseY = ev->y;
	}
}

void DStaticEventHandler::WorldLoaded()
{
	CallWorld(this, EventCallback_WorldLoaded);
}

void DStaticEventHandler::WorldUnloaded()
{
	CallWorld(this, EventCallback_WorldUnloaded);
}

void DStaticEventHandler::WorldThingSpawned(AActor *thing)
{
	CallWorld(this, EventCallback_WorldThingSpawned, thing);
}

void DStaticEventHandler::WorldThingDied(AActor *thing, AActor *inflictor)
{
	CallWorld(this, EventCallback_WorldThingDied, thing, inflictor);
}

void DStaticEventHandler::WorldThingRevived(AActor *thing)
{
	CallWorld(this, EventCallback_WorldThingRevived, thing);
}

// The angle is passed as its value in degrees.
void DStaticEventHandler::WorldThingDamaged(AActor *thing, AActor *inflictor, AActor *source, int damage,
    FName type, int flags, DAngle angle)
{
	if (VMFunction *func = E_FindOverride(this, EventCallback_WorldThingDamaged))
	{
		FWorldEvent e = WorldRecord();
		e.Thing = thing;
		e.Inflictor = inflictor;
		e.DamageSource = source;
		e.Damage = damage;
		e.DamageType = type;
		e.DamageFlags = flags;
		e.DamageAngle = angle.Degrees;
		E_CallOverride(func, this, &e);
	}
}

void DStaticEventHandler::WorldThingDestroyed(AActor *thing)
{
	CallWorld(this, EventCallback_WorldThingDestroyed, thing);
}

void DStaticEventHandler::WorldLightning()
{
	CallWorld(this, EventCallback_WorldLightning);
}

void DStaticEventHandler::WorldTick()
{
	CallPlain(this, EventCallback_WorldTick);
}

void DStaticEventHandler::RenderFrame()
{
	CallRender(this, EventCallback_RenderFrame);
}

void DStaticEventHandler::RenderOverlay()
{
	CallRender(this, EventCallback_RenderOverlay);
}

void DStaticEventHandler::PlayerEntered(int num, bool isReturn)
{
	CallPlayer(this, EventCallback_PlayerEntered, num, isReturn);
}

void DStaticEventHandler::PlayerRespawned(int num)
{
	CallPlayer(this, EventCallback_PlayerRespawned, num, false);
}

void DStaticEventHandler::PlayerDied(int num)
{
	CallPlayer(this, EventCallback_PlayerDied, num, false);
}

void DStaticEventHandler::PlayerDisconnected(int num)
{
	CallPlayer(this, EventCallback_PlayerDisconnected, num, false);
}

// Asks for the override's integer result, where non-zero means it took the event. A class without
// the override never takes it.
bool DStaticEventHandler::UiProcess(const event_t *ev)
{
	if (VMFunction *func = E_FindOverride(this, EventCallback_UiProcess))
	{
		FUiEvent e(ev);
		return E_CallOverride(func, this, &e, true) != 0;
	}
	return false;
}

bool DStaticEventHandler::InputProcess(const event_t *ev)
{
	if (VMFunction *func = E_FindOverride(this, EventCallback_InputProcess))
	{
		FInputEvent e(ev);
		return E_CallOverride(func, this, &e, true) != 0;
	}
	return false;
}

void DStaticEventHandler::UiTick()
{
	CallPlain(this, EventCallback_UiTick);
}

// Only non-static handlers are told, and none of them while a saved game is restored. Static
// handlers are told through E_WorldLoadedUnsafe.
void E_WorldLoaded()
{
	if (SaveGameRestore())
		return;
	ForwardWalk(EKind::Map, [](DStaticEventHandler *h) { h->WorldLoaded(); });
}

// Reaches static handlers only, with no saved-game check.
void E_WorldLoadedUnsafe()
{
	ForwardWalk(EKind::Static, [](DStaticEventHandler *h) { h->WorldLoaded(); });
}

// Unloading walks backward, so the handler told first on load is told last.
void E_WorldUnloaded()
{
	BackwardWalk(EKind::Map, [](DStaticEventHandler *h) { h->WorldUnloaded(); });
}

void E_WorldUnloadedUnsafe()
{
	BackwardWalk(EKind::Static, [](DStaticEventHandler *h) { h->WorldUnloaded(); });
}

// Ticks, lightning and rendering reach every handler, static or not, in ascending Order.
void E_WorldLightning()
{
	ForwardWalk(EKind::All, [](DStaticEventHandler *h) { h->WorldLightning(); });
}

void E_WorldTick()
{
	ForwardWalk(EKind::All, [](DStaticEventHandler *h) { h->WorldTick(); });
}

void E_UiTick()
{
	ForwardWalk(EKind::All, [](DStaticEventHandler *h) { h->UiTick(); });
}

void E_RenderFrame()
{
	ForwardWalk(EKind::All, [](DStaticEventHandler *h) { h->RenderFrame(); });
}

void E_RenderOverlay()
{
	ForwardWalk(EKind::All, [](DStaticEventHandler *h) { h->RenderOverlay(); });
}

void E_WorldThingSpawned(AActor *thing)
{
	if (IsDestroyed(thing))
		return;
	ForwardWalk(EKind::All, [thing](DStaticEventHandler *h) { h->WorldThingSpawned(thing); });
}

void E_WorldThingDied(AActor *thing, AActor *inflictor)
{
	if (IsDestroyed(thing))
		return;
	ForwardWalk(EKind::All, [=](DStaticEventHandler *h) { h->WorldThingDied(thing, inflictor); });
}

void E_WorldThingRevived(AActor *thing)
{
	if (IsDestroyed(thing))
		return;
	ForwardWalk(EKind::All, [thing](DStaticEventHandler *h) { h->WorldThingRevived(thing); });
}

void E_WorldThingDamaged(AActor *thing, AActor *inflictor, AActor *source, int damage, FName type, int flags,
    DAngle angle)
{
	if (IsDestroyed(thing))
		return;
	// The lambda captures by reference, which holds because it runs only within this call.
	ForwardWalk(EKind::All, [&](DStaticEventHandler *h) {
		h->WorldThingDamaged(thing, inflictor, source, damage, type, flags, angle);
	});
}

void E_WorldThingDestroyed(AActor *thing)
{
	// A thing destroyed before it ever began play was never announced.
	if (IsDestroyed(thing) || !(ObjectOf(thing)->ObjFlags & ObjBegunPlay))
		return;
	// Destruction walks backward like unloading.
	BackwardWalk(EKind::All, [thing](DStaticEventHandler *h) { h->WorldThingDestroyed(thing); });
}

void E_PlayerEntered(int num, bool isReturn)
{
	// While a saved game is restored, only returning players are announced.
	if (SaveGameRestore() && !isReturn)
		return;
	ForwardWalk(EKind::All, [=](DStaticEventHandler *h) { h->PlayerEntered(num, isReturn); });
}

void E_PlayerRespawned(int num)
{
	ForwardWalk(EKind::All, [num](DStaticEventHandler *h) { h->PlayerRespawned(num); });
}

void E_PlayerDied(int num)
{
	ForwardWalk(EKind::All, [num](DStaticEventHandler *h) { h->PlayerDied(num); });
}

void E_PlayerDisconnected(int num)
{
	BackwardWalk(EKind::All, [num](DStaticEventHandler *h) { h->PlayerDisconnected(num); });
}

// Offers the event to handlers from the highest Order down and stops at the first that takes it.
// GUI events go only to the UiProcess of UI processors, and every other event goes to each
// handler's InputProcess.
bool E_Responder(const event_t *ev)
{
	bool uiProcessorPassed = false;
	for (DStaticEventHandler *handler = E_LastEventHandler; handler != nullptr; handler = handler->prev)
	{
		if (handler->IsUiProcessor)
			uiProcessorPassed = true;
		if (ev->type == EV_GUI_Event)
		{
			if (handler->IsUiProcessor && handler->UiProcess(ev))
				return true;
		}
		else if (handler->InputProcess(ev))
		{
			return true;
		}
	}
	// A mouse event that no handler took is still eaten when the list holds any UI processor,
	// because the loop has then passed every handler.
	return ev->type == EV_Mouse && uiProcessorPassed;
}

bool E_CheckUiProcessors()
{
	for (DStaticEventHandler *handler = E_FirstEventHandler; handler != nullptr; handler = handler->next)
	{
		if (handler->IsUiProcessor)
			return true;
	}
	return false;
}

bool E_CheckRequireMouse()
{
	for (DStaticEventHandler *handler = E_FirstEventHandler; handler != nullptr; handler = handler->next)
	{
		// RequireMouse counts only on a handler that is also a UI processor.
		if (handler->IsUiProcessor && handler->RequireMouse)
			return true;
	}
	return false;
}

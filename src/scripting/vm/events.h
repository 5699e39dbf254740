#pragma once
// Script event handlers: the native classes that scripts derive handlers
// from, the one list of registered handlers, and the notifications through
// which the engine tells them what happens.

#include <cstdint>

#include "core/foundationimports.h"
#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"
#include "core/vectors.h"
#include "objects/dobject.h"
#include "objects/dobjgc.h"

class AActor;
class FSerializer;
class PClass;
struct event_t;
struct FRenderEvent;

class DStaticEventHandler : public DObject
{
	DECLARE_CLASS(DStaticEventHandler, DObject)
	HAS_OBJECT_POINTERS
public:
	DStaticEventHandler();

	TGCPtr<DStaticEventHandler> prev;
	TGCPtr<DStaticEventHandler> next;
	int32_t Order;
	bool IsUiProcessor;
	// Not touched by the constructor: it keeps what the class's defaults gave.
	bool RequireMouse;

	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;
	virtual bool IsStatic() { return true; }

	// Each forwards to the script override of the callback of its name, when
	// the handler's class has one.
	void OnRegister();
	void OnUnregister();
	void WorldLoaded();
	void WorldUnloaded();
	void WorldThingSpawned(AActor *thing);
	void WorldThingDied(AActor *thing, AActor *inflictor);
	void WorldThingRevived(AActor *thing);
	void WorldThingDamaged(AActor *thing, AActor *inflictor, AActor *source, int damage, FName type, int flags,
	    DAngle angle);
	void WorldThingDestroyed(AActor *thing);
	void WorldLightning();
	void WorldTick();
	void RenderFrame();
	void RenderOverlay();
	void PlayerEntered(int num, bool isReturn);
	void PlayerRespawned(int num);
	void PlayerDied(int num);
	void PlayerDisconnected(int num);
	// True when the script override returned non-zero.
	bool UiProcess(const event_t *ev);
	bool InputProcess(const event_t *ev);
	void UiTick();
	// ConsoleProcess for a player below 0, else NetworkProcess.
	void ConsoleProcess(int player, const FString &name, int arg1, int arg2, int arg3, bool manual);
};

class DEventHandler : public DStaticEventHandler
{
	DECLARE_CLASS(DEventHandler, DStaticEventHandler)
public:
	bool IsStatic() override { return false; }
};

// The ends of the list, sorted by ascending Order. Roots of the collector.
extern TGCPtr<DStaticEventHandler> E_FirstEventHandler;
extern TGCPtr<DStaticEventHandler> E_LastEventHandler;

// Registry.
bool E_RegisterHandler(DStaticEventHandler *handler);
bool E_UnregisterHandler(DStaticEventHandler *handler);
bool E_CheckHandler(DStaticEventHandler *handler);
bool E_IsStaticType(PClass *type);
void E_InitStaticHandlers(bool map);
void E_Shutdown(bool map);
void E_SerializeEvents(FSerializer &arc);

// Notifications.
void E_WorldLoaded();
void E_WorldLoadedUnsafe();
void E_WorldUnloaded();
void E_WorldUnloadedUnsafe();
void E_WorldLightning();
void E_WorldTick();
void E_UiTick();
void E_RenderFrame();
void E_RenderOverlay();
void E_WorldThingSpawned(AActor *thing);
void E_WorldThingDied(AActor *thing, AActor *inflictor);
void E_WorldThingRevived(AActor *thing);
void E_WorldThingDestroyed(AActor *thing);
void E_WorldThingDamaged(AActor *thing, AActor *inflictor, AActor *source, int damage, FName type, int flags,
    DAngle angle);
void E_PlayerEntered(int num, bool isReturn);
void E_PlayerRespawned(int num);
void E_PlayerDied(int num);
void E_PlayerDisconnected(int num);
// True when a handler ate the event.
bool E_Responder(const event_t *ev);
// True while any handler takes user-interface input.
bool E_CheckUiProcessors();
// True while a user-interface processor also wants the mouse.
bool E_CheckRequireMouse();

// Console and network events.
void E_Console(int player, const FString &name, int arg1, int arg2, int arg3, bool manual);
bool E_SendNetworkEvent(const FString &name, int arg1, int arg2, int arg3, bool manual);

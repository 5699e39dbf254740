#pragma once
// Script event handlers: collected objects in a list from the first to the
// last registered handler.

#include "objects/dobject.h"

class DStaticEventHandler : public DObject
{
	DECLARE_CLASS(DStaticEventHandler, DObject)
	HAS_OBJECT_POINTERS
public:
	TGCPtr<DStaticEventHandler> prev;
	TGCPtr<DStaticEventHandler> next;
};

extern DStaticEventHandler *E_FirstEventHandler;
extern DStaticEventHandler *E_LastEventHandler;

class AActor;
// Until the handlers receive world events, the notifications are recorded
// here in order, and Observer, when set, sees each as it is sent.
struct FWorldEventStandIn
{
	TArray<AActor *> Spawned;
	TArray<AActor *> Destroyed;
	void (*Observer)(const char *event, AActor *actor) = nullptr;
};
extern FWorldEventStandIn WorldEventStandIn;
// The thing-spawned and thing-destroyed world events of an actor.
void E_WorldThingSpawned(AActor *actor);
void E_WorldThingDestroyed(AActor *actor);

struct event_t;
// Offers an input event to the handlers, last registered first; true when
// one takes it. No handler asks for input yet, so none takes it.
bool E_Responder(const event_t *ev);
// True while a handler wants the input of a user interface of its own. No
// handler does yet.
bool E_CheckUiProcessors();
// Destroys and creates again the static handlers (false) or those of the
// map (true).
void E_InitStaticHandlers(bool map);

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

#pragma once
// The input event queue: a ring of 128 events that the platform's input
// code and the joystick functions post into and the responders drain.

#include "platform/d_event.h"

constexpr int MAXEVENTS = 128;

extern event_t events[MAXEVENTS];
// Next slot to write and next slot to read, both modulo MAXEVENTS; the
// queue is empty when they are equal, so it holds at most MAXEVENTS - 1.
extern int eventhead;
extern int eventtail;

// Queues a copy of the event. Mouse motion in play turns the view at once
// and keeps in the event only what the tic command still needs. A post into
// a full ring is dropped, so that the events still pending survive.
void D_PostEvent(const event_t *ev);

// Hands every queued event to the console, the menus, the script event
// handlers and the game, stopping at the first that takes it. Events that a
// responder posts are handled in the same call.
void D_ProcessEvents();

// Removes the pending GUI key-down events up to and including the next
// character event.
void D_RemoveNextCharEvent();

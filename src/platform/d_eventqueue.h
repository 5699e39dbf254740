#pragma once
// The input event queue: a ring of 128 events that the platform's input
// code and the joystick functions post into and the responders drain.

#include "platform/d_event.h"

constexpr int MAXEVENTS = 128;

extern event_t events[MAXEVENTS];
// Next slot to write and next slot to read, both modulo MAXEVENTS; the
// queue is empty when they are equal.
extern int eventhead;
extern int eventtail;

// Queues a copy of the event.
void D_PostEvent(const event_t *ev);

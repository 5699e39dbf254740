#pragma once
// Spawning actors by class name.

#include "core/name.h"

class PClassActor;

// The actor class of that name; an unknown name or a class that is no actor
// class is a recoverable error.
PClassActor *ClassForSpawn(FName classname);

#pragma once
// The class checks the compile driver runs after every script has compiled.

// Checks every actor class, last made first; errors and warnings go to the
// script position counters.
void PostProcessActorClasses();

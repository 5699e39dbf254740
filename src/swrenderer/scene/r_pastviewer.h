#pragma once
// The view's memory of where a viewer was on the previous frame.

class AActor;

// Forgets the previous position of the viewer, so that the next frame does
// not interpolate from where another camera was.
void R_ClearPastViewer(AActor *actor);

// Forgets every actor the view was once rendered from.
void R_FreePastViewers();

#pragma once
// Running line specials when actors cross, push, hit or use lines.

#include "core/vectors.h"

class AActor;
struct line_t;

// Runs the line's special for an actor on side 0 (front) or 1 (back) when
// the activation kind (SPAC_ bits) is one the line answers to; optpos is
// where the activation happened. True when the special ran.
bool P_ActivateLine(line_t *line, AActor *mo, int side, int activationType, DVector3 *optpos = nullptr);
// What a predicting client does in place of P_ActivateLine.
bool P_PredictLine(line_t *line, AActor *mo, int side, int activationType);

// Starts the sector and line specials of a new level.
void P_SpawnSpecials();

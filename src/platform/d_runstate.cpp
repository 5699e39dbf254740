/*
 * Defines the run flags; as statics they start false and zero before start-up sets them.
 */
#include "platform/d_runstate.h"

bool batchrun;
int restart;
bool wantToRestart;
bool singletics;

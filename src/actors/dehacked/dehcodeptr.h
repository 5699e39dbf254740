#pragma once
// Parameterised code pointers: the wrapper that passes a frame's misc
// values to the real action.

struct FState;

// Makes the wrapper of the pointer of Aliases row alias for the state and
// makes it the state's action. Both misc values 0 keep the plain pointer.
void SetDehParams(FState *state, int alias);
// A new start may say again why a listing cannot be written.
void ResetDehParamsReport();
// Empties every table that a release empties, and the reference count.
void ClearDehSupportTables();

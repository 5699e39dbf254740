#pragma once
// What the least P_StartScript answers: 0 (nothing started) unless a test
// sets it, for instance to the result a script run at once would give.

extern int P_StartScriptStandInResult;

#pragma once
// What the least module loader answers: whether every loaded module is
// valid. Tests set it.

extern bool FBehaviorStandInAllGood;

#pragma once
// The title and demo sequence that runs while no game does.

class FTexture;

// The next step of the sequence is due at the next tic.
extern bool advancedemo;
// The full-screen page and the advisory drawn over it; null for none.
extern FTexture *Page;
extern FTexture *Advisory;
// Tics left on the current page.
extern int PageTics;

// Starts the sequence from its first step at the next tic.
void D_StartTitle();
void D_AdvanceDemo();
// Counts the page time down; once per tic in the demo-screen state.
void D_PageTicker();
// Runs the next step of the sequence.
void D_DoAdvanceDemo();

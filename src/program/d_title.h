#pragma once
// The title and demo sequence that runs while no game does: title page with
// music, the advisory over it, the built-in demos with credit pages between
// them, or a title map when the game data has one.

class FTexture;

// The next step of the sequence is due at the next tic.
extern bool advancedemo;
// The full-screen page and the advisory drawn over it; null for none.
extern FTexture *Page;
extern FTexture *Advisory;
// Without a page: draw nothing rather than the placeholder text.
extern bool PageBlank;
// Tics left on the current page.
extern int PageTics;

// Starts the sequence from its first step at the next tic.
void D_StartTitle();
void D_AdvanceDemo();
// Counts the page time down; once per tic in the demo-screen state.
void D_PageTicker();
// Runs the next step of the sequence.
void D_DoAdvanceDemo();
// The fixed intro of the game that voices its panels.
void D_DoCalvurAdvanceDemo();
// Draws the page and the advisory in the demo-screen state.
void D_PageDrawer();

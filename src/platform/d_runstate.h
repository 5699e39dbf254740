#pragma once
// How this run of the program goes, as the command line and the console set
// it: read by the services and the subsystems, driven by the start-up
// sequence and the main loop above them.

// Batch mode ("-errorlog"): no progress messages, and start-up ends before
// the main loop.
extern bool batchrun;
// Restarts done so far; 0 on the first start.
extern int restart;
// The "restart" command asks the main loop to return.
extern bool wantToRestart;
// Every pass of the main loop runs exactly one tic, whatever the clock.
extern bool singletics;

#pragma once
// The monotonic clock in seconds, for the timings that statistics pages and
// load reports show. Never goes back, unlike the wall clock.

double MonotonicSeconds();

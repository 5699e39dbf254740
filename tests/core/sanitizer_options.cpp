// The sanitizer's settings for the whole program of the core tests.

// Asking for an impossible size must reach the engine's own fatal path; the
// address sanitizer would otherwise report the request itself and abort. It
// still prints a warning line first, so the message is matched at any line.
extern "C" const char *__asan_default_options()
{
	return "allocator_may_return_null=1";
}

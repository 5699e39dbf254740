// The sanitizer's settings for the programs of the script VM tests.

// A block larger than 512 MB is refused with a null pointer, as a heap that
// has run out refuses it: scripts that grow an array below the engine's own
// array cap still meet a full heap. Nothing else these programs do asks for
// that much.
extern "C" const char *__asan_default_options()
{
	return "allocator_may_return_null=1:max_allocation_size_mb=512";
}

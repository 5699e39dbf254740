// The sanitizer's settings for the whole program of the program tests.

// SDL's video start-up leaves a buffer of the desktop message bus library
// behind that the leak checker would count against this program.
extern "C" const char *__lsan_default_suppressions()
{
	return "leak:libdbus-1.so\n";
}

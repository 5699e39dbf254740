// The one out-of-line part of the containers: their fatal error.

#include "core/tarray.h"

#include <unistd.h>

#include "core/i_error.h"

void TArrayTooLarge(uint64_t count, size_t elementSize)
{
	I_FatalError("TArray: %llu elements of %zu bytes are more than an array can hold",
	    static_cast<unsigned long long>(count), elementSize);
	// Only reached when the exit functions already run; the caller must not
	// go on writing past its storage.
	_exit(-1);
}

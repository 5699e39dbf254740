/*
 * Defines the global hashfile stream; as a global it starts out null.
 */
#include "platform/d_hashfile.h"

FILE *hashfile;

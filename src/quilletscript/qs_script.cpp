#include "quilletscript/qs_script.h"

// No legacy script runs yet, so there is no global scope to close.
void QS_Close()
{
}

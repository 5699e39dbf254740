#pragma once
// The printf-like formatter of scripts: String.Format, AppendFormat and the
// console's Printf.

#include "core/fstring.h"
#include "core/tarray.h"
#include "scripting/vm/vm.h"

// args[0] is the format, args[1] to args[numargs - 1] the values. A bad
// format or argument aborts the script with VMABORT_FORMAT_ERROR. The
// defaults and result slots are not used; the shape is the native one.
FString FStringFormat(VMValue *args, TArray<VMValue> &defaultparam, int numargs, VMReturn *ret, int numret);

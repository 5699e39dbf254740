// Where the native function records are: the linker gathers them into the
// section "areg" of the engine's module.

#include "scripting/vm/vm.h"

// Hidden, so that they always name this module's own section.
extern const AFuncDesc *const ARegSectionStart[] __asm__("__start_areg") __attribute__((visibility("hidden")));
extern const AFuncDesc *const ARegSectionStop[] __asm__("__stop_areg") __attribute__((visibility("hidden")));

const AFuncDesc *const *const ARegHead = ARegSectionStart;
const AFuncDesc *const *const ARegTail = ARegSectionStop;

// Where the registration records are: the linker gathers them into the
// sections "areg" (functions), "freg" (fields) and "greg" (properties) of
// the engine's module.

#include "scripting/vm/vm.h"

// Hidden, so that they always name this module's own sections.
extern const AFuncDesc *const ARegSectionStart[] __asm__("__start_areg") __attribute__((visibility("hidden")));
extern const AFuncDesc *const ARegSectionStop[] __asm__("__stop_areg") __attribute__((visibility("hidden")));
extern const FieldDesc *const FRegSectionStart[] __asm__("__start_freg") __attribute__((visibility("hidden")));
extern const FieldDesc *const FRegSectionStop[] __asm__("__stop_freg") __attribute__((visibility("hidden")));
extern const FPropertyInfo *const GRegSectionStart[] __asm__("__start_greg") __attribute__((visibility("hidden")));
extern const FPropertyInfo *const GRegSectionStop[] __asm__("__stop_greg") __attribute__((visibility("hidden")));

// The engine has no property of its own yet; an empty slot keeps the
// section, and so its bounds, in being.
__attribute__((section("greg"), used, retain)) const FPropertyInfo *const NoEngineProperty = nullptr;

const AFuncDesc *const *const ARegHead = ARegSectionStart;
const AFuncDesc *const *const ARegTail = ARegSectionStop;
const FieldDesc *const *const FRegHead = FRegSectionStart;
const FieldDesc *const *const FRegTail = FRegSectionStop;
const FPropertyInfo *const *const GRegHead = GRegSectionStart;
const FPropertyInfo *const *const GRegTail = GRegSectionStop;

namespace
{

// The engine's own sections come first.
struct EngineSections
{
	EngineSections()
	{
		FRecordSections<AFuncDesc>::Add(ARegHead, ARegTail);
		FRecordSections<FieldDesc>::Add(FRegHead, FRegTail);
		FRecordSections<FPropertyInfo>::Add(GRegHead, GRegTail);
	}
} engineSections;

} // namespace

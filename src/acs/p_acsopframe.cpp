// Operand helpers shared by the opcode families: string handles, code
// stream strings, class names, and the operands of the array prints.

#include "acs/p_acsopframe.h"

#include "acs/p_acs.h"
#include "actors/info.h"
#include "core/name.h"
#include "objects/dobjtype.h"
#include "playsim/actor.h"

bool PopPrintRange(const int32_t *stack, int &sp, bool withRange, int &arraynum, int &offset, int &count)
{
	// Every entry read is checked against the stack's size.
	auto at = [&](int index) -> int32_t {
		if (unsigned(index) >= unsigned(FACSStack::STACK_SIZE))
			I_Error("Out of bounds memory access in ACS VM");
		return stack[index];
	};
	int start = 0;
	count = 0x7FFFFFFF;
	int next = sp - 1;
	if (withRange)
	{
		count = at(next--);
		start = at(next--);
		if (count < 1 || start < 0)
		{
			// All four go, so all four must be there.
			at(sp - 4);
			sp -= 4;
			return false;
		}
	}
	arraynum = at(next--);
	offset = int(uint32_t(at(next--)) + uint32_t(start));
	sp = next + 1;
	return true;
}

const char *ACS_HandleText(int32_t handle)
{
	return FBehavior::StaticLookupString(uint32_t(handle));
}

int32_t ACS_DirectString(FBehavior *module, uint32_t index)
{
	return int32_t(uint32_t(module != nullptr ? module->LibraryBase : 0) | index);
}

PClassActor *ACS_ActorClass(const char *text, bool create)
{
	if (text == nullptr)
		return nullptr;
	PClass *cls = create ? PClass::FindClass(FName(text)) : PClass::FindClass(text);
	if (cls == nullptr || !cls->InheritsFrom(RUNTIME_CLASS(AActor)))
		return nullptr;
	return static_cast<PClassActor *>(cls);
}

#include "scripting/vm/vmfunction.h"

#include "objects/dobjtype.h"

TArray<VMFunction *> VMFunction::AllFunctions;

VMFunction::VMFunction(FName name) : Name(name)
{
	AllFunctions.Push(this);
}

void *VMFunction::operator new(size_t size)
{
	return ClassDataAllocator.Alloc(size);
}

void VMFunction::DestroyAll()
{
	for (VMFunction *func : AllFunctions)
		func->~VMFunction();
	AllFunctions.Clear();
}

// The descriptor kinds that lead from the object base to class descriptors.

#include "objects/types.h"

IMPLEMENT_CLASS(PTypeBase, false, false)
IMPLEMENT_CLASS(PType, false, false)
IMPLEMENT_CLASS(PCompoundType, false, false)
IMPLEMENT_CLASS(PNamedType, false, false)
IMPLEMENT_CLASS(PStruct, false, false)
IMPLEMENT_CLASS(PNativeStruct, false, false)

PType::PType(unsigned int size, unsigned int align) : Size(size), Align(align), DescriptiveText("Type")
{
}

PNamedType::PNamedType()
{
	DescriptiveText = "NamedType";
}

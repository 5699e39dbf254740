#include "player/p_pspr.h"

IMPLEMENT_CLASS(DPSprite, false, true)

IMPLEMENT_POINTERS_START(DPSprite)
IMPLEMENT_POINTER(Next)
IMPLEMENT_POINTERS_END

void DPSprite::OnDestroy()
{
	if (Next != nullptr)
		Next->Destroy();
	Next = nullptr;
}

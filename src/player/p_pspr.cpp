#include "player/p_pspr.h"
#include "player/d_player.h"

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

DPSprite *player_t::FindPSprite(int layer)
{
	for (DPSprite *pspr = psprites; pspr != nullptr; pspr = pspr->Next)
	{
		if (pspr->ID == layer)
			return pspr;
	}
	return nullptr;
}

#include "platform/i_input.h"

#include "textures/textures.h"

FTexture *CursorPicture;

bool I_SetCursor(FTexture *cursorpic)
{
	if (cursorpic != nullptr && cursorpic->UseType != TEXUSE_Null)
	{
		// SDL colour cursors are made from a 32 x 32 surface.
		if (cursorpic->Width > 32 || cursorpic->Height > 32)
			return false;
		CursorPicture = cursorpic;
		return true;
	}
	CursorPicture = nullptr;
	return true;
}

// No window reads input yet, so there is nothing to sample or post.
void I_StartFrame()
{
}

void I_StartTic()
{
}

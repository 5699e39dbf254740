#pragma once
// Switches: the texture of a used switch line shows its switch definition's
// frames, and a repeatable switch flips back to its pair after a while.

#include <cstdint>

#include "core/vectors.h"
#include "objects/dthinker.h"

struct FSwitchDef;
struct side_t;

// Shows the switch of the side's upper, else middle, else lower texture and
// plays its sound; useAgain (a repeatable special) and animated switches
// get a DActiveButton that plays the frames and the return. special (its
// low byte) picks the default sound. quest, when given, says whether the
// switch is a quest panel. False when the side shows no switch.
bool P_ChangeSwitchTexture(side_t *side, int useAgain, uint8_t special, bool *quest = nullptr);

// Plays the frames of a used switch on one side part, then, when it
// returns, its pair's frames. One button per side at a time.
class DActiveButton : public DThinker
{
	DECLARE_CLASS(DActiveButton, DThinker)
public:
	enum EWhere : int8_t
	{
		BUTTON_Top,
		BUTTON_Middle,
		BUTTON_Bottom,
		BUTTON_Nowhere = -1,
	};

	// The form a savegame restores into.
	DActiveButton();
	DActiveButton(side_t *side, int where, FSwitchDef *Switch, const DVector2 &pos, bool flippable);

	void Serialize(FSerializer &arc) override;
	void Tick() override;

	side_t *m_Side;
	int8_t m_Part;
	bool bFlippable;
	bool bReturning;
	FSwitchDef *m_SwitchDef;
	int32_t m_Frame;
	uint32_t m_Timer;
	DVector2 m_Pos;

protected:
	// Shows the next frame of the current definition and times it; true
	// when the button is done (the last frame of one that does not return).
	bool AdvanceFrame();
};

// Switch textures of used lines and the buttons that animate and return
// them.

#include "mapspecials/p_switch.h"

#include "core/m_random.h"
#include "maploader/r_defs.h"
#include "objects/serializer.h"
#include "sound/s_sound.h"
#include "textures/textures.h"

IMPLEMENT_CLASS(DActiveButton, false, false)

namespace
{

FRandom pr_switchanim("AnimSwitch");

// The voice channel, heard at the listener's height: a switch sound must
// not fade because the wall's middle lies below the player's ears.
constexpr int SwitchSoundChannel = 10;
constexpr float SwitchSoundAttenuation = 3.f;
// A repeatable switch flips back after a second.
constexpr uint32_t ButtonReturnTics = 35;

// Tics a frame shows: its least time plus a random share of its spread.
uint32_t FrameTics(const FSwitchDef::frame &frame)
{
	uint32_t tics = frame.MinTics;
	if (frame.RandomTics != 0)
		tics += uint32_t(pr_switchanim.GenRand32() % frame.RandomTics);
	return tics;
}

DVector2 LineMiddle(const line_t *line)
{
	return DVector2(line->v1->x + line->dx / 2, line->v1->y + line->dy / 2);
}

void PlaySwitchSound(const DVector2 &pos, FSoundID sound)
{
	S_Sound(DVector3(pos.X, pos.Y, 0), SwitchSoundChannel, sound, 1.f, SwitchSoundAttenuation);
}

bool IsExitSpecial(uint8_t special)
{
	return special == 243 || special == 244 || special == 74 || special == 75;
}

DActiveButton *FindButton(const side_t *side)
{
	FThinkerIterator it(RUNTIME_CLASS(DActiveButton));
	while (DThinker *thinker = it.Next())
	{
		auto *button = static_cast<DActiveButton *>(thinker);
		if (button->m_Side == side)
			return button;
	}
	return nullptr;
}

} // namespace

bool P_ChangeSwitchTexture(side_t *side, int useAgain, uint8_t special, bool *quest)
{
	int where;
	FSwitchDef *def;
	if ((def = TexMan.FindSwitch(side->GetTexture(side_t::top))) != nullptr)
		where = side_t::top;
	else if ((def = TexMan.FindSwitch(side->GetTexture(side_t::mid))) != nullptr)
		where = side_t::mid;
	else if ((def = TexMan.FindSwitch(side->GetTexture(side_t::bottom))) != nullptr)
		where = side_t::bottom;
	else
	{
		if (quest != nullptr)
			*quest = false;
		return false;
	}

	FSoundID sound(def->Sound);
	if (sound.GetIndex() == 0)
		sound = FSoundID(IsExitSpecial(special) ? "switches/exitbutn" : "switches/normbutn");

	side->SetTexture(where, def->Frames[0].Texture);
	bool playsound = true;
	if (useAgain != 0 || def->FrameCount > 1)
	{
		if (DActiveButton *button = FindButton(side))
		{
			// A second use of a running switch only hurries it on.
			button->m_Timer = 1;
			playsound = false;
		}
		else
		{
			auto *fresh = new DActiveButton(side, where, def, LineMiddle(side->linedef), useAgain != 0);
			fresh->m_Timer = def->FrameCount > 1 ? FrameTics(def->Frames[0]) : ButtonReturnTics;
		}
	}
	if (playsound)
		PlaySwitchSound(LineMiddle(side->linedef), sound);
	if (quest != nullptr)
		*quest = def->IsQuestPanel;
	return true;
}

DActiveButton::DActiveButton()
    : DThinker(STAT_DEFAULT), m_Side(nullptr), m_Part(BUTTON_Nowhere), bFlippable(false), bReturning(false),
      m_SwitchDef(nullptr), m_Frame(0), m_Timer(0)
{
}

DActiveButton::DActiveButton(side_t *side, int where, FSwitchDef *Switch, const DVector2 &pos, bool flippable)
    : DThinker(STAT_DEFAULT), m_Side(side), m_Part(int8_t(where)), bFlippable(flippable), bReturning(false),
      m_SwitchDef(Switch), m_Frame(0), m_Timer(0), m_Pos(pos)
{
}

void DActiveButton::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "side", m_Side, static_cast<side_t **>(nullptr));
	::Serialize(arc, "part", m_Part, static_cast<int8_t *>(nullptr));

	// A definition is known by its key texture; the registry may have
	// been rebuilt since the game was saved.
	FTextureID key = m_SwitchDef != nullptr ? m_SwitchDef->KeyTexture : FTextureID(-1);
	::Serialize(arc, "switchdef", key, static_cast<FTextureID *>(nullptr));
	if (arc.isReading())
		m_SwitchDef = key.Exists() ? TexMan.FindSwitch(key) : nullptr;

	::Serialize(arc, "frame", m_Frame, static_cast<int32_t *>(nullptr));
	::Serialize(arc, "timer", m_Timer, static_cast<uint32_t *>(nullptr));
	::Serialize(arc, "fippable", bFlippable, static_cast<bool *>(nullptr));
	if (arc.BeginArray("pos"))
	{
		// Older saves hold only x.
		const unsigned count = arc.isReading() ? arc.ArraySize() : 2;
		if (count > 0)
			::Serialize(arc, nullptr, m_Pos.X, static_cast<double *>(nullptr));
		if (count > 1)
			::Serialize(arc, nullptr, m_Pos.Y, static_cast<double *>(nullptr));
		arc.EndArray();
	}
	::Serialize(arc, "returning", bReturning, static_cast<bool *>(nullptr));
}

void DActiveButton::Tick()
{
	if (m_SwitchDef == nullptr)
	{
		Destroy();
		return;
	}
	FSwitchDef *def = bReturning ? m_SwitchDef->Partner : m_SwitchDef;
	// A savegame may hold a button that no longer fits its side or its
	// definition.
	if (def == nullptr || m_Side == nullptr || m_Part < BUTTON_Top || m_Part > BUTTON_Bottom || m_Frame < -1 ||
	    m_Frame >= int(def->FrameCount))
	{
		Destroy();
		return;
	}
	if (--m_Timer != 0)
		return;

	if (m_Frame + 1 == def->FrameCount)
	{
		// The last frame has shown its time: play the pair back.
		bReturning = true;
		def = def->Partner;
		if (def == nullptr)
		{
			Destroy();
			return;
		}
		m_Frame = -1;
		FSoundID sound(def->Sound);
		if (sound.GetIndex() == 0)
			sound = FSoundID("switches/normbutn");
		PlaySwitchSound(m_Pos, sound);
		bFlippable = false;
	}
	const bool finished = AdvanceFrame();
	m_Side->SetTexture(m_Part, def->Frames[m_Frame].Texture);
	if (finished)
		Destroy();
}

bool DActiveButton::AdvanceFrame()
{
	FSwitchDef *def = bReturning ? m_SwitchDef->Partner : m_SwitchDef;
	m_Frame++;
	if (m_Frame == def->FrameCount - 1)
	{
		if (!bFlippable)
			return true;
		m_Timer = ButtonReturnTics;
	}
	else
	{
		m_Timer = FrameTics(def->Frames[m_Frame]);
	}
	return false;
}

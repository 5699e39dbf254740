// Sliding doors: the ceiling jumps open at once, and the door is drawn as
// middle-texture frames on its lines, which block while the frames play.

#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_doors.h"
#include "mapspecials/p_tags.h"
#include "objects/dobjtype.h"
#include "objects/serializer.h"
#include "playsim/actor.h"
#include "sound/world/s_sndseq.h"
#include "textures/textures.h"

IMPLEMENT_CLASS(DAnimatedDoor, false, false)

namespace
{

// A ceiling jump that fits any door in one step.
constexpr double SlideJump = 2048;

// The middle part takes from the upper part what it lacks, so that a door
// drawn only as an upper texture shows its frames where it stood.
void SlideMiddleFromUpper(side_t *side)
{
	side_t::part &mid = side->textures[side_t::mid];
	const side_t::part &top = side->textures[side_t::top];
	if (mid.texture.isNull())
		mid.texture = top.texture;
	if (mid.xOffset == 0)
		mid.xOffset = top.xOffset;
	if (mid.yOffset == 0)
		mid.yOffset = top.yOffset;
	if (mid.xScale == 1 && top.xScale != 0)
		mid.xScale = top.xScale;
	if (mid.yScale == 1 && top.yScale != 0)
		mid.yScale = top.yScale;
}

// The door's height from its upper texture, rounded half up; 64 without
// one.
int SlideHeight(const line_t *line)
{
	const FTexture *tex = TexMan[line->sidedef[0]->GetTexture(side_t::top)];
	if (tex == nullptr)
		return 64;
	const int32_t t = TruncToInt32(2 * tex->Height / tex->ScaleY);
	return (t >> 1) + (t & 1);
}

FDoorAnimation *SlideAnimation(const line_t *line)
{
	if (line->sidedef[0] == nullptr)
		return nullptr;
	return TexMan.FindAnimatedDoor(line->sidedef[0]->GetTexture(side_t::top));
}

// The timer runs out on the tic it was 0 before its decrement.
bool SlideTimerOut(int &timer)
{
	const bool out = timer == 0;
	timer = int(unsigned(timer) - 1u);
	return out;
}

} // namespace

DAnimatedDoor::DAnimatedDoor(sector_t *sector, line_t *line, int speed, int delay, FDoorAnimation *anim,
    EADType type)
    : DMovingCeiling(sector, false), line1(line), line2(line), dooranim(anim), type(type), speed(speed), delay(delay)
{
	const FTextureID upper = line->sidedef[0]->GetTexture(side_t::top);
	for (int i = 0; i < sector->linecount; i++)
	{
		line_t *other = sector->Lines[i];
		if (other != line && other->sidedef[0] != nullptr && other->sidedef[0]->GetTexture(side_t::top) == upper)
		{
			line2 = other;
			break;
		}
	}
	SlideMiddleFromUpper(line1->sidedef[0]);
	SlideMiddleFromUpper(line2->sidedef[0]);
	const int height = SlideHeight(line1);

	status = type == adClose ? 1 : 0;
	timer = speed;
	frame = 0;
	setblock1 = (line1->flags & ML_BLOCKING) != 0;
	setblock2 = (line2->flags & ML_BLOCKING) != 0;
	line1->flags |= ML_BLOCKING;
	line2->flags |= ML_BLOCKING;
	botdist = sector->ceilingplane.D;
	sector->MoveCeiling(SlideJump, sector->ceilingplane.D - height * sector->ceilingplane.normal.Z, -1, 1, false);

	if (type == adOpenClose && anim->OpenSound != NAME_None)
		SN_StartSequence(sector, CHAN_INTERIOR, anim->OpenSound, 1);
}

void DAnimatedDoor::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "line1", line1, static_cast<line_t **>(nullptr));
	::Serialize(arc, "line2", line2, static_cast<line_t **>(nullptr));
	SerializeField(arc, "frame", frame);
	SerializeField(arc, "timer", timer);
	::Serialize(arc, "botdist", botdist, static_cast<double *>(nullptr));
	SerializeField(arc, "status", status);
	SerializeField(arc, "speed", speed);
	SerializeField(arc, "delay", delay);
	::Serialize(arc, "dooranim", dooranim, static_cast<FDoorAnimation **>(nullptr));
	SerializeField(arc, "setblock1", setblock1);
	SerializeField(arc, "setblock2", setblock2);
	SerializeField(arc, "type", type);
}

const char *DAnimatedDoor::InvalidSavedKey() const
{
	if (const char *key = Super::InvalidSavedKey())
		return key;
	if (line1 == nullptr)
		return "line1";
	if (line2 == nullptr)
		return "line2";
	// The frame steps one at a time between before the first and after the
	// last; any other would be shown from outside the animation.
	if (dooranim != nullptr && (frame < -1 || frame > int(dooranim->FrameCount)))
		return "frame";
	return nullptr;
}

bool DAnimatedDoor::StartClosing()
{
	if (sector->touching_thinglist != nullptr)
		return false;
	const double cur = sector->ceilingplane.D;
	if (sector->MoveCeiling(SlideJump, botdist, 0, -1, false) == PlaneMoveResult::Crushed)
		return false;
	sector->MoveCeiling(SlideJump, cur, -1, 1, false);

	line1->flags |= ML_BLOCKING;
	line2->flags |= ML_BLOCKING;
	if (dooranim->CloseSound != NAME_None)
		SN_StartSequence(sector, CHAN_CEILING, dooranim->CloseSound, 1);
	status = 2;
	timer = speed;
	return true;
}

// A line without a second side shows its frame on the one it has.
void DAnimatedDoor::ShowFrame()
{
	timer = speed;
	const FTextureID pic = dooranim->FrameTextures[frame];
	for (line_t *line : {line1, line2})
	{
		for (side_t *side : line->sidedef)
		{
			if (side != nullptr)
				side->SetTexture(side_t::mid, pic);
		}
	}
}

void DAnimatedDoor::Finish()
{
	sector->ceilingdata = nullptr;
	Destroy();
}

void DAnimatedDoor::Tick()
{
	if (dooranim == nullptr)
	{
		Finish();
		return;
	}
	const bool out = SlideTimerOut(timer);
	switch (status)
	{
	case 0:
		if (!out)
			break;
		// An animation without frames opens at once.
		if (++frame < dooranim->FrameCount)
		{
			ShowFrame();
			break;
		}
		line1->flags &= ~ML_BLOCKING;
		line2->flags &= ~ML_BLOCKING;
		if (delay == 0)
		{
			Finish();
			break;
		}
		timer = delay;
		status = 1;
		break;

	case 1:
		if ((type == adClose || out) && !StartClosing())
			timer = delay;
		break;

	case 2:
		if (!out)
			break;
		if (--frame >= 0 && frame < dooranim->FrameCount)
		{
			ShowFrame();
			break;
		}
		sector->MoveCeiling(SlideJump, botdist, -1, -1, false);
		Finish();
		if (!setblock1)
			line1->flags &= ~ML_BLOCKING;
		if (!setblock2)
			line2->flags &= ~ML_BLOCKING;
		break;

	default:
		Finish();
		break;
	}
}

bool EV_SlidingDoor(line_t *line, AActor *thing, int tag, int speed, int delay, DAnimatedDoor::EADType type)
{
	if (tag == 0)
	{
		// A door line without a back has no door behind it.
		if (line == nullptr || line->backsector == nullptr)
			return false;
		sector_t *sec = line->backsector;
		if (DSectorEffect *mover = sec->ceilingdata.Get())
		{
			if (thing == nullptr || thing->player == nullptr)
				return false;
			DAnimatedDoor *door = exact_cast<DAnimatedDoor>(mover);
			return door != nullptr && door->status == 1 && door->StartClosing();
		}
		if (type == DAnimatedDoor::adClose)
			return false;
		FDoorAnimation *anim = SlideAnimation(line);
		if (anim == nullptr)
			return false;
		new DAnimatedDoor(sec, line, speed, delay, anim, type);
		return true;
	}

	bool made = false;
	FSectorTagIterator it(tag);
	for (int secnum; (secnum = it.Next()) >= 0;)
	{
		sector_t *sec = &level.sectors[secnum];
		if (DSectorEffect *mover = sec->ceilingdata.Get())
		{
			DAnimatedDoor *door = exact_cast<DAnimatedDoor>(mover);
			if (door != nullptr && door->status == 1)
				door->StartClosing();
			continue;
		}
		if (type == DAnimatedDoor::adClose)
			continue;
		for (int i = 0; i < sec->linecount; i++)
		{
			line_t *doorline = sec->Lines[i];
			FDoorAnimation *anim = doorline->backsector != nullptr ? SlideAnimation(doorline) : nullptr;
			if (anim != nullptr)
			{
				new DAnimatedDoor(sec, doorline, speed, delay, anim, type);
				made = true;
				break;
			}
		}
	}
	return made;
}

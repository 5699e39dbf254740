// The decal animators' thinkers and how each animator of the library starts
// them.

#include "combat/a_decalanim.h"

#include <cstdint>

#include "combat/a_decals.h"
#include "combat/decallib.h"
#include "gameflow/g_level.h"
#include "network/b_bot.h"
#include "objects/serializer.h"

IMPLEMENT_CLASS(DDecalThinker, false, true)
IMPLEMENT_POINTERS_START(DDecalThinker)
IMPLEMENT_POINTER(TheDecal)
IMPLEMENT_POINTERS_END
IMPLEMENT_CLASS(DDecalFader, false, false)
IMPLEMENT_CLASS(DDecalStretcher, false, false)
IMPLEMENT_CLASS(DDecalSlider, false, false)
IMPLEMENT_CLASS(DDecalColorer, false, false)

namespace
{

// Map times wrap as 32-bit numbers do rather than overflow: a delay of
// years read from a definition must not be undefined.
int AnimTimeAfter(int time, int delay)
{
	// The sum is done in unsigned 32 bits and cast back, so time 2147483000 plus delay 1000 wraps
	// to -2147483296 instead of overflowing a signed int.
	return int(int32_t(uint32_t(time) + uint32_t(delay)));
}

// How far from start to end now lies, 0 to 1; the caller has made sure
// that start <= now < end.
double AnimFraction(int now, int start, int end)
{
	// Both differences are taken in 64 bits, so they cannot overflow int even when start and end
	// lie far apart. With start 100, end 200 and now 150 this gives 0.5.
	return double(int64_t(now) - start) / double(int64_t(end) - start);
}

} // namespace

// --- the common part ---

DDecalThinker::DDecalThinker(DBaseDecal *decal) : DThinker(STAT_DECALTHINKER), TheDecal(decal) {}

void DDecalThinker::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "thedecal", TheDecal);
}

bool DDecalThinker::DecalStillThere()
{
	// A destroyed decal reads as null.
	if (TheDecal == nullptr)
	{
		TheDecal = nullptr;
		// The thinker destroys itself here, so on false every caller returns at once without
		// touching TheDecal.
		Destroy();
		return false;
	}
	return true;
}

bool DDecalThinker::Waiting(int startTime) const
{
	// The freeze holds the animation, but the map time it compares with keeps its meaning. After
	// the wait, each animator computes its progress from level.maptime and not from the ticks it
	// has actually run.
	return level.maptime < startTime || bglobal.Freeze;
}

// --- fader ---

void DDecalFader::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "starttime", StartTime);
	SerializeField(arc, "endtime", EndTime);
	SerializeField(arc, "starttrans", StartTrans);
}

void DDecalFader::Tick()
{
	if (!DecalStillThere() || Waiting(StartTime))
		return;
	// At or past the end time the fader removes the decal along with itself.
	if (level.maptime >= EndTime)
	{
		TheDecal->Destroy();
		Destroy();
		return;
	}
	// The starting alpha is read on the first tick after the wait, not when the thinker is made,
	// so any change to the decal's alpha before then is faded from.
	if (StartTrans == -1)
		StartTrans = TheDecal->Alpha;
	// Alpha falls linearly to 0 at EndTime. With StartTrans 1, StartTime 100, EndTime 200 and
	// maptime 150, it becomes 1 * 50 / 100 = 0.5. An empty span never reaches this line, because
	// the end check above catches it first.
	TheDecal->Alpha = StartTrans * double(int64_t(EndTime) - level.maptime) / double(int64_t(EndTime) - StartTime);
}

// --- stretcher ---

void DDecalStretcher::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "starttime", StartTime);
	SerializeField(arc, "endtime", EndTime);
	SerializeField(arc, "goalx", GoalX);
	SerializeField(arc, "startx", StartX);
	SerializeField(arc, "stretchx", StretchX);
	SerializeField(arc, "goaly", GoalY);
	SerializeField(arc, "starty", StartY);
	SerializeField(arc, "stretchy", StretchY);
	SerializeField(arc, "started", Started);
}

void DDecalStretcher::Tick()
{
	if (!DecalStillThere() || Waiting(StartTime))
		return;
	// At the end the goals are set exactly, so the last step cannot stop short of them.
	if (level.maptime >= EndTime)
	{
		if (StretchX)
			TheDecal->ScaleX = GoalX;
		if (StretchY)
			TheDecal->ScaleY = GoalY;
		Destroy();
		return;
	}
	// The start scales are read on the first active tick. Started and both starts are saved, so a
	// load in mid-stretch keeps the original starting values.
	if (!Started)
	{
		Started = true;
		StartX = TheDecal->ScaleX;
		StartY = TheDecal->ScaleY;
	}
	const double f = AnimFraction(level.maptime, StartTime, EndTime);
	if (StretchX)
		TheDecal->ScaleX = StartX + (GoalX - StartX) * f;
	if (StretchY)
		TheDecal->ScaleY = StartY + (GoalY - StartY) * f;
}

// --- slider ---

void DDecalSlider::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "starttime", StartTime);
	SerializeField(arc, "endtime", EndTime);
	SerializeField(arc, "disty", DistY);
	SerializeField(arc, "starty", StartY);
	SerializeField(arc, "started", Started);
}

void DDecalSlider::Tick()
{
	if (!DecalStillThere() || Waiting(StartTime))
		return;
	// Unlike the stretcher, the slider reads its start height before the end check. A slider whose
	// first active tick is already past its end therefore still moves the decal by exactly DistY
	// from where it was.
	if (!Started)
	{
		Started = true;
		StartY = TheDecal->Z;
	}
	if (level.maptime >= EndTime)
	{
		TheDecal->Z = StartY + DistY;
		Destroy();
		return;
	}
	TheDecal->Z = StartY + DistY * AnimFraction(level.maptime, StartTime, EndTime);
}

// --- colour changer ---

void DDecalColorer::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "starttime", StartTime);
	SerializeField(arc, "endtime", EndTime);
	SerializeField(arc, "startcolor", StartColor);
	SerializeField(arc, "goalcolor", GoalColor);
}

void DDecalColorer::Tick()
{
	if (!DecalStillThere())
		return;
	// A decal whose style has no fixed colour has no shade to change, so the colourer ends at
	// once, even before its start time.
	if (!(TheDecal->RenderStyle.Flags & STYLEF_FixedColor))
	{
		Destroy();
		return;
	}
	if (Waiting(StartTime))
		return;
	if (level.maptime >= EndTime)
	{
		TheDecal->SetShade(GoalColor);
		Destroy();
		return;
	}
	// On the first active tick the decal's current RGB becomes the start. A change to the same
	// colour ends here without touching the decal.
	if ((StartColor & 0xFF000000) == 0xFF000000)
	{
		StartColor = TheDecal->AlphaColor & 0xFFFFFF;
		if (StartColor == GoalColor)
		{
			Destroy();
			return;
		}
	}
	// Signed integer steps, truncated toward zero; the products cannot
	// overflow in 64 bits.
	const int64_t done = int64_t(level.maptime) - StartTime;
	const int64_t span = int64_t(EndTime) - StartTime;
	int channels[3];
	for (int i = 0; i < 3; i++)
	{
		const int shift = 16 - 8 * i;
		const int64_t from = (StartColor >> shift) & 0xFF;
		const int64_t to = (GoalColor >> shift) & 0xFF;
		// Each channel, red first, moves linearly. From 0x20 to 0xA0 with done 30 of span 120, it
		// gives 32 + 128 * 30 / 120 = 64.
		channels[i] = int(from + (to - from) * done / span);
	}
	TheDecal->SetShade(channels[0], channels[1], channels[2]);
}

// --- the animators of the library ---

DThinker *FDecalFaderAnim::CreateThinker(DBaseDecal *decal, side_t *) const
{
	auto *fader = new DDecalFader(decal);
	// The start lies DecayStart tics after now and the end DecayTime tics after that; both wrap as
	// AnimTimeAfter does.
	fader->StartTime = AnimTimeAfter(level.maptime, DecayStart);
	fader->EndTime = AnimTimeAfter(fader->StartTime, DecayTime);
	fader->StartTrans = -1;
	return fader;
}

DThinker *FDecalStretcherAnim::CreateThinker(DBaseDecal *decal, side_t *) const
{
	auto *stretcher = new DDecalStretcher(decal);
	stretcher->StartTime = AnimTimeAfter(level.maptime, StretchStart);
	stretcher->EndTime = AnimTimeAfter(stretcher->StartTime, StretchTime);
	// A negative goal leaves that axis alone; its goal is then set to zero and never read.
	stretcher->StretchX = GoalX >= 0;
	stretcher->GoalX = stretcher->StretchX ? GoalX : 0;
	stretcher->StretchY = GoalY >= 0;
	stretcher->GoalY = stretcher->StretchY ? GoalY : 0;
	stretcher->Started = false;
	return stretcher;
}

DThinker *FDecalSliderAnim::CreateThinker(DBaseDecal *decal, side_t *) const
{
	auto *slider = new DDecalSlider(decal);
	slider->StartTime = AnimTimeAfter(level.maptime, SlideStart);
	slider->EndTime = AnimTimeAfter(slider->StartTime, SlideTime);
	slider->DistY = DistY;
	slider->Started = false;
	return slider;
}

DThinker *FDecalColorerAnim::CreateThinker(DBaseDecal *decal, side_t *) const
{
	auto *colorer = new DDecalColorer(decal);
	colorer->StartTime = AnimTimeAfter(level.maptime, FadeStart);
	colorer->EndTime = AnimTimeAfter(colorer->StartTime, FadeTime);
	// StartColor is marked as unread, so the colourer takes the decal's own shade when it starts.
	colorer->StartColor = 0xFF000000;
	colorer->GoalColor = GoalColor;
	return colorer;
}

DThinker *FDecalCombinerAnim::CreateThinker(DBaseDecal *decal, side_t *wall) const
{
	DThinker *last = nullptr;
	// Each member animator starts its own thinker on the same decal, and members outside the list
	// or null are skipped. Only the last thinker made is returned, or null if none was made.
	for (int i = 0; i < MemberCount; i++)
	{
		const unsigned index = unsigned(MemberStart + i);
		if (index < AnimatorList.Size() && AnimatorList[index] != nullptr)
			last = AnimatorList[index]->CreateThinker(decal, wall);
	}
	return last;
}

/*
 * Defines the display globals and records draw calls: Record appends an FDrawCall with its tags
 * only while RecordDrawCalls is set, and HasTag and TagValue scan a call's tags in order, so the
 * first match wins.
 */
#include "video/v_video.h"

DFrameBuffer *screen;

int DisplayWidth;
int DisplayHeight;
int CleanXfac = 1;
int CleanYfac = 1;
int BorderTopRefresh;
int BorderNeedRefresh;

bool FDrawCall::HasTag(EDrawTag tag) const
{
	for (const FDrawTag &entry : Tags)
	{
		if (entry.Tag == tag)
			return true;
	}
	return false;
}

double FDrawCall::TagValue(EDrawTag tag, double def) const
{
	for (const FDrawTag &entry : Tags)
	{
		if (entry.Tag == tag)
			return entry.Value;
	}
	return def;
}

bool DCanvas::RecordDrawCalls = false;

FDrawCall *DCanvas::Record(EDrawCallKind kind, std::initializer_list<FDrawTag> tags)
{
	if (!RecordDrawCalls)
		return nullptr;
	// Push returns the new entry's index, and the reference is taken only after the push.
	FDrawCall &call = DrawCalls[DrawCalls.Push(FDrawCall())];
	call.Kind = kind;
	for (const FDrawTag &tag : tags)
		call.Tags.Push(tag);
	return &call;
}

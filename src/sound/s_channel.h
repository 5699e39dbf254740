#pragma once
// The sound core's channel records: one per sound that plays, waits to be
// restarted or is kept for a savegame.

#include "sound/i_soundrenderer.h"
#include "sound/s_sound.h"

// The core's fields follow the back end's head.
struct FSoundChan : public FISoundChannel
{
	FSoundChan *NextChan;  // next record of the list that holds this one
	FSoundChan **PrevChan; // the link that points at this record
	FSoundID SoundID;      // the sound played, after links were resolved
	FSoundID OrgID;        // the sound asked for
};

// The records in use, newest first. No sound starts yet, so the list holds
// only what a caller links in.
extern FSoundChan *Channels;

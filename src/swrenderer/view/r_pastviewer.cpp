/*
 * Keeps one past-view entry per camera actor in ViewerHistory and the current tic's portal
 * crossings in PortalPathPoints, both file-wide arrays. R_ResetViewInterpolation sets
 * NoInterpolateView, and the next R_RebuildViewInterpolation clears it and copies the camera's
 * last snapshot into its start.
 */
#include "swrenderer/view/r_pastviewer.h"

#include "player/d_player.h"

TArray<InterpolationViewer> ViewerHistory;
TArray<DVector3a> PortalPathPoints;
bool NoInterpolateView;

InterpolationViewer *FindPastViewer(AActor *actor)
{
	for (InterpolationViewer &viewer : ViewerHistory)
	{
		if (viewer.actor == actor)
			return &viewer;
	}
	InterpolationViewer entry;
	entry.actor = actor;
	PortalPathPoints.Clear();
	// Push returns the new index; the pointer points into ViewerHistory, so a later Push can move
	// the entry.
	return &ViewerHistory[ViewerHistory.Push(entry)];
}

void R_ClearPastViewer(AActor *actor)
{
	PortalPathPoints.Clear();
	for (unsigned i = 0; i < ViewerHistory.Size(); i++)
	{
		if (ViewerHistory[i].actor == actor)
		{
			// The last entry takes the place of the removed one.
			ViewerHistory[i] = ViewerHistory.Last();
			ViewerHistory.Pop();
			return;
		}
	}
}

void R_FreePastViewers()
{
	PortalPathPoints.Clear();
	ViewerHistory.Clear();
}

void R_ResetViewInterpolation()
{
	PortalPathPoints.Clear();
	NoInterpolateView = true;
}

bool R_GetViewInterpolationStatus()
{
	return NoInterpolateView;
}

void R_RebuildViewInterpolation(player_t *player)
{
	// Reading a camera that is being destroyed clears it from the player.
	if (player == nullptr || player->camera == nullptr)
		return;
	if (!NoInterpolateView)
		return;
	NoInterpolateView = false;
	InterpolationViewer *iview = FindPastViewer(player->camera);
	// With from equal to to, the next frame shows no motion.
	iview->from = iview->to;
	PortalPathPoints.Clear();
}

void R_AddInterpolationPoint(const DVector3a &vec)
{
	PortalPathPoints.Push(vec);
}

void R_ClearInterpolationPath()
{
	PortalPathPoints.Clear();
}

// The three popups of an SBARINFO script: sliding in from the bottom,
// pushing the bar up, or fading.

#include <algorithm>

#include "statusbar/sbarinfo.h"

void Popup::init()
{
	X = Width;
	Y = Height;
	if (Transition == TRANSITION_SlideInBottom || Transition == TRANSITION_PushUp)
	{
		X = 0;
	}
	else if (Transition == TRANSITION_Fade)
	{
		Alpha = 0;
		X = 0;
		Y = 0;
	}
}

void Popup::open()
{
	Opened = true;
	Moving = true;
}

void Popup::close()
{
	Opened = false;
	Moving = true;
}

void Popup::tick()
{
	if (Transition == TRANSITION_SlideInBottom || Transition == TRANSITION_PushUp)
	{
		if (Moving)
		{
			const int y0 = Y;
			// A step is at least one pixel: a speed of 0 or below would
			// leave the popup moving for ever, and with it every popup of
			// the bar. It never goes past either end.
			if (Opened)
			{
				if (Y > 0)
					Y -= std::clamp(Speed, 1, Y);
			}
			else if (Height - Y > 0)
			{
				Y += std::clamp(Speed, 1, Height - Y);
			}
			if (Transition == TRANSITION_PushUp)
				DisplacementY += Y - y0;
		}
		Moving = Y != 0 && Y != Height;
	}
	else if (Transition == TRANSITION_Fade)
	{
		if (Moving)
			Alpha = std::clamp(Opened ? Alpha + FadeInSpeed : Alpha - FadeOutSpeed, 0.0, 1.0);
		Moving = Alpha != 0 && Alpha != 1;
	}
	else
	{
		X = Opened ? 0 : Width;
		Y = Opened ? 0 : Height;
		Moving = false;
	}
}

#include "statusbar/sbar.h"

DBaseStatusBar *StatusBar;

DHUDMessage::DHUDMessage(FFont *font, const char *text, float x, float y, int hudwidth, int hudheight,
    EColorRange textColor, float holdTime)
	: Font(font), Text(text), Left(x), Top(y), HUDWidth(hudwidth), HUDHeight(hudheight), TextColor(textColor),
	  HoldTime(holdTime)
{
}

void DHUDMessage::Destroy()
{
	delete this;
}

DBaseStatusBar::~DBaseStatusBar()
{
	for (Attached &attached : Messages)
		attached.Message->Destroy();
}

void DBaseStatusBar::AttachMessage(DHUDMessage *msg, unsigned int id, int layer)
{
	if (DHUDMessage *old = DetachMessage(id))
		old->Destroy();
	Messages.Push(Attached{id, layer, msg});
}

DHUDMessage *DBaseStatusBar::DetachMessage(unsigned int id)
{
	for (unsigned i = 0; i < Messages.Size(); i++)
	{
		if (Messages[i].Id == id)
		{
			DHUDMessage *msg = Messages[i].Message;
			Messages.Delete(i);
			return msg;
		}
	}
	return nullptr;
}

#pragma once
// What a position check of an actor found. Scripts make one as a local and
// pass it to the movement functions; its members come with the movement
// code.

struct FCheckPosition
{
};

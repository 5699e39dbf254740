#pragma once
// Work done for a script may ask for more heap than there is; that ends the
// script, not the program. While an FAllocFailureThrows lives on the calling
// thread, an M_Malloc or M_Realloc that finds no memory throws
// std::bad_alloc instead of taking the fatal path, and leaves the block it
// was given as it was (still counted). The script VM turns the exception
// into its abort.

class FAllocFailureThrows
{
public:
	FAllocFailureThrows();
	~FAllocFailureThrows();
	FAllocFailureThrows(const FAllocFailureThrows &) = delete;
	FAllocFailureThrows &operator=(const FAllocFailureThrows &) = delete;

private:
	bool Outer;
};

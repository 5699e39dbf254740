#pragma once
// The incremental tri-colour collector. Every collected object is white
// (not reached yet), gray (reached, its references not scanned yet, on the
// gray list) or black (reached and scanned). Marking runs in bounded steps
// between tics; the write barrier keeps the one invariant the steps rely on:
// while marking, no black object points to a white one.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/foundationimports.h"
#include "core/m_alloc.h"

class DObject;

namespace GC
{

// Phases of a cycle.
enum EGCState
{
	GCS_Pause,
	GCS_Propagate,
	GCS_Sweep,
	GCS_Finalize,
};

// Counters of allocated bytes are host-sized, like AllocBytes itself.
extern size_t Threshold;   // a step is due when AllocBytes reaches it
extern size_t Estimate;    // bytes in use after the last collection
extern size_t Dept;        // how far allocation has run ahead of collection

extern DObject *Root;      // every collected object, linked through NextObject
extern DObject *Gray;      // the gray list, linked through NextGray
extern DObject **SweepPos; // the link that leads to the next object to sweep
extern DObject *SoftRoots; // head object; every object after it is a soft root

extern int State;
// The current white bit (0x1 or 0x2) plus the fixed bit 0x8, which stays set
// so that the dead test of the sweep never matches a fixed object.
extern int CurrentWhite;
extern int StepCount;
extern int StepMul;
extern int Pause;

// Set by the exit path before its last collection: no root is marked any
// more, so that collection frees every object.
extern bool FinalGC;

// One bounded increment of collection work.
void Step();
// Finishes the running cycle and runs one complete cycle.
void FullGC();
void SetThreshold();

// The slow path of the write barrier; call WriteBarrier instead.
void Barrier(DObject *pointing, DObject *pointed);

// A null or released target is left alone, a destroyed one clears the
// stored pointer, a white one turns gray and joins the gray list.
void Mark(DObject **obj);
void MarkArray(DObject **obj, size_t count);

template<class T>
inline void Mark(T *&obj)
{
	static_assert(std::is_base_of_v<DObject, T>, "only collected objects are marked");
	Mark(reinterpret_cast<DObject **>(&obj));
}

void AddSoftRoot(DObject *obj);
void DelSoftRoot(DObject *obj);
void DelSoftRootHead();

// The due test of the main loop, the network update and the thinker runner.
inline void CheckGC()
{
	if (AllocBytes >= Threshold)
		Step();
}

// The holder form: after storing obj into a field of holder.
inline void WriteBarrier(DObject *holder, DObject *obj);
// The root form: after storing obj into something that is not a collected
// object (a global, a list head).
inline void WriteBarrier(DObject *obj);

// Roots that the object code and the script machine keep in files of their
// own. The layers above hold the rest, which come through
// FoundationImports.GCRoots; the start of every cycle marks them all in one
// fixed order.
void MarkEventHandlers(); // the ends of the event handler list
void MarkOpenReaders();   // the objects of savegame readers still open

} // namespace GC

// A collected-object pointer field. It has the size and layout of a plain
// pointer, so the pointer-offset lists of a class and GC::Mark apply to it
// unchanged (T must derive from DObject without other bases in front of it).
// Reading it applies the read rule of collected objects: a destroyed target
// reads as null and the field is cleared on the spot. Every store through it,
// copies included, applies the root form of the write barrier, which needs no
// holder and grays whatever the holder form would.
template<class T>
class TGCPtr
{
public:
	TGCPtr() = default;
	TGCPtr(std::nullptr_t) {}
	TGCPtr(T *obj) : Ptr(obj) { Barrier(); }
	TGCPtr(const TGCPtr &other) : Ptr(other.Get()) { Barrier(); }

	TGCPtr &operator=(T *obj)
	{
		Ptr = obj;
		Barrier();
		return *this;
	}
	TGCPtr &operator=(const TGCPtr &other)
	{
		Ptr = other.Get();
		Barrier();
		return *this;
	}
	TGCPtr &operator=(std::nullptr_t)
	{
		Ptr = nullptr;
		return *this;
	}

	T *Get() const
	{
		if (Ptr != nullptr && IsDestroyed())
			Ptr = nullptr;
		return Ptr;
	}
	// The stored value without the read rule, for the collector's own walks.
	T *ForceGet() const { return Ptr; }

	operator T *() const { return Get(); }
	T *operator->() const { return Get(); }
	T &operator*() const { return *Get(); }

	bool operator==(const TGCPtr &other) const { return Get() == other.Get(); }
	// A template, so that a pointer to a subclass matches exactly and the
	// built-in comparison through operator T* is never a rival.
	template<class U>
		requires std::is_convertible_v<U *, const T *>
	bool operator==(U *other) const
	{
		return Get() == other;
	}
	bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
	// Both need the complete DObject; dobject.h defines them.
	bool IsDestroyed() const;
	void Barrier() const;

	mutable T *Ptr = nullptr;
};

namespace GC
{
template<class T>
inline void Mark(TGCPtr<T> &ptr)
{
	Mark(reinterpret_cast<DObject **>(&ptr));
}
} // namespace GC

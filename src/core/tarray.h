#pragma once
// Growable arrays and hash maps, the containers behind almost every table of
// the engine. Storage comes from M_Malloc/M_Realloc/M_Free, so it counts
// towards the collector's byte total.
//
// Both containers move their elements by copying bytes (realloc, memmove):
// an element type must stay valid when its bytes move to another address.
// Trivially copyable types do; any other type that does (an FString, a
// structure of strings and numbers, a TArray) says so by specialising
// IsRelocatable next to its definition:
//
//     template<> struct IsRelocatable<FMyRecord> : std::true_type {};
//
// A type that keeps pointers into itself (libstdc++'s std::string, for one)
// must never be stored; the containers refuse element types that do not
// declare themselves relocatable.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/fstring.h"
#include "core/m_alloc.h"
#include "core/name.h"
#include "core/superfasthash.h"

template<class T>
struct IsRelocatable : std::bool_constant<std::is_trivially_copyable_v<T>>
{
};

// Ends the program: an array was asked for more elements than its 32-bit
// count, or the address space, can hold. Such a request comes from a size
// that wrapped or from a corrupt file that got past its checks; carrying on
// would write outside the storage.
[[noreturn]] void TArrayTooLarge(uint64_t count, size_t elementSize);

template<> struct IsRelocatable<FString> : std::true_type {};

template<class T>
class TArray
{
public:
	typedef T value_type;

	TArray() = default;
	TArray(const TArray &other) { CopyFrom(other); }
	TArray(TArray &&other) noexcept : Array(other.Array), Count(other.Count), Most(other.Most)
	{
		other.Array = nullptr;
		other.Count = other.Most = 0;
	}

	~TArray()
	{
		CheckElementType();
		DestroyRange(0, Count);
		M_Free(Array);
	}

	// The copy holds exactly the other's elements, with no spare room.
	TArray &operator=(const TArray &other)
	{
		if (&other != this)
		{
			DestroyRange(0, Count);
			M_Free(Array);
			CopyFrom(other);
		}
		return *this;
	}

	TArray &operator=(TArray &&other) noexcept
	{
		if (&other != this)
		{
			DestroyRange(0, Count);
			M_Free(Array);
			Array = other.Array;
			Count = other.Count;
			Most = other.Most;
			other.Array = nullptr;
			other.Count = other.Most = 0;
		}
		return *this;
	}

	// No bounds test: indexing outside the count is the caller's error.
	T &operator[](size_t index) { return Array[index]; }
	const T &operator[](size_t index) const { return Array[index]; }

	unsigned int Size() const { return Count; }
	unsigned int Max() const { return Most; }
	T *Data() { return Array; }
	const T *Data() const { return Array; }
	T &Last() { return Array[Count - 1]; }
	const T &Last() const { return Array[Count - 1]; }

	T *begin() { return Array; }
	T *end() { return Array + Count; }
	const T *begin() const { return Array; }
	const T *end() const { return Array + Count; }

	// Returns the index of the new element.
	unsigned int Push(const T &item)
	{
		const T *source = &item;
		if (Count == Most && Holds(source))
		{
			// Growing moves the storage out from under an element of its own.
			size_t at = source - Array;
			Grow(1);
			source = Array + at;
		}
		else
		{
			Grow(1);
		}
		::new (static_cast<void *>(Array + Count)) T(*source);
		return Count++;
	}

	bool Pop()
	{
		if (Count == 0)
			return false;
		Array[--Count].~T();
		return true;
	}

	bool Pop(T &item)
	{
		if (Count == 0)
			return false;
		item = Array[Count - 1];
		return Pop();
	}

	// Past the end, the array is first resized to index + 1 elements, the
	// gap default-constructed.
	void Insert(unsigned int index, const T &item)
	{
		const T *source = &item;
		size_t at = Holds(source) ? size_t(source - Array) : SIZE_MAX;

		if (index >= Count)
		{
			Resize(CheckedCount(uint64_t(index) + 1));
			if (at != SIZE_MAX)
				source = Array + at;
			Array[index] = *source;
			return;
		}

		Grow(1);
		memmove(static_cast<void *>(Array + index + 1), static_cast<const void *>(Array + index), sizeof(T) * (Count - index));
		if (at != SIZE_MAX)
			source = Array + (at >= index ? at + 1 : at);
		::new (static_cast<void *>(Array + index)) T(*source);
		Count++;
	}

	void Delete(unsigned int index)
	{
		if (index >= Count)
			return;
		Array[index].~T();
		if (index < Count - 1)
			memmove(static_cast<void *>(Array + index), static_cast<const void *>(Array + index + 1), sizeof(T) * (Count - index - 1));
		Count--;
	}

	// The range is cut to end at the count; deleting never shrinks the storage.
	void Delete(unsigned int index, int deleteCount)
	{
		if (int64_t(index) + deleteCount > int64_t(Count))
			deleteCount = int(int64_t(Count) - index);
		if (deleteCount <= 0)
			return;
		DestroyRange(index, index + deleteCount);
		if (index + deleteCount < Count)
			memmove(static_cast<void *>(Array + index), static_cast<const void *>(Array + index + deleteCount), sizeof(T) * (Count - index - deleteCount));
		Count -= deleteCount;
	}

	// Appends amount default-constructed elements; returns the index of the first.
	unsigned int Reserve(unsigned int amount)
	{
		Grow(amount);
		unsigned int first = Count;
		ConstructRange(Count, Count + amount);
		Count += amount;
		return first;
	}

	// Keeps the storage.
	void Clear()
	{
		DestroyRange(0, Count);
		Count = 0;
	}

	// Room for amount more elements, by the growth rule: at least 16, then half
	// again, and never less than what is asked for.
	// Sizes are worked out in 64 bits, so that no request can wrap the count;
	// one past the largest array is fatal.
	void Grow(unsigned int amount)
	{
		CheckElementType();
		uint64_t needed = uint64_t(Count) + amount;
		if (needed <= Most)
			return;
		CheckedCount(needed);
		uint64_t newMost = Most < 16 ? 16 : Most + uint64_t(Most / 2);
		if (newMost > MaxCount())
			newMost = MaxCount();
		if (newMost < needed)
			newMost = needed;
		Array = static_cast<T *>(M_Realloc(Array, sizeof(T) * size_t(newMost)));
		Most = static_cast<unsigned int>(newMost);
	}

	// Never shrinks the storage.
	void Resize(unsigned int amount)
	{
		if (amount > Count)
		{
			Grow(amount - Count);
			ConstructRange(Count, amount);
		}
		else
		{
			DestroyRange(amount, Count);
		}
		Count = amount;
	}

	void ShrinkToFit()
	{
		if (Most <= Count)
			return;
		if (Count == 0)
		{
			M_Free(Array);
			Array = nullptr;
		}
		else
		{
			Array = static_cast<T *>(M_Realloc(Array, sizeof(T) * Count));
		}
		Most = Count;
	}

	// The index of the first equal element, or the count when there is none.
	unsigned int Find(const T &item) const
	{
		unsigned int i = 0;
		while (i < Count && !(Array[i] == item))
			i++;
		return i;
	}

private:
	T *Array = nullptr;
	unsigned int Count = 0;
	unsigned int Most = 0;

	static constexpr void CheckElementType()
	{
		static_assert(IsRelocatable<T>::value,
			"TArray moves its elements by copying bytes; declare IsRelocatable for a type that survives that");
		static_assert(alignof(T) <= alignof(std::max_align_t), "TArray storage is only malloc-aligned");
	}

	// The most elements the count and a byte size of the storage can express.
	static constexpr uint64_t MaxCount()
	{
		constexpr uint64_t byCount = UINT32_MAX;
		constexpr uint64_t byBytes = SIZE_MAX / sizeof(T);
		return byCount < byBytes ? byCount : byBytes;
	}

	static unsigned int CheckedCount(uint64_t count)
	{
		if (count > MaxCount())
			TArrayTooLarge(count, sizeof(T));
		return static_cast<unsigned int>(count);
	}

	bool Holds(const T *item) const
	{
		auto p = reinterpret_cast<uintptr_t>(item);
		return p >= reinterpret_cast<uintptr_t>(Array) && p < reinterpret_cast<uintptr_t>(Array + Count);
	}

	void CopyFrom(const TArray &other)
	{
		Count = Most = other.Count;
		Array = Count == 0 ? nullptr : static_cast<T *>(M_Malloc(sizeof(T) * Count));
		for (unsigned int i = 0; i < Count; i++)
			::new (static_cast<void *>(Array + i)) T(other.Array[i]);
	}

	void ConstructRange(unsigned int first, unsigned int last)
	{
		for (unsigned int i = first; i < last; i++)
			::new (static_cast<void *>(Array + i)) T;
	}

	void DestroyRange(unsigned int first, unsigned int last)
	{
		if constexpr (!std::is_trivially_destructible_v<T>)
		{
			for (unsigned int i = first; i < last; i++)
				Array[i].~T();
		}
	}
};

template<class T> struct IsRelocatable<TArray<T>> : std::true_type {};

// An array of owned pointers: destroying it deletes every element.
template<class T>
class TDeletingArray : public TArray<T>
{
	static_assert(std::is_pointer_v<T>, "TDeletingArray holds owned pointers");

public:
	TDeletingArray() = default;
	TDeletingArray(TDeletingArray &&other) noexcept = default;
	// Two owners of one pointer would delete it twice.
	TDeletingArray(const TDeletingArray &) = delete;
	TDeletingArray &operator=(const TDeletingArray &) = delete;

	TDeletingArray &operator=(TDeletingArray &&other) noexcept
	{
		if (&other != this)
		{
			DeleteElements();
			TArray<T>::operator=(std::move(other));
		}
		return *this;
	}

	~TDeletingArray() { DeleteElements(); }

private:
	void DeleteElements()
	{
		for (T element : *this)
			delete element;
	}
};

template<class T> struct IsRelocatable<TDeletingArray<T>> : std::true_type {};

// An array indexed by a number from data: storing beyond the end grows it to
// that index, and every entry it adds, by a store or a resize, is a
// value-initialised (zeroed) T.
template<class T>
class TAutoGrowArray : public TArray<T>
{
public:
	// A default T for an index beyond the end.
	T GetVal(unsigned int index) const { return index < this->Size() ? (*this)[index] : T(); }

	void SetVal(unsigned int index, const T &value)
	{
		if (index >= this->Size())
			Resize(index + 1);
		(*this)[index] = value;
	}

	void Resize(unsigned int amount)
	{
		unsigned int old = this->Size();
		TArray<T>::Resize(amount);
		for (unsigned int i = old; i < amount; i++)
			(*this)[i] = T();
	}
};

template<class T> struct IsRelocatable<TAutoGrowArray<T>> : std::true_type {};

// An array whose size is fixed once, such as a level's sectors or lines.
template<class T>
class TStaticArray
{
public:
	typedef T value_type;

	TStaticArray() = default;
	explicit TStaticArray(unsigned int count) { Alloc(count); }
	TStaticArray(const TStaticArray &other) { CopyFrom(other); }
	TStaticArray(TStaticArray &&other) noexcept : Array(other.Array), Count(other.Count)
	{
		other.Array = nullptr;
		other.Count = 0;
	}
	~TStaticArray() { Clear(); }

	TStaticArray &operator=(const TStaticArray &other)
	{
		if (&other != this)
		{
			Clear();
			CopyFrom(other);
		}
		return *this;
	}

	TStaticArray &operator=(TStaticArray &&other) noexcept
	{
		if (&other != this)
		{
			Clear();
			Array = other.Array;
			Count = other.Count;
			other.Array = nullptr;
			other.Count = 0;
		}
		return *this;
	}

	// Replaces any old contents with count default-constructed elements.
	void Alloc(unsigned int count)
	{
		Clear();
		if (count > 0)
			Array = new T[count];
		Count = count;
	}

	void Clear()
	{
		delete[] Array;
		Array = nullptr;
		Count = 0;
	}

	T &operator[](size_t index) { return Array[index]; }
	const T &operator[](size_t index) const { return Array[index]; }
	unsigned int Size() const { return Count; }
	T *Data() { return Array; }
	const T *Data() const { return Array; }
	T *begin() { return Array; }
	T *end() { return Array + Count; }
	const T *begin() const { return Array; }
	const T *end() const { return Array + Count; }

private:
	T *Array = nullptr;
	unsigned int Count = 0;

	void CopyFrom(const TStaticArray &other)
	{
		Alloc(other.Count);
		for (unsigned int i = 0; i < Count; i++)
			Array[i] = other.Array[i];
	}
};

template<class T> struct IsRelocatable<TStaticArray<T>> : std::true_type {};

//==========================================================================
// Hash maps
//==========================================================================

typedef uint32_t hash_t;

// Hash and equality of a key type. Key types not covered here supply their
// own specialisation.
template<class KT> struct THashTraits;

// Integers hash to themselves, narrower signed ones widened with their sign.
// 64-bit integers fold their halves together as doubles do.
template<class KT>
	requires std::is_integral_v<KT>
struct THashTraits<KT>
{
	static hash_t Hash(KT key)
	{
		if constexpr (sizeof(KT) > sizeof(hash_t))
			return hash_t(uint64_t(key)) ^ hash_t(uint64_t(key) >> 32);
		else if constexpr (std::is_signed_v<KT>)
			return hash_t(int32_t(key));
		else
			return hash_t(key);
	}
	static bool Equal(KT left, KT right) { return left == right; }
};

// Pointers hash to their address, folded to 32 bits on a 64-bit host.
template<class T>
struct THashTraits<T *>
{
	static hash_t Hash(const T *key)
	{
		auto address = uint64_t(reinterpret_cast<uintptr_t>(key));
		return hash_t(address) ^ hash_t(address >> 32);
	}
	static bool Equal(const T *left, const T *right) { return left == right; }
};

template<>
struct THashTraits<double>
{
	static hash_t Hash(double key)
	{
		uint64_t bits;
		memcpy(&bits, &key, sizeof(bits));
		return hash_t(bits) ^ hash_t(bits >> 32);
	}
	// Floating-point equality: NaN never matches, 0.0 matches -0.0.
	static bool Equal(double left, double right) { return left == right; }
};

template<>
struct THashTraits<FName>
{
	static hash_t Hash(FName key) { return hash_t(key.GetIndex()); }
	static bool Equal(FName left, FName right) { return left.GetIndex() == right.GetIndex(); }
};

// Case matters for string keys.
template<>
struct THashTraits<FString>
{
	static hash_t Hash(const FString &key) { return SuperFastHash(key.GetChars(), key.Len()); }
	static bool Equal(const FString &left, const FString &right) { return strcmp(left.GetChars(), right.GetChars()) == 0; }
};

// How the value of a new key starts. Value-initialised: plain numbers and
// pointers start at 0 and null, so reading a key that was never set is safe.
template<class VT>
struct TValueTraits
{
	static void Init(VT &value) { ::new (static_cast<void *>(&value)) VT(); }
};

// Integer values that start at 0 (counters).
struct InitIntToZero
{
	template<class VT>
	static void Init(VT &value)
	{
		static_assert(std::is_integral_v<VT>, "InitIntToZero is for integer values");
		value = 0;
	}
};

template<class KT, class VT>
struct TMapPair
{
	const KT Key;
	VT Value;
};

template<class MapType, class NodeType, class PairType> class TMapIteratorBase;

// All nodes live in one power-of-two array; colliding keys are chained
// through other nodes of the same array, so a lookup is one mask and a short
// walk and nothing is allocated per key. A key always sits in its main
// position unless that node is taken by a key of the same chain.
template<class KT, class VT, class HashTraits = THashTraits<KT>, class ValueTraits = TValueTraits<VT>>
class TMap
{
public:
	typedef TMapPair<KT, VT> Pair;

	struct Node
	{
		Node *Next;  // null ends the chain; NilNode() marks the node as free
		TMapPair<KT, VT> Pair;

		bool IsNil() const { return Next == NilNode(); }
	};

	// The free marker of Node::Next.
	static Node *NilNode() { return reinterpret_cast<Node *>(uintptr_t(1)); }

	typedef TMapIteratorBase<TMap, Node, Pair> iterator;
	typedef TMapIteratorBase<const TMap, const Node, const Pair> const_iterator;

	TMap()
	{
		CheckTypes();
		AllocNodes(1);
	}

	// The copy's node array is the smallest power of two that holds the
	// other's pairs, filled in the other's node-array order.
	TMap(const TMap &other)
	{
		CheckTypes();
		AllocNodes(other.NumUsed);
		CopyPairs(other);
	}

	TMap &operator=(const TMap &other)
	{
		if (&other != this)
		{
			ClearNodeVector();
			AllocNodes(other.NumUsed);
			CopyPairs(other);
		}
		return *this;
	}

	~TMap() { ClearNodeVector(); }

	hash_t CountUsed() const { return NumUsed; }

	Node *FindKey(const KT &key) { return const_cast<Node *>(std::as_const(*this).FindKey(key)); }

	const Node *FindKey(const KT &key) const
	{
		if (Nodes == nullptr)
			return nullptr;
		const Node *n = MainPosition(key);
		if (n->IsNil())
			return nullptr;
		do
		{
			if (HashTraits::Equal(n->Pair.Key, key))
				return n;
			n = n->Next;
		} while (n != nullptr);
		return nullptr;
	}

	// The stored value, or null; never inserts.
	VT *CheckKey(const KT &key)
	{
		Node *n = FindKey(key);
		return n == nullptr ? nullptr : &n->Pair.Value;
	}

	const VT *CheckKey(const KT &key) const
	{
		const Node *n = FindKey(key);
		return n == nullptr ? nullptr : &n->Pair.Value;
	}

	// The node of the key, added with a fresh value (by the value traits)
	// when absent.
	Node *GetNode(const KT &key)
	{
		Node *n = FindKey(key);
		if (n != nullptr)
			return n;
		return AddWithValue(key, [](VT &value) { ValueTraits::Init(value); });
	}

	// Stores a node for a key that is not present yet and constructs only
	// its key: the caller constructs the value in place (placement new)
	// before the map is used again. For use after a failed lookup only.
	Node *NewKey(const KT &key)
	{
		assert(FindKey(key) == nullptr);
		return NewNode(key);
	}

	VT &operator[](const KT &key) { return GetNode(key)->Pair.Value; }

	// Inserts the key or overwrites its value; returns the stored value.
	VT &Insert(const KT &key, const VT &value)
	{
		Node *n = FindKey(key);
		if (n != nullptr)
		{
			n->Pair.Value = value;
			return n->Pair.Value;
		}
		if (HoldsInNodes(&value))
		{
			VT copy(value);
			return AddWithValue(key, [&copy](VT &slot) { ::new (static_cast<void *>(&slot)) VT(std::move(copy)); })->Pair.Value;
		}
		return AddWithValue(key, [&value](VT &slot) { ::new (static_cast<void *>(&slot)) VT(value); })->Pair.Value;
	}

	// Removes the key and destroys its pair; an absent key does nothing.
	// Chains stay whole: the node leaves its chain, and a chain head that
	// goes is replaced by its successor, so every key is still found from
	// its main position.
	void Remove(const KT &key)
	{
		if (Nodes == nullptr)
			return;
		Node *mp = MainPosition(key);
		if (mp->IsNil())
			return;
		Node *prev = nullptr;
		Node *n = mp;
		while (n != nullptr && !HashTraits::Equal(n->Pair.Key, key))
		{
			prev = n;
			n = n->Next;
		}
		if (n == nullptr)
			return;

		n->Pair.~Pair();
		if (prev != nullptr)
		{
			prev->Next = n->Next;
			FreeNode(n);
		}
		else if (Node *next = n->Next; next != nullptr)
		{
			// The successor belongs to the same chain, so it may take the head.
			memcpy(static_cast<void *>(n), static_cast<const void *>(next), sizeof(Node));
			FreeNode(next);
		}
		else
		{
			FreeNode(n);
		}
		NumUsed--;
	}

	// Back to a new map of one free node.
	void Clear()
	{
		ClearNodeVector();
		AllocNodes(1);
	}

	// A fresh array of the smallest power of two at least count nodes (at
	// least 1), all free. Pairs held before are destroyed.
	void SetNodeVector(hash_t count)
	{
		ClearNodeVector();
		AllocNodes(count);
	}

	// Destroys every pair and frees the node array. The map gets a fresh
	// one-node array when it is next added to.
	void ClearNodeVector()
	{
		if (Nodes != nullptr)
		{
			if constexpr (!std::is_trivially_destructible_v<Pair>)
			{
				for (hash_t i = 0; i < Size; i++)
				{
					if (!Nodes[i].IsNil())
						Nodes[i].Pair.~Pair();
				}
			}
			M_Free(Nodes);
		}
		Nodes = nullptr;
		LastFree = nullptr;
		Size = 0;
		NumUsed = 0;
	}

	// Used pairs in node-array order. Adding or removing keys while
	// iterating invalidates the iterator.
	iterator begin() { return iterator(Nodes, Nodes + Size); }
	iterator end() { return iterator(Nodes + Size, Nodes + Size); }
	const_iterator begin() const { return const_iterator(Nodes, Nodes + Size); }
	const_iterator end() const { return const_iterator(Nodes + Size, Nodes + Size); }

	// The node array stays readable for code that walks it itself.
	Node *Nodes = nullptr;
	Node *LastFree = nullptr;  // the search for a free node continues below here
	hash_t Size = 0;           // a power of two, or 0 after ClearNodeVector
	hash_t NumUsed = 0;

private:
	static constexpr void CheckTypes()
	{
		static_assert(IsRelocatable<KT>::value && IsRelocatable<VT>::value,
			"TMap moves its pairs by copying bytes; declare IsRelocatable for key and value types that survive that");
		static_assert(alignof(Node) <= alignof(std::max_align_t), "TMap storage is only malloc-aligned");
	}

	Node *MainPosition(const KT &key) { return &Nodes[HashTraits::Hash(key) & (Size - 1)]; }
	const Node *MainPosition(const KT &key) const { return &Nodes[HashTraits::Hash(key) & (Size - 1)]; }

	bool HoldsInNodes(const void *p) const
	{
		auto address = reinterpret_cast<uintptr_t>(p);
		return address >= reinterpret_cast<uintptr_t>(Nodes) && address < reinterpret_cast<uintptr_t>(Nodes + Size);
	}

	void AllocNodes(hash_t count)
	{
		hash_t nodeCount = 1;
		while (nodeCount < count)
			nodeCount <<= 1;
		Nodes = static_cast<Node *>(M_Malloc(sizeof(Node) * nodeCount));
		Size = nodeCount;
		LastFree = Nodes + nodeCount;
		NumUsed = 0;
		for (hash_t i = 0; i < nodeCount; i++)
			Nodes[i].Next = NilNode();
	}

	void FreeNode(Node *n)
	{
		n->Next = NilNode();
		// Let the next insertion find this node instead of doubling the map.
		if (n >= LastFree)
			LastFree = n + 1;
	}

	Node *GetFreePos()
	{
		while (LastFree > Nodes)
		{
			--LastFree;
			if (LastFree->IsNil())
				return LastFree;
		}
		return nullptr;
	}

	// Adds a key known to be absent and constructs its value with init. A
	// key or value that lives inside this map is copied out first, since
	// adding may move or reallocate the nodes.
	template<class Init>
	Node *AddWithValue(const KT &key, Init &&init)
	{
		if (HoldsInNodes(&key))
		{
			KT copy(key);
			Node *n = NewNode(copy);
			init(n->Pair.Value);
			return n;
		}
		Node *n = NewNode(key);
		init(n->Pair.Value);
		return n;
	}

	// Stores a node for a key that is not present and constructs only its
	// key; the caller constructs the value.
	Node *NewNode(const KT &key)
	{
		if (Nodes == nullptr)
			AllocNodes(1);

		Node *mp;
		for (;;)
		{
			mp = MainPosition(key);
			if (mp->IsNil())
			{
				mp->Next = nullptr;
				break;
			}
			Node *free = GetFreePos();
			if (free == nullptr)
			{
				Resize(Size * 2);
				continue;
			}
			Node *othern = MainPosition(mp->Pair.Key);
			if (othern == mp)
			{
				free->Next = mp->Next;
				mp->Next = free;
				mp = free;
			}
			else
			{
				// The occupant is a guest from another chain: move it to the
				// free node and give the key its main position.
				while (othern->Next != mp)
					othern = othern->Next;
				othern->Next = free;
				memcpy(static_cast<void *>(free), static_cast<const void *>(mp), sizeof(Node));
				mp->Next = nullptr;
			}
			break;
		}
		NumUsed++;
		::new (static_cast<void *>(const_cast<KT *>(&mp->Pair.Key))) KT(key);
		return mp;
	}

	// Re-inserts every pair, in the old array's order, into count nodes.
	void Resize(hash_t count)
	{
		Node *oldNodes = Nodes;
		hash_t oldSize = Size;
		AllocNodes(count);
		for (hash_t i = 0; i < oldSize; i++)
		{
			Node *old = &oldNodes[i];
			if (old->IsNil())
				continue;
			Node *n = NewNode(old->Pair.Key);
			::new (static_cast<void *>(&n->Pair.Value)) VT(old->Pair.Value);
			old->Pair.~Pair();
		}
		M_Free(oldNodes);
	}

	void CopyPairs(const TMap &other)
	{
		for (const Pair &pair : other)
		{
			Node *n = NewNode(pair.Key);
			::new (static_cast<void *>(&n->Pair.Value)) VT(pair.Value);
		}
	}
};

template<class KT, class VT, class HT, class VTT> struct IsRelocatable<TMap<KT, VT, HT, VTT>> : std::true_type {};

// Walks the used nodes of a map in node-array order.
template<class MapType, class NodeType, class PairType>
class TMapIteratorBase
{
public:
	TMapIteratorBase(NodeType *position, NodeType *last) : Position(position), Last(last) { SkipFree(); }

	PairType &operator*() const { return Position->Pair; }
	PairType *operator->() const { return &Position->Pair; }

	TMapIteratorBase &operator++()
	{
		++Position;
		SkipFree();
		return *this;
	}

	bool operator==(const TMapIteratorBase &other) const { return Position == other.Position; }

private:
	NodeType *Position;
	NodeType *Last;

	void SkipFree()
	{
		while (Position < Last && Position->IsNil())
			++Position;
	}
};

template<class KT, class VT, class HT = THashTraits<KT>, class VTT = TValueTraits<VT>>
using TMapIterator = typename TMap<KT, VT, HT, VTT>::iterator;
template<class KT, class VT, class HT = THashTraits<KT>, class VTT = TValueTraits<VT>>
using TMapConstIterator = typename TMap<KT, VT, HT, VTT>::const_iterator;

// Weak references through the host: the rule that an object is freed only after the host has cleared them.
#include "ostrid/weakref.h"

#include "hosttest.h"
#include "weakrefs.h"

#include <new>

namespace
{

using namespace ostrid;
using standin::testing::BoundTest;

class WeakReferenceTest : public BoundTest
{
protected:
	// An object in a block of the system allocator, as the bitmap loader makes them.
	struct Watched
	{
		int* destroyed;
		~Watched() { ++*destroyed; }
	};

	// Places a Watched in a block from the system allocator and returns nullptr if allocation
	// fails. Destruction, counted in _destroyed, can then be checked apart from freeing, which
	// memory::Live shows.
	Watched* Make()
	{
		void* block = hostif::System::Alloc(sizeof(Watched), OSTRID_HERE);
		return block != nullptr ? new (block) Watched{&_destroyed} : nullptr;
	}

	// Number of Watched destructors run so far. Each test starts from 0.
	int _destroyed = 0;
};

TEST_F(WeakReferenceTest, WeakReferencesAreClearedWhenTheirObjectGoes)
{
	Watched* object = Make();
	ASSERT_NE(object, nullptr);
	void* first = nullptr;
	void* second = nullptr;
	EXPECT_EQ(WeakRefServices::AddWeakReference(&first, object), nullptr);
	EXPECT_EQ(WeakRefServices::AddWeakReference(&second, object), nullptr);
	EXPECT_EQ(first, object);
	EXPECT_EQ(standin::weakrefs::CountOf(object), 2u);
	// Taken after both references are registered, so the later comparison expects exactly one
	// block fewer.
	const auto live = standin::memory::Live();

	// Takes the pointer by reference. It clears both registered slots, runs the destructor once,
	// frees the block and nulls object.
	WeakRefServices::FreeWeaklyReferenced(object);

	EXPECT_EQ(object, nullptr);
	EXPECT_EQ(first, nullptr);
	EXPECT_EQ(second, nullptr);
	EXPECT_EQ(_destroyed, 1);
	EXPECT_EQ(standin::memory::Live().blocks, live.blocks - 1);
}

TEST_F(WeakReferenceTest, AnObjectTheHostDoesNotReleaseIsNeitherDestroyedNorFreed)
{
	Watched* object = Make();
	ASSERT_NE(object, nullptr);
	Watched* kept = object;
	void* weak = nullptr;
	WeakRefServices::AddWeakReference(&weak, object);
	const auto live = standin::memory::Live();
	// The host declines the next clear, so the object must survive: no destructor call, the same
	// block count, and the weak slot still pointing at it.
	standin::weakrefs::RefuseNextClear();

	WeakRefServices::FreeWeaklyReferenced(object);

	EXPECT_EQ(object, nullptr) << "the caller's pointer goes either way";
	EXPECT_EQ(_destroyed, 0);
	EXPECT_EQ(standin::memory::Live().blocks, live.blocks);
	EXPECT_EQ(weak, kept);
	// kept is the only pointer left to the object. This free is not refused, so the registered
	// slot is cleared.
	WeakRefServices::FreeWeaklyReferenced(kept);
	EXPECT_EQ(weak, nullptr);
}

TEST_F(WeakReferenceTest, MovedCopiedAndRemovedReferencesFollowTheirStorage)
{
	Watched* object = Make();
	ASSERT_NE(object, nullptr);
	void* a = nullptr;
	void* b = nullptr;
	void* c = nullptr;
	WeakRefServices::AddWeakReference(&a, object);

	// The registration moves with the storage from a to b instead of being added, so the count
	// stays at 1.
	EXPECT_EQ(WeakRefServices::MoveWeakReference(&b, &a), nullptr);
	EXPECT_EQ(a, nullptr);
	EXPECT_EQ(b, object);
	EXPECT_EQ(standin::weakrefs::CountOf(object), 1u);

	EXPECT_EQ(WeakRefServices::CopyWeakReference(&c, &b), nullptr);
	EXPECT_EQ(c, object);
	EXPECT_EQ(standin::weakrefs::CountOf(object), 2u);

	// Only c stays registered, so freeing the object clears c and leaves a and b untouched.
	WeakRefServices::RemoveWeakReference(&b);
	EXPECT_EQ(b, nullptr);
	EXPECT_EQ(standin::weakrefs::CountOf(object), 1u);

	WeakRefServices::FreeWeaklyReferenced(object);
	EXPECT_EQ(c, nullptr);
	EXPECT_EQ(a, nullptr) << "a moved-from reference is not brought back";
}

} // namespace

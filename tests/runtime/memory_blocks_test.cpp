#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "runtime_test_support.h"

namespace {

XmemBlockHeader* header(void* user) {
    return reinterpret_cast<XmemBlockHeader*>(static_cast<char*>(user) - XMEM_HEADER_SIZE);
}

TEST(MemoryBlocks, HeapBlockHasOneReferenceNoOwnerAndAlignedUserArea) {
    void* p = rt().xmalloc_intern(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(header(p)->refcount, 1);
    EXPECT_EQ(header(p)->owner, nullptr);
    EXPECT_EQ(rt().x_msize_intern(p), 100u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    rt().xfree_intern(&p);
    EXPECT_EQ(p, nullptr);
}

TEST(MemoryBlocks, FreeWithNullHolderOrNullBlockChangesNothing) {
    rt().xfree_intern(nullptr);
    void* none = nullptr;
    rt().xfree_intern(&none);
    EXPECT_EQ(none, nullptr);
}

TEST(MemoryBlocks, LinkedTwiceNeedsThreeReleasesEachClearingOnlyItsHolder) {
    void* a = rt().xmalloc_intern(8);
    void* b = rt().xlink_intern(a);
    void* c = rt().xlink_intern(a);
    EXPECT_EQ(b, a);
    EXPECT_EQ(refcount_of(a), 3);
    rt().xfree_intern(&b);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(c, a);
    EXPECT_EQ(refcount_of(a), 2);
    rt().xfree_intern(&c);
    EXPECT_EQ(refcount_of(a), 1);
    rt().xfree_intern(&a);
    EXPECT_EQ(a, nullptr);
}

TEST(MemoryBlocks, ReallocOfHeapBlockKeepsContentsAndReportsNewSize) {
    void* p = rt().xmalloc_intern(4);
    std::memcpy(p, "abc", 4);
    void* q = rt().xrealloc_intern(&p, 100000);
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(static_cast<char*>(q), "abc");
    EXPECT_EQ(rt().x_msize_intern(q), 100000u);
    EXPECT_EQ(refcount_of(q), 1);
    rt().xfree_intern(&q);
}

TEST(MemoryBlocks, ReallocWithNullHolderOrSizeZero) {
    void* none = nullptr;
    EXPECT_EQ(rt().xrealloc_intern(&none, 0), nullptr);
    EXPECT_EQ(rt().xrealloc_intern(nullptr, 0), nullptr);
    void* fresh = rt().xrealloc_intern(&none, 12);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(rt().x_msize_intern(fresh), 12u);
    EXPECT_EQ(refcount_of(fresh), 1);
    EXPECT_EQ(rt().xrealloc_intern(&fresh, 0), nullptr);
    EXPECT_EQ(fresh, nullptr);
}

class PoolTest : public ::testing::Test {
protected:
    void TearDown() override { rt().xmem_pool_destroy_intern(&pool_); }
    XmemPool* make(int count, int size) {
        pool_ = rt().xmem_pool_create_intern(count, size);
        return pool_;
    }
    XmemPool* pool_ = nullptr;
};

TEST_F(PoolTest, HandsOutExactlyCountElementsThenNullAndReusesAReleasedOne) {
    XmemPool* pool = make(3, 20);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->element_count, 3);
    EXPECT_EQ(pool->element_size, 20);
    std::vector<void*> got;
    for (int i = 0; i < 3; ++i) {
        void* e = rt().xmem_pool_malloc_intern(pool);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(header(e)->refcount, 1);
        EXPECT_EQ(header(e)->owner, pool);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % 16, 0u);
        EXPECT_EQ(rt().x_msize_intern(e), 20u);
        got.push_back(e);
    }
    EXPECT_EQ(std::set<void*>(got.begin(), got.end()).size(), 3u);
    EXPECT_EQ(rt().xmem_pool_malloc_intern(pool), nullptr);
    void* middle = got[1];
    rt().xfree_intern(&got[1]);  // a pool element goes back through xfree too
    EXPECT_EQ(got[1], nullptr);
    EXPECT_EQ(header(middle)->refcount, 0);
    EXPECT_EQ(rt().xmem_pool_malloc_intern(pool), middle);
    for (void* e : {got[0], got[2], middle}) rt().xmem_pool_free_intern(pool, &e);
    EXPECT_EQ(pool->used, 0);
}

TEST_F(PoolTest, LinkedElementStaysOffTheFreeStackUntilLastRelease) {
    XmemPool* pool = make(1, 8);
    void* first = rt().xmem_pool_malloc_intern(pool);
    void* second = rt().xlink_intern(first);
    rt().xmem_pool_free_intern(pool, &first);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(rt().xmem_pool_malloc_intern(pool), nullptr);
    rt().xmem_pool_free_intern(pool, &second);
    void* again = rt().xmem_pool_malloc_intern(pool);
    EXPECT_NE(again, nullptr);
    rt().xmem_pool_free_intern(pool, &again);
}

TEST_F(PoolTest, ExtraReleaseOfAFreeElementDoesNotHandItOutTwice) {
    XmemPool* pool = make(2, 8);
    void* a = rt().xmem_pool_malloc_intern(pool);
    void* copy = a;
    rt().xmem_pool_free_intern(pool, &a);
    rt().xmem_pool_free_intern(pool, &copy);
    void* x = rt().xmem_pool_malloc_intern(pool);
    void* y = rt().xmem_pool_malloc_intern(pool);
    EXPECT_NE(x, nullptr);
    EXPECT_NE(y, nullptr);
    EXPECT_NE(x, y);
    EXPECT_EQ(rt().xmem_pool_malloc_intern(pool), nullptr);
    rt().xmem_pool_free_intern(pool, &x);
    rt().xmem_pool_free_intern(pool, &y);
}

TEST_F(PoolTest, ReallocOfElementCopiesElementSizeBytesAndFreesTheElement) {
    XmemPool* pool = make(1, 4);
    void* e = rt().xmem_pool_malloc_intern(pool);
    std::memcpy(e, "\x01\x02\x03\x04", 4);
    void* holder = e;
    void* grown = rt().xrealloc_intern(&holder, 64);
    EXPECT_EQ(holder, nullptr);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(header(grown)->owner, nullptr);
    EXPECT_EQ(rt().x_msize_intern(grown), 64u);
    EXPECT_EQ(std::memcmp(grown, "\x01\x02\x03\x04", 4), 0);
    EXPECT_EQ(pool->used, 0);
    EXPECT_EQ(rt().xmem_pool_malloc_intern(pool), e);  // free again
    rt().xfree_intern(&e);
    rt().xfree_intern(&grown);
}

TEST_F(PoolTest, BadSizesAreRefused) {
    EXPECT_EQ(rt().xmem_pool_create_intern(-1, 8), nullptr);
    EXPECT_EQ(rt().xmem_pool_create_intern(4, -8), nullptr);
    XmemPool* empty = make(0, 8);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(rt().xmem_pool_malloc_intern(empty), nullptr);
    EXPECT_EQ(rt().xmem_pool_malloc_intern(nullptr), nullptr);
}

TEST(MemoryPool, DestroyWithElementOutKeepsItUsableUntilReleased) {
    XmemPool* pool = rt().xmem_pool_create_intern(2, 32);
    void* e = rt().xmem_pool_malloc_intern(pool);
    XmemPool* holder = pool;
    rt().xmem_pool_destroy_intern(&holder);
    EXPECT_EQ(holder, nullptr);
    std::memset(e, 0x5A, 32);  // still its owner's memory
    EXPECT_EQ(header(e)->refcount, 1);
    EXPECT_EQ(pool->used, 1);
    rt().xfree_intern(&e);
    EXPECT_EQ(e, nullptr);
    XmemPool* none = nullptr;
    rt().xmem_pool_destroy_intern(&none);
    rt().xmem_pool_destroy_intern(nullptr);
}

// Threads taking, linking and releasing elements of one pool: an element is
// never owned by two takers at once, and all of them come back.
TEST(MemoryPool, ConcurrentTakersNeverShareAnElement) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    XmemPool* pool = rt().xmem_pool_create_intern(16, 16);
    std::vector<void*> all;
    while (void* e = rt().xmem_pool_malloc_intern(pool)) all.push_back(std::memset(e, 0, 16));
    for (void* e : all) rt().xmem_pool_free_intern(pool, &e);
    std::atomic<int> clashes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                void* e = rt().xmem_pool_malloc_intern(pool);
                if (!e) continue;
                auto* owner = static_cast<std::atomic<int>*>(e);
                int expected = 0;
                if (!owner->compare_exchange_strong(expected, t + 1)) clashes++;
                void* link = rt().xlink_intern(e);
                owner->store(0);
                rt().xfree_intern(&link);
                rt().xmem_pool_free_intern(pool, &e);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(clashes.load(), 0);
    EXPECT_EQ(pool->used, 0);
    rt().xmem_pool_destroy_intern(&pool);
}

}  // namespace

#pragma once
#include <gtest/gtest.h>

#include <string>

#include "binding/quellix_api.h"
#include "korvex/abi.h"

// The runtime under test, loaded once per process from the build tree.
QuellixApi& rt();

inline int32_t refcount_of(void* user) {
    return reinterpret_cast<XmemBlockHeader*>(static_cast<char*>(user) - XMEM_HEADER_SIZE)->refcount;
}

// A fresh folder below the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

// A running queue for the length of one test.
class QueueTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(rt().sb_init(), 1); }
    void TearDown() override { rt().sb_deinit(); }
};

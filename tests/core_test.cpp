// Small shared pieces: Base64, UTF-8, OS error texts, atomic writes, per-key locks, the runtime.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <thread>

#include "core/atomic_file.hpp"
#include "core/base64.hpp"
#include "core/key_lock.hpp"
#include "core/os_error.hpp"
#include "core/runtime.hpp"
#include "core/utf8.hpp"
#include "test_support.hpp"

namespace corvane {
namespace {

TEST(Base64, RoundTripAndStrictDecoding) {
    for (std::string_view s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        auto enc = base64::encode(s);
        EXPECT_EQ(*base64::decode(enc), s);
    }
    EXPECT_EQ(base64::encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64::encode(std::string("\xff\xfe\xfd", 3)), "//79");
    for (std::string_view bad : {"Zg", "Zg=", "Z===", "Zh==", "Zm9v YmFy", "Zm9v\nYmFy", "Zm=v", "Zm9-", "====",
                                 "Zm9vYmFy="})
        EXPECT_FALSE(base64::decode(bad)) << bad;
}

TEST(Utf8, Validation) {
    EXPECT_TRUE(utf8::is_valid("plain"));
    EXPECT_TRUE(utf8::is_valid("中文 🔑 \xEF\xBB\xBF"));
    for (std::string_view bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "\xE4\xB8",
                                 "\x80"})
        EXPECT_FALSE(utf8::is_valid(bad)) << testing::PrintToString(bad);
    EXPECT_EQ(utf8::lossy("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(utf8::lossy("\xE4\xB8"), "\xEF\xBF\xBD");  // a cut sequence is one replacement
    EXPECT_EQ(utf8::lossy("ok"), "ok");
}

TEST(OsError, Form) {
    EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(os_error_text(std::make_error_code(std::errc::permission_denied)), "Permission denied (os error 13)");
}

TEST(AtomicFile, ReplacesWholeAndCleansUp) {
    test::TempDir tmp;
    const auto f = tmp.path() / "value.json";
    ASSERT_TRUE(write_file_atomic(f, "first, longer"));
    ASSERT_TRUE(write_file_atomic(f, "2nd"));
    EXPECT_EQ(test::read_file(f), "2nd");
    auto missing_dir = write_file_atomic(tmp.path() / "no" / "x", "v");
    EXPECT_EQ(missing_dir.error(), "No such file or directory (os error 2)");
    std::size_t count = 0;
    for (auto& e : std::filesystem::directory_iterator(tmp.path())) {
        ++count;
        EXPECT_FALSE(is_atomic_temp_name(e.path().filename().string()));
    }
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(is_atomic_temp_name(".corvane-0123456789abcdef.tmp"));
    EXPECT_FALSE(is_atomic_temp_name(".corvane-0123456789abcdeg.tmp"));
}

TEST(KeyLocks, SerialisesOneKeyAndForgetsIdleKeys) {
    KeyLocks locks;
    std::atomic<int> inside{0}, worst{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto guard = locks.lock("k");
                int now = ++inside;
                worst = std::max(worst.load(), now);
                --inside;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(worst.load(), 1);
    EXPECT_EQ(locks.size(), 0u);
    auto a = locks.lock("a");
    auto b = locks.lock("b");  // other keys do not wait
    EXPECT_EQ(locks.size(), 2u);
}

TEST(Runtime, SpawnAndSpawnBlockingRunOffTheCallingThread) {
    // Promises are shared with the tasks: a task may still be inside set_value when the test ends.
    auto pooled = std::make_shared<std::promise<std::thread::id>>();
    auto blocking = std::make_shared<std::promise<std::thread::id>>();
    runtime::spawn([pooled] { pooled->set_value(std::this_thread::get_id()); });
    runtime::spawn_blocking([blocking] { blocking->set_value(std::this_thread::get_id()); });
    EXPECT_NE(pooled->get_future().get(), std::this_thread::get_id());
    EXPECT_NE(blocking->get_future().get(), std::this_thread::get_id());
    // A throwing task is contained.
    auto after = std::make_shared<std::promise<void>>();
    runtime::spawn([] { throw std::runtime_error("boom"); });
    runtime::spawn([after] { after->set_value(); });
    EXPECT_EQ(after->get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

}  // namespace
}  // namespace corvane

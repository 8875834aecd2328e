// Small shared pieces: Base64, UTF-8, OS error texts, atomic writes, per-key locks, the runtime.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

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

// Checks the low-level helpers by calling them directly and comparing exact results, error texts
// included. The file tests work in temporary folders and use age() to backdate files, because the
// clean-up of cut-off writes depends on a temporary's age as well as its name. One family of names
// ties those tests together: the name test fixes the pattern, and the write and sweep tests rely
// on it. The lock and runtime tests start real work on other threads and collect the outcome
// through atomics or promises.
TEST(Base64, RoundTripAndStrictDecoding) {
    // Lengths 0 to 6 cover each padding case twice or more: no padding, one "=" and two.
    for (std::string_view s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        auto enc = base64::encode(s);
        EXPECT_EQ(*base64::decode(enc), s);
    }
    EXPECT_EQ(base64::encode("foobar"), "Zm9vYmFy");
    // The bits of FF FE FD split into 63, 63, 59, 61, which gives "//79" and so pins the alphabet
    // that uses "/" rather than "_".
    EXPECT_EQ(base64::encode(std::string("\xff\xfe\xfd", 3)), "//79");
    // "Zh==" has the right shape, but "h" is 33 (100001) and its low four bits would be dropped;
    // "f" encodes as "Zg==" alone, so a second spelling is refused.
    for (std::string_view bad :
         {"Zg", "Zg=", "Z===", "Zh==", "Zm9v YmFy", "Zm9v\nYmFy", "Zm=v", "Zm9-", "====", "Zm9vYmFy="})
        EXPECT_FALSE(base64::decode(bad)) << bad;
}

TEST(Utf8, Validation) {
    EXPECT_TRUE(utf8::is_valid("plain"));
    EXPECT_TRUE(utf8::is_valid("中文 🔑 \xEF\xBB\xBF"));
    // In order: two overlong forms of "/", a surrogate (U+D800), a value past U+10FFFF, a byte
    // that never occurs, a cut sequence and a lone continuation byte.
    for (std::string_view bad :
         {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "\xE4\xB8", "\x80"})
        EXPECT_FALSE(utf8::is_valid(bad)) << testing::PrintToString(bad);
    // The literal is split because a hex escape takes every hex digit after it, and "b" is one.
    EXPECT_EQ(utf8::lossy("a\xFF"
                          "b"),
              "a\xEF\xBF\xBD"
              "b");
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
    // The second value is shorter, so bytes left over from the first would show.
    ASSERT_TRUE(write_file_atomic(f, "2nd"));
    EXPECT_EQ(test::read_file(f), "2nd");
    auto missing_dir = write_file_atomic(tmp.path() / "no" / "x", "v");
    EXPECT_EQ(missing_dir.error(), "No such file or directory (os error 2)");
    // Only value.json may remain: neither the two good writes nor the failed one leaves a
    // temporary behind.
    std::size_t count = 0;
    for (auto& e : std::filesystem::directory_iterator(tmp.path())) {
        ++count;
        EXPECT_FALSE(is_atomic_temp_name(e.path().filename().string()));
    }
    EXPECT_EQ(count, 1u);
}

TEST(AtomicFile, TemporaryNames) {
    const std::pair<const char*, bool> cases[] = {
        {".corvane-0123456789abcdef.tmp", true},
        {".value.json.corvane-0123456789abcdef.tmp", true},
        {"..corvane-0123456789abcdef.tmp", false},  // "." and no target name
        {".corvane-0123456789abcdeg.tmp", false},
        {".corvane-0123456789abcde.tmp", false},
        {"value.json.corvane-0123456789abcdef.tmp", false},
        {".value.json.corvane-0123456789abcdef.tmp.bak", false},
        {".value.json.corvane-0123456789ABCDEF.tmp", false},
        {"notes.tmp", false},
        {".corvane-.tmp", false},
    };
    for (auto [name, ours] : cases) EXPECT_EQ(is_atomic_temp_name(name), ours) << name;
}

namespace {
// Sets both times to a moment in 2001, on a symbolic link itself and not its target. A failed
// ASSERT here leaves only this helper; the calling test goes on.
void age(const std::filesystem::path& file) {
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
}
}  // namespace

// A write clears temporaries that carry its own target's name and are old. Here other fails the
// first condition and fresh the second, so both must survive.
TEST(AtomicFile, NextWriteRemovesItsOwnCutOffTemporaries) {
    test::TempDir tmp;
    const auto dir = tmp.path();
    const auto stale = dir / ".next.json.corvane-00000000000000aa.tmp";
    const auto other = dir / ".other.json.corvane-00000000000000bb.tmp";
    const auto fresh = dir / ".next.json.corvane-00000000000000cc.tmp";  // as a write in flight would have it
    for (const auto& f : {stale, other, fresh}) test::write_file(f, "cut off");
    age(stale);
    age(other);
    ASSERT_TRUE(write_file_atomic(dir / "next.json", "v"));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_TRUE(std::filesystem::exists(fresh));
}

TEST(AtomicFile, SweepRemovesOnlyOldTemporariesOfOurs) {
    test::TempDir tmp, outside;
    const auto root = tmp.path();
    std::filesystem::create_directories(root / "user_a" / "chat");
    const auto nested = root / "user_a" / "chat" / ".messages.json.corvane-0123456789abcdef.tmp";
    const auto bare = root / ".corvane-fedcba9876543210.tmp";
    const auto fresh = root / ".keep.json.corvane-1111111111111111.tmp";
    const auto not_ours = root / ".keep.json.corvane-111111111111111.tmp";
    const auto linked = outside.path() / ".x.corvane-2222222222222222.tmp";
    for (const auto& f : {nested, bare, fresh, not_ours, linked}) test::write_file(f, "x");
    // Here fresh keeps its current time, so age alone protects it, while not_ours is old and
    // protected only by its 15 digits instead of 16.
    for (const auto& f : {nested, bare, not_ours, linked}) age(f);
    std::filesystem::create_directory_symlink(outside.path(), root / "link");
    // The link's own name fits the pattern and its target is old, so a sweep that followed links
    // would wrongly count it.
    std::filesystem::create_symlink(linked, root / ".l.corvane-3333333333333333.tmp");

    // The two are nested, found two folders down, and bare, which has no target name.
    EXPECT_EQ(sweep_cut_off_writes(root), 2u);
    EXPECT_FALSE(std::filesystem::exists(nested));
    EXPECT_FALSE(std::filesystem::exists(bare));
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_TRUE(std::filesystem::exists(not_ours));
    EXPECT_TRUE(std::filesystem::exists(linked));  // neither through the folder link nor the file link
    EXPECT_TRUE(std::filesystem::is_symlink(root / ".l.corvane-3333333333333333.tmp"));
    EXPECT_EQ(sweep_cut_off_writes(root / "missing"), 0u);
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
                // Must come before the guard is released at the end of the pass, or the next
                // holder would count 2 with the lock working.
                --inside;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(worst.load(), 1);
    // With all guards gone the entry for "k" is gone too, so the table does not grow with each key
    // ever used.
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
    // The time limit turns a runtime stopped by the exception into a failed check instead of a
    // test that hangs.
    EXPECT_EQ(after->get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

}  // namespace
}  // namespace corvane

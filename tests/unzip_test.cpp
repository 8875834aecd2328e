// unzip_file and the ZIP reader, over archives made here by zip, 7zz, python3's zipfile, xz and zstd.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <random>

#include "commands/download/inflate64.hpp"
#include "commands/download/unzip_file.hpp"
#include "test_support.hpp"

namespace corvane::download {
namespace {

namespace fs = std::filesystem;

// Builds archives with command-line tools or a raw writer script, unpacks them with unzip_file,
// and compares the returned names, the extracted bytes and the tree of the target with what is
// expected. For the script, a test describes the archive as JSON, which can also ask for wrong
// sizes, offsets and checksums. Entries are unpacked one after another, so several failure tests
// also check which earlier files remain. The closing part skips archives and feeds raw zlib output
// to inflate_stream through a small source and sink.
const std::string kMakeZip = std::string(CORVANE_FIXTURES) + "/zip/make_zip.py";

// The fatal assertion returns from this helper, not from its caller: a failed command marks the
// test as failed, and the calling test still runs on.
void sh(const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }

// Single quotes keep the shell from splitting or expanding the path, so the path must not contain
// a single quote itself.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// Text, a run longer than 64 KiB, far repeats and noise: long lengths and distances for Deflate64.
std::string mixed_payload() {
    // The fixed seed makes the payload the same on each call and each run, so a failure can be
    // repeated.
    std::mt19937 rng(7);
    std::string s;
    for (int i = 0; i < 3000; ++i) s += "line " + std::to_string(i) + " of some ordinary text\n";
    s += std::string(70000, 'z');
    std::string block;
    for (int i = 0; i < 40000; ++i) block += static_cast<char>('a' + rng() % 26);
    // The second copy of block starts 90000 bytes after the first: 40000 of the block plus 50000
    // dashes. A method can refer back to it only if its window reaches that far.
    s += block + std::string(50000, '-') + block;
    for (int i = 0; i < 20000; ++i) s += static_cast<char>(rng());
    return s;
}

// Writes an archive from a JSON description through the raw writer.
void make_zip(const fs::path& out, const json& spec) {
    // For a.zip this is a.zip.json beside it. Tests keep their archives directly in tmp, so the
    // file does not show up in tree(out).
    const fs::path spec_file = out.string() + ".json";
    test::write_file(spec_file, spec.dump());
    sh("/usr/bin/python3 " + q(kMakeZip) + " " + q(out) + " " + q(spec_file));
}

json names(std::initializer_list<const char*> list) {
    // Starting from an explicit array makes an empty list compare as [] and not as null.
    json a = json::array();
    for (auto n : list) a.push_back(n);
    return a;
}

// Everything below `dir`, relative, sorted, to see that nothing else appeared.
std::vector<std::string> tree(const fs::path& dir) {
    std::vector<std::string> out;
    // Lists directories as well as files. A symbolic link is listed but not entered, which is the
    // iterator's default, so content behind a link does not appear.
    for (auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

class Unzip : public ::testing::Test {
protected:
    test::TempDir tmp;
    fs::path src = tmp.path() / "src";
    fs::path out = tmp.path() / "out";
    // Only src is made. out is left to unzip_file, so tests can tell whether it was created at
    // all.
    void SetUp() override { fs::create_directories(src); }
};

TEST_F(Unzip, EveryMethodRoundTrips) {
    const std::string payload = mixed_payload();
    test::write_file(src / "data.bin", payload);
    test::write_file(src / "small.txt", "small file\n");
    // The two streams are compressed in advance and handed to the script as raw_file, to be
    // wrapped in an archive as they are.
    sh("cd " + q(src) + " && zstd -q -19 -c data.bin > data.zst && xz -c data.bin > data.xz");
    // Describes an archive with data.bin as its single entry: data_file names the plain bytes,
    // raw_file the compressed ones, and method the number recorded for them.
    const auto spec_entry = [&](int method, const char* raw) {
        return json{{"entries", json::array({{{"name", "data.bin"},
                                              {"data_file", (src / "data.bin").string()},
                                              {"method", method},
                                              {"raw_file", (src / raw).string()}}})}};
    };
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases = {
        {"stored (zip -0)", [&](auto& z) { sh("cd " + q(src) + " && zip -q -0 " + q(z) + " data.bin small.txt"); }},
        {"deflate (zip)", [&](auto& z) { sh("cd " + q(src) + " && zip -q -9 " + q(z) + " data.bin small.txt"); }},
        {"Deflate64 (7zz)",
         [&](auto& z) {
             sh("cd " + q(src) + " && 7zz a -bd -bso0 -tzip -mm=Deflate64 " + q(z) + " data.bin small.txt");
         }},
        {"bzip2 (7zz)",
         [&](auto& z) { sh("cd " + q(src) + " && 7zz a -bd -bso0 -tzip -mm=BZip2 " + q(z) + " data.bin small.txt"); }},
        {"LZMA (7zz)",
         [&](auto& z) { sh("cd " + q(src) + " && 7zz a -bd -bso0 -tzip -mm=LZMA " + q(z) + " data.bin small.txt"); }},
        {"LZMA with end marker (python zipfile)",
         [&](auto& z) {
             // The archive path arrives as sys.argv[1], outside the quoted Python text, so it
             // needs no escaping for Python.
             sh("cd " + q(src) +
                " && /usr/bin/python3 -c \"import zipfile,sys; f=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_LZMA);"
                " f.write('data.bin'); f.write('small.txt'); f.close()\" " +
                q(z));
         }},
        {"Zstandard (zstd)", [&](auto& z) { make_zip(z, spec_entry(93, "data.zst")); }},
        {"XZ (xz)", [&](auto& z) { make_zip(z, spec_entry(95, "data.xz")); }},
        {"deflate with ZIP64 records", [&](auto& z) {
             // small.txt uses method 12, which is bzip2, so this case also mixes two methods in
             // one archive.
             make_zip(z,
                      {{"zip64", true},
                       {"entries",
                        json::array({{{"name", "data.bin"}, {"data_file", (src / "data.bin").string()}, {"method", 8}},
                                     {{"name", "small.txt"}, {"data", "small file\n"}, {"method", 12}}})}});
         }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path z = tmp.path() / "a.zip";
        // zip and 7zz add to an archive that already exists, so without this the entries of the
        // previous case would stay in it.
        fs::remove(z);
        // Output left by the previous case would satisfy the checks below even if nothing had been
        // unpacked.
        fs::remove_all(out);
        c.make(z);
        auto r = unzip_file(z.string(), out.string());
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(test::read_file(out / "data.bin"), payload);
        // The Zstandard and XZ archives hold data.bin alone, so small.txt is compared only where
        // it was extracted.
        if (fs::exists(out / "small.txt")) {
            EXPECT_EQ(test::read_file(out / "small.txt"), "small file\n");
        }
        EXPECT_EQ(r->at(0), "data.bin");
    }
}

TEST_F(Unzip, DirectoriesAndCentralDirectoryOrder) {
    const fs::path z = tmp.path() / "a.zip";
    // Data written b.txt, docs/a.txt, docs/; the central directory lists docs/, docs/a.txt, b.txt.
    make_zip(z, {{"entries", json::array({{{"name", "b.txt"}, {"data", "B"}},
                                          {{"name", "docs/a.txt"}, {"data", "A"}, {"method", 8}},
                                          {{"name", "docs/"}}})},
                 {"order", {2, 1, 0}}});
    // Neither level exists yet, so unzip_file has to create the whole path.
    const fs::path target = out / "deep" / "er";
    auto r = unzip_file(z.string(), target.string());
    ASSERT_TRUE(r) << r.error();
    // The answer holds bare file names in central directory order and leaves directories out:
    // docs/ adds nothing, docs/a.txt adds a.txt, and b.txt comes last although its data was
    // written first.
    EXPECT_EQ(*r, names({"a.txt", "b.txt"}));
    EXPECT_EQ(test::read_file(target / "docs" / "a.txt"), "A");
    EXPECT_EQ(test::read_file(target / "b.txt"), "B");

    // A file without its directory entry gets its parents; same name twice keeps the later one, listed twice.
    make_zip(z, {{"entries", json::array({{{"name", "x/y/f.txt"}, {"data", "1"}},
                                          {{"name", "g/f.txt"}, {"data", "2"}},
                                          {{"name", "x/y/f.txt"}, {"data", "3"}}})}});
    // Unpacks over the result of the first archive, so a target that already has content must be
    // accepted.
    r = unzip_file(z.string(), target.string());
    ASSERT_TRUE(r) << r.error();
    // Three entries give three names, although only two files result: x/y/f.txt is written twice
    // and ends up holding "3".
    EXPECT_EQ(*r, names({"f.txt", "f.txt", "f.txt"}));
    EXPECT_EQ(test::read_file(target / "x" / "y" / "f.txt"), "3");

    // No entries, or only directories: an empty answer and the target still made.
    make_zip(z, {{"entries", json::array()}});
    r = unzip_file(z.string(), (out / "empty" / "one").string());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, json::array());
    EXPECT_TRUE(fs::is_directory(out / "empty" / "one"));
    make_zip(z, {{"entries", json::array({{{"name", "only/"}}, {{"name", "only/dirs/"}}})}});
    r = unzip_file(z.string(), (out / "dirs").string());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, json::array());
    EXPECT_TRUE(fs::is_directory(out / "dirs" / "only" / "dirs"));
}

TEST_F(Unzip, HostileNamesStayInsideTheTarget) {
    const fs::path z = tmp.path() / "a.zip";
    json entries = json::array();
    for (const char* n : {"../evil.txt", "/abs.txt", "C:/x.txt", "c:x.txt", "\\\\server\\share\\x.txt", "\\root.txt",
                          "..\\evil2.txt", "a\\..\\..\\evil3.txt", "a/../../evil4.txt", "a/../b.txt", "./c.txt",
                          "d\\e.txt", "f//g/./h.txt", "../", "x/../../"})
        entries.push_back({{"name", n}, {"data", n}});
    // Given in hex because a const char* name, as in the list above, would end at the NUL.
    entries.push_back({{"name_hex", "6e756c00782e747874"}, {"data", "nul"}});  // "nul\0x.txt"
    make_zip(z, {{"entries", entries}});
    const fs::path target = out / "t";
    auto r = unzip_file(z.string(), target.string());
    ASSERT_TRUE(r) << r.error();
    // Of the 16 entries, four are unpacked and the others are skipped without failing the call.
    // "a/../b.txt" stays inside and becomes b.txt, while "a/../../evil4.txt" climbs one step above
    // the target and is dropped.
    EXPECT_EQ(*r, names({"b.txt", "c.txt", "e.txt", "h.txt"}));
    EXPECT_EQ(test::read_file(target / "b.txt"), "a/../b.txt");
    EXPECT_EQ(test::read_file(target / "d" / "e.txt"), "d\\e.txt");
    // Looks from out, one level above the target, so a file that climbed a single step would be
    // seen. It also shows that "a/../b.txt" left no folder a behind.
    EXPECT_EQ(tree(out),
              (std::vector<std::string>{"t", "t/b.txt", "t/c.txt", "t/d", "t/d/e.txt", "t/f", "t/f/g", "t/f/g/h.txt"}));
}

TEST_F(Unzip, NeverCreatesOrFollowsLinks) {
    const fs::path outside = tmp.path() / "outside";
    fs::create_directories(outside);
    test::write_file(outside / "secret", "untouched");
    fs::create_directories(out);
    // Both links sit in the target before unpacking and lead outside it, so following either one
    // would change the outside folder.
    fs::create_directory_symlink(outside, out / "linkdir");
    fs::create_symlink(outside / "secret", out / "linkfile");

    // An archived symbolic link (zip -y) arrives as a plain file holding the link's text.
    fs::create_symlink("/etc/passwd", src / "sym");
    const fs::path z = tmp.path() / "a.zip";
    sh("cd " + q(src) + " && zip -q -y " + q(z) + " sym");
    auto r = unzip_file(z.string(), out.string());
    ASSERT_TRUE(r) << r.error();
    // is_symlink looks at the link itself, while a plain read would follow it and could not tell a
    // link from a file.
    EXPECT_FALSE(fs::is_symlink(out / "sym"));
    EXPECT_EQ(test::read_file(out / "sym"), "/etc/passwd");

    // An existing link of an entry's name is replaced, not written through.
    make_zip(z, {{"entries", json::array({{{"name", "linkfile"}, {"data", "new"}}})}});
    r = unzip_file(z.string(), out.string());
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(fs::is_symlink(out / "linkfile"));
    EXPECT_EQ(test::read_file(out / "linkfile"), "new");
    // Writing through the link would have put "new" here, while the check on out/linkfile alone
    // could still have read "new".
    EXPECT_EQ(test::read_file(outside / "secret"), "untouched");

    // A linked directory on the way is refused rather than entered.
    for (const char* name : {"linkdir/secret", "linkdir/sub/x.txt", "linkdir/"}) {
        SCOPED_TRACE(name);
        // "linkdir/secret" aims at a file that exists outside, "linkdir/sub/x.txt" would need a
        // new folder there, and "linkdir/" names the link itself as a directory.
        make_zip(z, {{"entries", json::array({{{"name", name}, {"data", "bad"}}})}});
        r = unzip_file(z.string(), out.string());
        ASSERT_FALSE(r);
        // A name ending in a slash is a directory entry and fails as one; the other two fail
        // earlier, while the parent folders of the file are being made.
        EXPECT_TRUE(r.error().starts_with(std::string(name).ends_with('/') ? "创建目录失败: " : "创建父目录失败: "))
            << r.error();
    }
    EXPECT_EQ(tree(outside), std::vector<std::string>{"secret"});
    EXPECT_EQ(test::read_file(outside / "secret"), "untouched");
}

TEST_F(Unzip, DamagedEntryLeavesNoFileAndKeepsTheOnesBefore) {
    const fs::path z = tmp.path() / "a.zip";
    const std::string big = mixed_payload();
    test::write_file(src / "big", big);
    struct Case {
        const char* label;
        json bad;
        // Compared as a prefix, so a case can pin down the full reason or, like the cut stream,
        // just the step that failed.
        const char* error_start;
    };
    // "payload" is 7 bytes, and usize 3 records it as shorter. Deflated, this shows up only while
    // the data is being written; stored, the two sizes must agree, so the entry is refused on
    // opening and the error has a different prefix.
    const std::vector<Case> cases = {
        {"wrong CRC-32", {{"name", "bad.txt"}, {"data", "payload"}, {"crc", 1234}}, "写入文件失败: invalid checksum"},
        {"cut deflate stream",
         {{"name", "bad.txt"}, {"data_file", (src / "big").string()}, {"method", 8}, {"truncate", 5000}},
         "写入文件失败: "},
        {"garbage bzip2",
         {{"name", "bad.txt"},
          {"data", "not bzip2 at all"},
          {"method", 12},
          {"raw_file", (src / "big").string()},
          {"truncate", 100}},
         "写入文件失败: invalid bzip2 data"},
        {"more data than recorded",
         {{"name", "bad.txt"}, {"data", "payload"}, {"method", 8}, {"usize", 3}},
         "写入文件失败: entry data is longer than its recorded size"},
        {"less data than recorded",
         {{"name", "bad.txt"}, {"data", "payload"}, {"usize", 3}},
         "读取 ZIP 条目失败: "},  // stored with differing sizes is refused when opened
    };
    for (const auto& c : cases) {
        // The bad entry sits between two good ones: first.txt must survive, and after.txt must not
        // appear, because unpacking stops at the first failure.
        make_zip(
            z,
            {{"entries",
              json::array({{{"name", "first.txt"}, {"data", "1"}}, c.bad, {{"name", "after.txt"}, {"data", "3"}}})}});
        // A new name is removed again; an existing file of that name stays as it was.
        for (bool existing : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.label << (existing ? ", over an existing file" : ""));
            fs::remove_all(out);
            fs::create_directories(out);
            // The old content can survive a failure found in the middle of the data only if the
            // new bytes do not go straight into this file.
            if (existing) test::write_file(out / "bad.txt", "old content");
            auto r = unzip_file(z.string(), out.string());
            ASSERT_FALSE(r);
            EXPECT_TRUE(r.error().starts_with(c.error_start)) << r.error();
            // The comparison covers the whole tree, so a leftover temporary file would fail it as
            // well.
            EXPECT_EQ(tree(out), existing ? (std::vector<std::string>{"bad.txt", "first.txt"})
                                          : std::vector<std::string>{"first.txt"});
            if (existing) {
                EXPECT_EQ(test::read_file(out / "bad.txt"), "old content");
            }
        }
    }
}

TEST_F(Unzip, EntriesNeverShareArchiveBytes) {
    const fs::path z = tmp.path() / "a.zip";
    test::write_file(src / "zeros", std::string(1 << 20, '\0'));
    // One MiB of zeros deflates to a very small record. Twenty entries sharing that record would
    // unpack to 20 MiB.
    const json zeros = {{"name", "zeros.bin"}, {"data_file", (src / "zeros").string()}, {"method", 8}};
    // merge_patch adds or replaces the given fields. The entry is taken by value, so zeros and the
    // other bases stay unchanged for later cases.
    const auto with = [](json e, const json& patch) {
        e.merge_patch(patch);
        return e;
    };
    const auto text = [](const char* name, const char* data) { return json{{"name", name}, {"data", data}}; };
    json shared = json::array({zeros});
    // Adds 19 entries whose offset_of points at entry 0, which makes 20 central records over one
    // local record.
    for (int i = 1; i < 20; ++i) shared.push_back(with(zeros, {{"offset_of", 0}}));
    struct Case {
        const char* label;
        json spec;
        std::string error;               // empty: accepted
        std::vector<std::string> files;  // what the target holds afterwards; none: not even created
    };
    // Rows with an empty file list are refused from the central directory alone, before the target
    // is made. In the csize 11 row the data is 1 byte, so the record claims 10 bytes too many and
    // reaches past its end. A local extra field of 8 bytes moves the start of the data by 8, which
    // is noticed only on reaching that entry, when first.txt is already written. The last row must
    // pass: gaps are allowed, and the overlap check must not depend on listing order.
    const std::vector<Case> cases = {
        {"20 central records over one local record",
         {{"entries", shared}},
         "读取 ZIP 文件失败: invalid Zip archive: the local records of zeros.bin and zeros.bin overlap",
         {}},
        {"the same in ZIP64 records",
         {{"zip64", true}, {"entries", shared}},
         "读取 ZIP 文件失败: invalid Zip archive: the local records of zeros.bin and zeros.bin overlap",
         {}},
        {"a record's data holding the next record",  // a.txt's 4 bytes, then b.txt's 30 + 5 + 1
         {{"entries", json::array({with(text("a.txt", "AAAA"), {{"csize", 4 + 36}}), text("b.txt", "B")})}},
         "读取 ZIP 文件失败: invalid Zip archive: the local records of a.txt and b.txt overlap",
         {}},
        {"a record pointing into the central directory",
         {{"entries", json::array({text("a.txt", "A"), with(text("b.txt", "B"), {{"offset", "cd"}})})}},
         "读取 ZIP 文件失败: invalid Zip archive: the local record of b.txt runs into the central directory",
         {}},
        {"the last record's data running into the central directory",
         {{"entries", json::array({text("a.txt", "A"), with(text("b.txt", "B"), {{"csize", 11}})})}},
         "读取 ZIP 文件失败: invalid Zip archive: the local record of b.txt runs into the central directory",
         {}},
        // Only the local header tells where the data starts: these are refused when the entry is reached.
        {"a local extra field pushing the data into the next record",
         {{"entries", json::array({text("first.txt", "1"), with(text("a.txt", "A"), {{"local_extra_len", 8}}),
                                   text("b.txt", "B")})}},
         "读取 ZIP 条目失败: invalid Zip archive: the local records of a.txt and b.txt overlap",
         {"first.txt"}},
        {"a local extra field pushing the data into the central directory",
         {{"entries", json::array({text("first.txt", "1"), with(text("a.txt", "A"), {{"local_extra_len", 8}})})}},
         "读取 ZIP 条目失败: invalid Zip archive: the local record of a.txt runs into the central directory",
         {"first.txt"}},
        {"records with gaps between them, listed out of order",
         {{"entries", json::array({with(text("a.txt", "A"), {{"gap", 100}}), with(text("b.txt", "B"), {{"gap", 7}}),
                                   text("c/", "")})},
          {"order", {2, 1, 0}}},
         "",
         {"a.txt", "b.txt", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Needed for the fs::exists check below, which would otherwise see the folder of an
        // earlier case.
        fs::remove_all(out);
        make_zip(z, c.spec);
        auto r = unzip_file(z.string(), out.string());
        // Success is turned into an empty string, so one comparison covers both outcomes and
        // prints the error text when a case fails unexpectedly.
        EXPECT_EQ(r ? std::string() : r.error(), c.error);
        if (c.files.empty()) {
            EXPECT_FALSE(fs::exists(out));
        } else {
            EXPECT_EQ(tree(out), c.files);
        }
    }

    // Data descriptors after the data (zip writing to a pipe) stay accepted.
    test::write_file(src / "a.txt", "descriptor follows");
    fs::remove_all(out);
    fs::remove(z);
    // zip cannot seek back in a pipe to fill in the local header, so it writes the checksum and
    // sizes after the data.
    sh("cd " + q(src) + " && zip -q - a.txt zeros | cat > " + q(z));
    // Confirms that the archive really contains a descriptor signature; otherwise the checks below
    // could pass without covering this form.
    ASSERT_TRUE(test::read_file(z).find("PK\x07\x08") != std::string::npos);
    auto r = unzip_file(z.string(), out.string());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(test::read_file(out / "a.txt"), "descriptor follows");
    EXPECT_EQ(fs::file_size(out / "zeros"), 1u << 20);
}

TEST_F(Unzip, ErrorTexts) {
    const fs::path z = tmp.path() / "a.zip";
    auto r = unzip_file((tmp.path() / "missing.zip").string(), out.string());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "打开 ZIP 文件失败: No such file or directory (os error 2)");

    test::write_file(tmp.path() / "not.zip", "this is not an archive");
    r = unzip_file((tmp.path() / "not.zip").string(), out.string());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("读取 ZIP 文件失败: invalid Zip archive")) << r.error();
    // The archive is read before the target is created, so an unreadable one leaves no empty
    // folder.
    EXPECT_FALSE(fs::exists(out));

    make_zip(z, {{"entries", json::array({{{"name", "a.txt"}, {"data", "A"}}})}});
    test::write_file(tmp.path() / "file", "x");
    // The target's parent is a plain file, so the target folder cannot be made, although the
    // archive itself is good.
    r = unzip_file(z.string(), (tmp.path() / "file" / "sub").string());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "创建目标目录失败: Not a directory (os error 20)");

    // Encrypted (ZipCrypto from zip -P, AES from 7zz) and unknown methods: refused when reached.
    test::write_file(src / "a.txt", "A");
    test::write_file(src / "b.txt", "B");
    for (const std::string& add_encrypted :
         {"zip -q -P pw " + q(z) + " b.txt", "7zz a -bd -bso0 -tzip -ppw -mem=AES256 " + q(z) + " b.txt"}) {
        // Both tools would add to the archive of the previous round, so it has to go first.
        fs::remove(z);
        fs::remove_all(out);
        // a.txt is added unencrypted and first, so it is already unpacked when the encrypted b.txt
        // stops the call.
        sh("cd " + q(src) + " && zip -q " + q(z) + " a.txt && " + add_encrypted);
        r = unzip_file(z.string(), out.string());
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().starts_with("读取 ZIP 条目失败: unsupported Zip archive: encrypted")) << r.error();
        EXPECT_EQ(test::read_file(out / "a.txt"), "A");
    }
    make_zip(z, {{"entries", json::array({{{"name", "p.txt"}, {"data", "A"}, {"method", 98}}})}});
    r = unzip_file(z.string(), out.string());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "读取 ZIP 条目失败: unsupported Zip archive: compression method 98 of p.txt is not supported");

    // The target's own contents in the way of a directory, a parent and a file.
    fs::remove_all(out);
    fs::create_directories(out / "isdir");
    test::write_file(out / "isfile", "x");
    struct Case {
        const char* name;
        const char* error;
    };
    // Each row meets something of the wrong kind: a directory entry over a file, a parent folder
    // that is a file, and a file entry over a directory. The three error prefixes tell these steps
    // apart.
    for (const Case& c : {Case{"isfile/", "创建目录失败: Not a directory (os error 20)"},
                          Case{"isfile/x.txt", "创建父目录失败: Not a directory (os error 20)"},
                          Case{"isdir", "创建文件失败: Is a directory (os error 21)"}}) {
        SCOPED_TRACE(c.name);
        make_zip(z, {{"entries", json::array({{{"name", c.name}, {"data", "A"}}})}});
        r = unzip_file(z.string(), out.string());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
    }
    // Root may write into the folder whatever its permission bits say, so the expected error would
    // not occur.
    if (::geteuid() != 0) {
        fs::create_directories(out / "ro");
        // Without the write bit no file can be created in ro. TempDir gives the owner full rights
        // again before it deletes the folder.
        fs::permissions(out / "ro", fs::perms::owner_read | fs::perms::owner_exec);
        make_zip(z, {{"entries", json::array({{{"name", "ro/x.txt"}, {"data", "A"}}})}});
        r = unzip_file(z.string(), out.string());
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "创建文件失败: Permission denied (os error 13)");
    }
}

TEST_F(Unzip, ReplacesExistingFiles) {
    const fs::path z = tmp.path() / "a.zip";
    fs::create_directories(out);
    // Longer than the new content, so overwriting in place without shortening the file would leave
    // a visible tail.
    test::write_file(out / "a.txt", "a much longer old content");
    make_zip(z, {{"entries", json::array({{{"name", "a.txt"}, {"data", "new"}}})}});
    auto r = unzip_file(z.string(), out.string());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(test::read_file(out / "a.txt"), "new");
    EXPECT_EQ(tree(out), std::vector<std::string>{"a.txt"});
}

// Our inflater in plain Deflate mode against zlib's deflate: stored, fixed and dynamic blocks at all levels.
class VectorSource final : public zip::ChunkSource {
public:
    // Keeps a reference to data, so the string must outlive the source, and a temporary must not
    // be passed. piece has to be above zero, because a zero piece would look like the end of the
    // data.
    VectorSource(const std::string& data, std::size_t piece) : data_(data), piece_(piece) {}
    Result<std::span<const std::uint8_t>> next() override {
        // The end of the data shows as an empty span: 16 bytes in pieces of 7 come out as 7, 7, 2
        // and then 0.
        const std::size_t n = std::min(piece_, data_.size() - at_);
        std::span<const std::uint8_t> s(reinterpret_cast<const std::uint8_t*>(data_.data()) + at_, n);
        at_ += n;
        return s;
    }

private:
    const std::string& data_;
    std::size_t piece_, at_ = 0;
};
// Collects the output in a string. Neither this sink nor VectorSource returns an error, so a
// failure from inflate_stream comes from the decoding.
class StringSink final : public zip::ChunkSink {
public:
    Result<void> put(std::span<const std::uint8_t> b) override {
        out.append(reinterpret_cast<const char*>(b.data()), b.size());
        return {};
    }
    std::string out;
};

// Compresses the whole input in a single deflate call, which works because the output buffer is
// sized for the worst case beforehand.
std::string zlib_deflate(const std::string& in, int level, int strategy) {
    z_stream z{};
    // Negative window bits select raw deflate without the zlib header and trailer, the form ZIP
    // entries use; 15 stands for a 32 KiB window.
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    // deflateBound must come after deflateInit2, since it works from the settings in the stream.
    // It gives enough room for a single Z_FINISH call to complete.
    std::string out(deflateBound(&z, in.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the buffer to the bytes really written; the spare zeros would otherwise follow the
    // stream as extra input.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST(Inflate, MatchesZlib) {
    const std::string payload = mixed_payload();
    // Level 0 produces stored blocks, and Z_FIXED keeps zlib from using dynamic codes. With
    // one-byte pieces limited to level 6, the loops make 36 runs: 4 levels by 4 strategies by 3
    // pieces is 48, less 12 skipped.
    for (int level : {0, 1, 6, 9})
        for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE})
            for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
                if (piece == 1 && level != 6) continue;  // byte by byte once is enough
                SCOPED_TRACE(testing::Message() << "level " << level << " strategy " << strategy << " piece " << piece);
                const std::string comp = zlib_deflate(payload, level, strategy);
                VectorSource in(comp, piece);
                StringSink out;
                auto r = zip::inflate_stream(in, out, zip::DeflateVariant::Deflate);
                ASSERT_TRUE(r) << r.error();
                // Comparing inside EXPECT_TRUE keeps a mismatch from printing both payloads, which
                // run to hundreds of kilobytes.
                EXPECT_TRUE(out.out == payload);
            }
    const std::string comp = zlib_deflate(payload, 6, Z_DEFAULT_STRATEGY);
    // Half of the stream lacks the end of the final block, so the decoder must report an error and
    // not pass off the shorter output as complete.
    const std::string cut = comp.substr(0, comp.size() / 2);
    VectorSource in(cut, 4096);
    StringSink out;
    auto r = zip::inflate_stream(in, out, zip::DeflateVariant::Deflate);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "invalid deflate data: data ends early");
}

}  // namespace
}  // namespace corvane::download

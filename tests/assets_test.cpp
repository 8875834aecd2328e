// Serving the embedded front-end: path rules, fallbacks, decompression and content types.
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include "app/assets.hpp"

namespace corvane {
namespace {

// Runs the asset lookup over a small table of Brotli-compressed contents. The fixture compresses
// each content, keeps the bytes in blobs_ and lets table_ point into them; get then passes a path
// to serve_asset, which answers with the unpacked bytes and a MIME type. Further tests call the
// key, type and decompression functions directly. kPage is also the expected answer for unknown
// paths, so its text must differ from the other contents.
const std::string kPage =
    "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"UTF-8\" /><title>Corvane</title>"
    "<script type=\"module\" crossorigin src=\"/assets/index-cada3c50.js\"></script></head>"
    "<body><div id=\"root\"></div></body></html>";
const std::string kScript = "const x = 1; export default x;\n";
// The first eight bytes are the PNG signature; the 64 after them are filler, as no test decodes
// the image.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\x01');
const std::string kAbout = "<html><body>about</body></html>";
const std::string kDocsIndex = "<html><body>docs</body></html>";

std::vector<unsigned char> compress(const std::string& s) {
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(s.size()) + 16);
    // Goes in as the buffer's capacity and comes back as the number of bytes written, hence the
    // resize below.
    std::size_t size = out.size();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that has a result.
    EXPECT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, s.size(),
                                      reinterpret_cast<const uint8_t*>(s.data()), &size, out.data()));
    out.resize(size);
    return out;
}

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        add("/index.html", kPage);
        add("/assets/index-cada3c50.js", kScript);
        add("/openai.png", kPng);
        add("/about.html", kAbout);
        add("/docs/index.html", kDocsIndex);
        add("/logo-no-sig.png", "not really a png");
    }
    void add(const char* key, const std::string& content) {
        blobs_.push_back(compress(content));
        table_.push_back(EmbeddedAsset{key, nullptr, 0});
        // Entry i belongs to blob i. The whole table is pointed at the blobs again after each
        // addition, so no entry relies on an address taken before blobs_ grew.
        for (std::size_t i = 0; i < table_.size(); ++i) {
            table_[i].data = blobs_[i].data();
            table_[i].size = blobs_[i].size();
        }
    }
    ServedAsset get(std::string_view path) { return serve_asset(table_, path); }

    std::vector<std::vector<unsigned char>> blobs_;
    std::vector<EmbeddedAsset> table_;
};

TEST_F(AssetsTest, PathRules) {
    struct Case {
        const char* path;
        const std::string* body;
        const char* mime;
    };
    // For example, the table has neither "/docs" nor "/docs.html", so "/docs/index.html" answers;
    // "/openai" has no such match and gets the page, although "/openai.png" exists.
    for (const Case& c : std::initializer_list<Case>{
             {"/", &kPage, "text/html"},
             {"", &kPage, "text/html"},
             {"/index.html", &kPage, "text/html"},
             {"index.html", &kPage, "text/html"},
             {"/index.html/", &kPage, "text/html"},     // one trailing slash removed
             {"/%69ndex%2Ehtml", &kPage, "text/html"},  // percent-encoded letters
             {"/assets/index-cada3c50.js", &kScript, "text/javascript"},
             {"/openai.png", &kPng, "image/png"},
             {"/openai", &kPage, "text/html"},  // no extension is tried but ".html"
             {"/about", &kAbout, "text/html"},
             {"/docs", &kDocsIndex, "text/html"},
             {"/docs/", &kDocsIndex, "text/html"},
             {"/model-logo.png", &kPage, "text/html"},  // unknown: the page, typed by its bytes
             {"/corvane.png", &kPage, "text/html"},
             {"/no/such/thing", &kPage, "text/html"},
             {"/%ff%fe", &kPage, "text/html"},            // invalid UTF-8 after decoding
             {"/logo-no-sig.png", nullptr, "image/png"},  // bytes unrecognised: the extension decides
         }) {
        auto served = get(c.path);
        // A null body leaves the bytes unchecked; that row is about the MIME type.
        if (c.body) {
            EXPECT_EQ(served.bytes, *c.body) << c.path;
        }
        EXPECT_EQ(served.mime, c.mime) << c.path;
    }
}

TEST_F(AssetsTest, KeysAreDecodedBeforeLookup) {
    EXPECT_EQ(asset_key("/"), "/index.html");
    EXPECT_EQ(asset_key("/a%20b/"), "/a b");
    EXPECT_EQ(asset_key("/100%"), "/100%");  // a lone "%" stays
    EXPECT_EQ(asset_key("/%zz"), "/%zz");
    // The byte FF cannot occur in UTF-8, so it becomes the replacement character U+FFFD, whose
    // encoding is EF BF BD.
    EXPECT_EQ(asset_key("/%ff"), "/\xEF\xBF\xBD");
}

TEST(ContentType, BytesFirstThenExtension) {
    // The markup wins over ".js", even with leading blanks and a lower-case doctype.
    EXPECT_EQ(content_type("  <!doctype html><html>", "/x.js"), "text/html");
    EXPECT_EQ(content_type("<html>", "/x"), "text/html");
    EXPECT_EQ(content_type("export {}", "/a/b.mjs"), "text/javascript");
    EXPECT_EQ(content_type("body{}", "/s.css"), "text/css");
    EXPECT_EQ(content_type("??", "/x.unknown"), "application/octet-stream");
}

TEST(Brotli, RejectsDamagedData) {
    std::string out;
    const unsigned char junk[] = {0xff, 0xff, 0xff, 0xff};
    // Damage is reported through the return value; what out holds afterwards is not checked.
    EXPECT_FALSE(brotli_decompress(junk, out));
}

}  // namespace
}  // namespace corvane

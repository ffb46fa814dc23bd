/*
 * Tests how request bodies are decoded and how ReadBody limits them. FeedingReader stands in for
 * the network: it hands ReadBody the bytes in pieces, either as a plain body or as a multipart
 * form with one field and one file, so large bodies need no connection. Raw supplies the
 * Content-Type by which the body is read. Without an upload folder a file stays in memory under
 * the limit of an ordinary form; with one it is written to disk and lives as long as its Request.
 */
#include "internal/server/http/request_body.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace orlix::server {
namespace {

TEST(RequestBody, UrlEncodedFields) {
    Fields f;
    // One string covers the rules of decoding: a plus sign becomes a space, %26 and %3D become &
    // and = only after the pairs are split, and a name without = gets an empty value. Broken
    // escapes such as %zz and a cut-off %4 stay as they are. A repeated name keeps all its values.
    ParseUrlEncoded("usuario=+admin+&senha=a%26b%3Dc&nome=Jos%C3%A9&vazio=&flag&x=1&x=2&bad=%zz%4", f);
    auto first = [&](const std::string& k) { return f.find(k) == f.end() ? std::string("<none>") : f.find(k)->second; };
    EXPECT_EQ(first("usuario"), " admin ");
    EXPECT_EQ(first("senha"), "a&b=c");
    EXPECT_EQ(first("nome"), "José");
    EXPECT_EQ(first("vazio"), "");
    EXPECT_EQ(first("flag"), "");
    EXPECT_EQ(first("bad"), "%zz%4");
    EXPECT_EQ(f.count("x"), 2u);
}

// A reader that hands out `total` bytes of `fill` in 1 MiB pieces, as a
// plain body or as the content of one uploaded file after one field.
httplib::ContentReader FeedingReader(size_t total, char fill = 'x') {
    // Shared because the reader is made of function objects that may be copied: each copy points
    // to the same 1 MiB piece, which lives as long as the last of them.
    auto piece = std::make_shared<std::string>(1 << 20, fill);
    auto feed = [total, piece](const httplib::ContentReceiver& receiver) {
        // The last piece is cut to what remains: a total of 1000 bytes is sent as one piece of
        // 1000. A receiver that returns false ends the feed at once, which is how ReadBody can
        // stop a body that is too large.
        for (size_t sent = 0; sent < total; sent += piece->size())
            if (!receiver(piece->data(), std::min(piece->size(), total - sent))) return false;
        return true;
    };
    return httplib::ContentReader(
        [feed](httplib::ContentReceiver receiver) { return feed(receiver); },
        [feed](httplib::MultipartContentHeader header, httplib::ContentReceiver receiver) {
            // Each header call opens a part and the receiver calls after it fill that part, so the
            // order matters; && stops at the first refusal. The 5 is the length of "fluxo".
            return header({"table_name", "", "", ""}) && receiver("fluxo", 5) &&
                   header({"arquivo", "", "dados.csv", "text/csv"}) && feed(receiver);
        });
}

httplib::Request Raw(const char* contentType) {
    httplib::Request raw;
    raw.method = "POST";
    raw.headers.emplace("Content-Type", contentType);
    return raw;
}

TEST(RequestBody, OrdinaryBodiesAreCappedBySizeAndFieldCount) {
    struct Case {
        const char* contentType;
        size_t size;
        char fill;
        BodyOutcome outcome;
    };
    // A body of n ampersands splits into n + 1 empty fields, so kMaxFormFields - 1 of them just
    // reaches the limit and one more exceeds it. The 20 MiB of ampersands break both limits, and
    // the size must be the one reported. The text/plain rows show that kFormBodyBytes itself is
    // still allowed.
    const Case cases[] = {
        {"text/plain", kFormBodyBytes, 'x', BodyOutcome::Ok},
        {"text/plain", kFormBodyBytes + 1, 'x', BodyOutcome::TooLarge},
        {"application/x-www-form-urlencoded", 20u << 20, '&', BodyOutcome::TooLarge},
        {"application/x-www-form-urlencoded", kMaxFormFields, '&', BodyOutcome::TooManyFields},
        {"application/x-www-form-urlencoded", kMaxFormFields - 1, '&', BodyOutcome::Ok},
        {"multipart/form-data; boundary=x", kFormBodyBytes + 1, 'x', BodyOutcome::TooLarge},
        {"multipart/form-data; boundary=x", 100u << 10, 'x', BodyOutcome::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.contentType) + " " + std::to_string(c.size));
        httplib::Request raw = Raw(c.contentType);
        Request req(raw);
        EXPECT_EQ(ReadBody(raw, FeedingReader(c.size, c.fill), req, BodyLimits{}), c.outcome);
        if (c.outcome != BodyOutcome::Ok) continue;
        if (std::string(c.contentType) == "text/plain") EXPECT_EQ(req.body.size(), c.size);
        // With the default limits there is no upload folder, so the file's bytes are in content.
        if (!req.files.empty()) EXPECT_EQ(req.files.front().content.size(), c.size);
    }
}

TEST(RequestBody, UploadsGoToDiskAsTheyArriveAndLeaveWithTheRequest) {
    testing::TempDir dir;
    BodyLimits limits;
    limits.uploadDir = dir.path().string();
    // Declared outside the block because the path is still needed after the request, and the file
    // with it, is gone.
    std::string spooled;
    {
        httplib::Request raw = Raw("multipart/form-data; boundary=x");
        Request req(raw);
        // Far over the limit of an ordinary form: only the disk bounds a file.
        ASSERT_EQ(ReadBody(raw, FeedingReader(3 * kFormBodyBytes), req, limits), BodyOutcome::Ok);
        EXPECT_EQ(req.PostForm("table_name"), "fluxo");
        ASSERT_EQ(req.files.size(), 1u);
        const UploadedFile& f = req.files.front();
        EXPECT_EQ(f.filename, "dados.csv");
        // The bytes are in one place only: a file on disk leaves content empty.
        EXPECT_TRUE(f.content.empty());
        ASSERT_TRUE(f.spooled);
        spooled = f.spooled->path();
        EXPECT_EQ(std::filesystem::file_size(spooled), 3 * kFormBodyBytes);
        EXPECT_EQ(std::filesystem::path(spooled).parent_path(), dir.path());
        struct stat st{};
        ASSERT_EQ(::stat(spooled.c_str(), &st), 0);
        // The mask removes the file type bits from st_mode and leaves the permissions: read and
        // write for the owner, nothing for anyone else.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "an upload is private to the user";
    }
    EXPECT_FALSE(std::filesystem::exists(spooled)) << "the file goes with the request";

    // A folder that cannot be written: the failure says why, nothing is left.
    limits.uploadDir = (dir.path() / "missing").string();
    httplib::Request raw = Raw("multipart/form-data; boundary=x");
    Request req(raw);
    BodyFailure failure;
    EXPECT_EQ(ReadBody(raw, FeedingReader(1000), req, limits, &failure), BodyOutcome::UploadFailed);
    // The failure carries a message key and its parameters rather than a finished text, so the
    // path is looked for in the parameters.
    EXPECT_EQ(failure.key, "upload_temp_failed");
    EXPECT_NE(failure.params["path"].find("missing"), std::string::npos) << failure.params["path"];
    EXPECT_TRUE(req.files.empty());
}

}  // namespace
}  // namespace orlix::server

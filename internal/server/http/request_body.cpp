/*
 * Turns an incoming body into req.form, req.files or req.body within the given limits, and a
 * refusal into a message key. ReadBody chooses by content type: multipart bodies go through
 * MultipartReader, whose Begin and Append run as parts arrive; other bodies are gathered in one
 * string, then parsed as a form or handed over raw. A callback that returns false stops the
 * reading, so the reason is kept aside (outcome_, tooLarge) and looked at before the reader's own
 * result.
 */
#include "internal/server/http/request_body.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace orlix::server {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsUrlEncodedForm(const httplib::Request& raw) {
    std::string type = raw.get_header_value("Content-Type");
    // A prefix test, so a parameter such as "; charset=utf-8" may follow.
    return type.rfind("application/x-www-form-urlencoded", 0) == 0;
}

// Loops because write may take fewer bytes than asked. On false, errno holds the cause, which Fail
// reads.
bool WriteAll(int fd, const char* data, size_t len) {
    while (len > 0) {
        ssize_t n = ::write(fd, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno; without this, Fail would report a stale one.
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// One part of a multipart body: a field kept in memory, or a file written
// to a temporary file as it arrives.
struct Part {
    httplib::MultipartFormData header;
    // Shared with the entry Read adds to req.files, so the TempFile outlives this reader.
    std::shared_ptr<TempFile> spool;
    // -1 when nothing is open: a part kept in memory, or a file already closed.
    int fd = -1;
};

// Serves one body. The limits are held by reference and must outlive it; failure may be null.
class MultipartReader {
public:
    MultipartReader(const BodyLimits& limits, BodyFailure* failure) : limits_(limits), failure_(failure) {}
    ~MultipartReader() { CloseOpen(); }

    BodyOutcome Read(const httplib::ContentReader& reader, Request& req) {
        bool ok = reader([this](const httplib::MultipartFormData& h) { return Begin(h); },
                         [this](const char* data, size_t len) { return Append(data, len); });
        // CloseOpen is called first in the condition, so the last file is closed even after a
        // refusal; the outcome test then keeps the earlier reason from being overwritten.
        if (!CloseOpen() && outcome_ == BodyOutcome::Ok) Fail({"upload_save_failed", {}});
        // Tested before ok, since a callback that stopped the reading would otherwise show up as
        // Broken.
        if (outcome_ != BodyOutcome::Ok) return outcome_;
        if (!ok) return BodyOutcome::Broken;
        // The request is filled only here, once the whole body has been accepted.
        for (auto& p : parts_) {
            if (p.header.filename.empty()) req.form.emplace(p.header.name, std::move(p.header.content));
            else
                req.files.push_back(
                    {p.header.name, p.header.filename, p.header.content_type, std::move(p.header.content), p.spool});
        }
        return BodyOutcome::Ok;
    }

private:
    bool Begin(const httplib::MultipartFormData& header) {
        // A new part means the previous one is complete, so at most one file is open at a time.
        if (!CloseOpen()) return Fail({"upload_save_failed", {}});
        // Files count as well as fields; exactly maxFields parts are accepted.
        if (parts_.size() >= limits_.maxFields) return Stop(BodyOutcome::TooManyFields);
        // Names count towards the memory limit too, so parts without content still use it up.
        memory_ += header.name.size() + header.filename.size();
        if (memory_ > limits_.maxBytes) return Stop(BodyOutcome::TooLarge);
        parts_.push_back({header, nullptr, -1});
        if (header.filename.empty() || limits_.uploadDir.empty()) return true;
        std::string path = limits_.uploadDir + "/upload_XXXXXX.part";
        // 5 is the length of ".part"; the six X before it are replaced in place, so path then
        // holds the real name.
        int fd = ::mkostemps(path.data(), 5, O_CLOEXEC);  // created 0600
        if (fd < 0) return Fail({"upload_temp_failed", {{"path", limits_.uploadDir}}});
        // Stored before the TempFile is made, so the destructor closes the descriptor if that
        // throws.
        parts_.back().fd = fd;
        parts_.back().spool = std::make_shared<TempFile>(path);
        return true;
    }

    bool Append(const char* data, size_t len) {
        if (parts_.empty()) return true;
        Part& p = parts_.back();
        // Bytes going to disk are not added to memory_, which is why maxBytes does not bound them.
        if (p.fd >= 0) return WriteAll(p.fd, data, len) || Fail({"upload_save_failed", {}});
        memory_ += len;
        if (memory_ > limits_.maxBytes) return Stop(BodyOutcome::TooLarge);
        p.header.content.append(data, len);
        return true;
    }

    // Closes the file being written, if any; false when the close reports
    // a write that failed.
    bool CloseOpen() {
        bool ok = true;
        for (auto& p : parts_) {
            if (p.fd < 0) continue;
            // close stands on the left of && so that an earlier failure cannot skip it.
            ok = ::close(p.fd) == 0 && ok;
            // Keeps a later CloseOpen, such as the destructor's, from closing the same number
            // twice.
            p.fd = -1;
        }
        return ok;
    }

    bool Stop(BodyOutcome why) {
        outcome_ = why;
        return false;
    }

    bool Fail(BodyFailure why) {
        // Must run before another call changes errno, so Fail belongs right after the failing
        // operation.
        why.params["cause"] = std::strerror(errno);
        if (failure_) *failure_ = std::move(why);
        return Stop(BodyOutcome::UploadFailed);
    }

    const BodyLimits& limits_;
    BodyFailure* failure_;
    std::vector<Part> parts_;
    size_t memory_ = 0;
    BodyOutcome outcome_ = BodyOutcome::Ok;
};

}  // namespace

std::string DecodeFormComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            // For "%41" this is 4 * 16 + 1 = 65, 'A'. A '%' without two hex digits after it falls
            // through to the branch below.
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

void ParseUrlEncoded(std::string_view text, Fields& out) {
    size_t start = 0;
    // With a final '&', start equals the size: the last pair is empty, is skipped, and the loop
    // ends.
    while (start <= text.size()) {
        size_t amp = text.find('&', start);
        std::string_view pair = text.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            // Split first, decoded afterwards, so an escaped "%26" or "%3D" stays data. "a=b=c"
            // gives "a" the value "b=c"; a lone "a" gets an empty value.
            std::string key = DecodeFormComponent(pair.substr(0, eq));
            std::string value = eq == std::string_view::npos ? "" : DecodeFormComponent(pair.substr(eq + 1));
            out.emplace(std::move(key), std::move(value));
        }
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
}

BodyOutcome ReadBody(const httplib::Request& raw, const httplib::ContentReader& reader, Request& req,
                     const BodyLimits& limits, BodyFailure* failure) {
    if (raw.is_multipart_form_data()) return MultipartReader(limits, failure).Read(reader, req);
    std::string body;
    bool tooLarge = false;
    bool ok = reader([&](const char* data, size_t len) {
        // Checked before appending, so body never grows past maxBytes; exactly maxBytes is
        // accepted.
        if (body.size() + len > limits.maxBytes) {
            tooLarge = true;
            return false;
        }
        body.append(data, len);
        return true;
    });
    if (tooLarge) return BodyOutcome::TooLarge;
    if (!ok) return BodyOutcome::Broken;
    if (!IsUrlEncodedForm(raw)) {
        req.body = std::move(body);
        return BodyOutcome::Ok;
    }
    // Counted before parsing: the parsed fields cost far more than the text.
    if (static_cast<size_t>(std::count(body.begin(), body.end(), '&')) >= limits.maxFields)
        return BodyOutcome::TooManyFields;
    // At most maxFields - 1 separators get this far, hence at most maxFields pairs.
    ParseUrlEncoded(body, req.form);
    return BodyOutcome::Ok;
}

BodyFailure DescribeBodyFailure(BodyOutcome outcome, BodyFailure upload) {
    switch (outcome) {
        // The figures come from the default limits: 256 * 1024 / 1024 gives "256".
        case BodyOutcome::TooLarge: return {"body_too_large", {{"kib", std::to_string(kFormBodyBytes / 1024)}}};
        case BodyOutcome::TooManyFields: return {"body_too_many_fields", {{"count", std::to_string(kMaxFormFields)}}};
        case BodyOutcome::UploadFailed: return upload;
        case BodyOutcome::Broken: return {"body_broken", {}};
        case BodyOutcome::Ok: break;
    }
    return {};
}

std::string BodyFailureText(const Request& req) {
    return i18n::T(req.user.Lang, req.bodyFailure.key, req.bodyFailure.params);
}

}  // namespace orlix::server

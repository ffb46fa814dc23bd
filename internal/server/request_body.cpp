/*
 * Turns a request's content into form fields, uploaded files or a raw body, chosen by content
 * type. ReadBody passes multipart content to ReadMultipart and collects anything else in one
 * string, which ParseUrlEncoded splits into fields or req.body takes whole. Both paths count bytes
 * as they arrive, so the size limit does not depend on a declared length. The request is filled
 * only after a complete read, so TooLarge and Broken leave it as it was.
 */
#include "internal/server/request_body.h"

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
    return type.rfind("application/x-www-form-urlencoded", 0) == 0;
}

BodyOutcome ReadMultipart(const httplib::ContentReader& reader, Request& req) {
    std::vector<httplib::MultipartFormData> parts;
    size_t total = 0;
    bool tooLarge = false;
    // The library announces each part through the first callback and then delivers its content in
    // pieces, so a piece belongs to the last part in the list. The limit covers the content of all
    // parts together.
    bool ok = reader(
        [&](const httplib::MultipartFormData& header) {
            parts.push_back(header);
            return true;
        },
        [&](const char* data, size_t len) {
            total += len;
            if (total > kMaxBodyBytes) {
                tooLarge = true;
                return false;
            }
            if (!parts.empty()) parts.back().content.append(data, len);
            return true;
        });
    // Tested before ok, because stopping the reader from the callback makes it report failure too,
    // and the outcome would be Broken.
    if (tooLarge) return BodyOutcome::TooLarge;
    if (!ok) return BodyOutcome::Broken;
    for (auto& p : parts) {
        // A file input sent with no file chosen has an empty file name, so it ends up among the
        // fields.
        if (p.filename.empty()) req.form.emplace(p.name, std::move(p.content));
        else req.files.push_back({p.name, p.filename, p.content_type, std::move(p.content)});
    }
    return BodyOutcome::Ok;
}

}  // namespace

std::string DecodeFormComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            // "%C3" gives 12 * 16 + 3 = 195, one byte of a UTF-8 character. A "%" without two hex
            // digits after it, as in "100%", is kept.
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
    // start may equal the size after a trailing "&"; the pair is then empty and the loop ends.
    while (start <= text.size()) {
        size_t amp = text.find('&', start);
        std::string_view pair = text.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            // Split before decoding, so an escaped "=" or "&" stays inside its value: "a=b%26c"
            // gives "b&c". A pair without "=" becomes a key with an empty value.
            std::string key = DecodeFormComponent(pair.substr(0, eq));
            std::string value = eq == std::string_view::npos ? "" : DecodeFormComponent(pair.substr(eq + 1));
            out.emplace(std::move(key), std::move(value));
        }
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
}

BodyOutcome ReadBody(const httplib::Request& raw, const httplib::ContentReader& reader, Request& req) {
    if (raw.is_multipart_form_data()) return ReadMultipart(reader, req);
    std::string body;
    bool tooLarge = false;
    bool ok = reader([&](const char* data, size_t len) {
        if (body.size() + len > kMaxBodyBytes) {
            tooLarge = true;
            return false;
        }
        body.append(data, len);
        return true;
    });
    if (tooLarge) return BodyOutcome::TooLarge;
    if (!ok) return BodyOutcome::Broken;
    if (IsUrlEncodedForm(raw)) ParseUrlEncoded(body, req.form);
    else req.body = std::move(body);
    return BodyOutcome::Ok;
}

}  // namespace orlix::server

#pragma once
// What a handler sees of a request: the parsed query and form fields, the
// uploaded files, cookies and headers, and the logged-in user that the
// session guard attached.
#include <httplib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "internal/i18n/i18n.h"
#include "internal/models/records.h"

namespace orlix::server {

using Fields = std::multimap<std::string, std::string>;

// A file on disk that belongs to one request: removed when the last holder
// lets go, unless someone took it over with Release.
class TempFile {
public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }
    // The caller now owns the file (renamed it, for instance).
    std::string Release();

private:
    std::string path_;
};

struct UploadedFile {
    std::string field;
    std::string filename;
    std::string contentType;
    std::string content;  // in memory, unless the route writes uploads to disk:
    std::shared_ptr<TempFile> spooled;  // then the bytes are in this file
};

// A body the server could not read: the dictionary key of the reason and
// its values, put into the reader's words by the handler that answers
// (BodyFailureText), once the session has told which language that is.
struct BodyFailure {
    std::string key;
    i18n::Params params;
    bool Failed() const { return !key.empty(); }
};

struct Request {
    const httplib::Request& raw;
    std::string method;
    std::string path;  // percent-decoded
    Fields query;
    Fields form;  // body fields of POST, PUT, PATCH and DELETE (url-encoded or multipart)
    std::vector<UploadedFile> files;
    std::string body;  // a body that is neither url-encoded nor multipart (JSON, text)
    std::string remoteAddr;
    // Why the body could not be read, on routes that answer that themselves
    // (the import window shows its own message instead of a bare status).
    BodyFailure bodyFailure;

    // Attached by the session guard; guarded handlers may rely on it.
    models::SessionUser user;
    bool hasUser = false;

    explicit Request(const httplib::Request& r) : raw(r) {}

    bool IsPost() const { return method == "POST"; }
    // First query value ("" when absent).
    std::string Query(const std::string& key) const;
    bool HasQuery(const std::string& key) const;
    std::vector<std::string> QueryValues(const std::string& key) const;
    // First body value only.
    std::string PostForm(const std::string& key) const;
    // Body value first, then the query (the classic FormValue rule).
    std::string FormValue(const std::string& key) const;
    // True when the body or the query carries the field at all.
    bool HasFormValue(const std::string& key) const;
    // Every value of a field: body values then query values.
    std::vector<std::string> FormValues(const std::string& key) const;
    std::string Header(const std::string& name) const;
    // First cookie of that name ("" when absent).
    std::string Cookie(const std::string& name) const;
    const UploadedFile* File(const std::string& field) const;
};

using Response = httplib::Response;

}  // namespace orlix::server

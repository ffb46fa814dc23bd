#include "internal/server/maintenance/backup_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "internal/repository/backup_files.h"

namespace orlix::server {
namespace files = repository::files;

namespace {
// An open file shared by the content provider until the response is sent.
struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};
}  // namespace

bool SendBackupFile(Response& res, const std::string& folder, const std::string& name) {
    const std::string base = files::BaseName(name);
    if (base.empty() || !files::HasSqliteSuffix(base)) return false;
    const std::string path = files::Join(folder, base);
    // A symbolic link in the folder could name any database on the machine:
    // only the folder's own files are sent, and what is checked is what was
    // opened.
    auto file = std::make_shared<OpenFile>();
    file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st {};
    if (file->fd < 0 || ::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int64_t size = static_cast<int64_t>(st.st_size);

    res.status = 200;
    res.set_header("Content-Description", "File Transfer");
    std::string quoted;
    for (char c : base) quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    res.set_header("Content-Disposition", "attachment; filename=\"" + quoted + "\"");
    res.set_header("Expires", "0");
    res.set_header("Cache-Control", "must-revalidate");
    res.set_header("Pragma", "public");
    // The length given here becomes the Content-Length header.
    res.set_content_provider(static_cast<size_t>(size), "application/x-sqlite3",
                             [file](size_t offset, size_t length, httplib::DataSink& sink) {
                                 char buf[65536];
                                 size_t want = std::min(length, sizeof buf);
                                 ssize_t n = ::pread(file->fd, buf, want, static_cast<off_t>(offset));
                                 if (n <= 0) return false;
                                 return sink.write(buf, static_cast<size_t>(n));
                             });
    return true;
}

}  // namespace orlix::server

#pragma once
// Files built into the executable (templates, dictionaries, static files,
// workbook templates). Each embedded folder is produced by orlix_embed() in
// CMake and exposed through a generated accessor function.
#include <span>
#include <string_view>

namespace orlix {

struct EmbeddedFile {
    std::string_view path;  // relative to the folder, with "/" separators
    std::string_view data;
};

class EmbeddedDir {
public:
    constexpr EmbeddedDir(std::span<const EmbeddedFile> files) : files_(files) {}
    const EmbeddedFile* Find(std::string_view path) const {
        for (const auto& f : files_)
            if (f.path == path) return &f;
        return nullptr;
    }
    std::span<const EmbeddedFile> Files() const { return files_; }

private:
    std::span<const EmbeddedFile> files_;
};

}  // namespace orlix

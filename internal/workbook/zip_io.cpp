#include "internal/workbook/zip_io.h"

#include <zip.h>

#include <algorithm>

namespace orlix::xlsx::detail {

namespace {

constexpr std::string_view kReadPrefix = "arquivo xlsx inválido: ";
constexpr std::string_view kWritePrefix = "falha ao gerar xlsx: ";

orlix::Error ZipError(std::string_view prefix, std::string_view what, zip_error_t* error) {
    std::string message(prefix);
    if (!what.empty()) message += std::string(what) + ": ";
    message += zip_error_strerror(error);
    zip_error_fini(error);
    return orlix::Error(std::move(message));
}

orlix::Error ArchiveError(std::string_view prefix, std::string_view what, zip_t* archive) {
    return orlix::Error(std::string(prefix) + std::string(what) + ": " + zip_strerror(archive));
}

orlix::Error TooLarge(std::string_view name, std::string_view why) {
    return orlix::Error(orlix::ErrorCode::Refused, std::string(kTooLargePrefix) + ": " + std::string(name) + ": " + std::string(why));
}

// What an entry may still grow to: its own limit, what the archive has left,
// and its stored size times the ratio once past the floor.
struct EntryBudget {
    const ZipLimits& limits;
    size_t stored;     // compressed size from the central directory
    size_t totalLeft;  // of limits.totalBytes

    const char* Exceeded(size_t inflated) const {
        if (inflated > limits.entryBytes) return "parte maior que o limite";
        if (inflated > totalLeft) return "conteúdo total maior que o limite";
        if (inflated > limits.ratioFloor && inflated / std::max<size_t>(stored, 1) > limits.ratio)
            return "compressão exagerada";
        return nullptr;
    }
};

// Read in chunks rather than trusting the size the entry header declares.
orlix::Expected<std::string> ReadEntry(zip_t* archive, zip_uint64_t index, std::string_view name,
                                       const EntryBudget& budget) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return ArchiveError(kReadPrefix, name, archive);
    std::string data;
    char chunk[65536];
    zip_int64_t got;
    while ((got = zip_fread(file, chunk, sizeof chunk)) > 0) {
        data.append(chunk, static_cast<size_t>(got));
        if (const char* why = budget.Exceeded(data.size())) {
            zip_fclose(file);
            return TooLarge(name, why);
        }
    }
    if (got < 0) {
        orlix::Error error = orlix::Error(std::string(kReadPrefix) + std::string(name) + ": " +
                                          zip_error_strerror(zip_file_get_error(file)));
        zip_fclose(file);
        return error;
    }
    zip_fclose(file);
    return data;
}

orlix::Expected<std::vector<ZipEntry>> ReadAllEntries(zip_t* archive, const ZipLimits& limits) {
    std::vector<ZipEntry> entries;
    size_t total = 0;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!name) return ArchiveError(kReadPrefix, "entrada " + std::to_string(i), archive);
        std::string_view entry_name(name);
        if (entry_name.empty() || entry_name.ends_with('/')) continue;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_COMP_SIZE))
            return ArchiveError(kReadPrefix, entry_name, archive);
        EntryBudget budget{limits, static_cast<size_t>(stat.comp_size), limits.totalBytes - total};
        auto data = ReadEntry(archive, static_cast<zip_uint64_t>(i), entry_name, budget);
        if (!data) return std::move(data).error();
        total += data->size();
        entries.push_back({std::string(entry_name), std::move(*data)});
    }
    return entries;
}

orlix::Error SourceError(zip_source_t* source) {
    return orlix::Error(std::string(kWritePrefix) + zip_error_strerror(zip_source_error(source)));
}

orlix::Expected<std::string> DrainSource(zip_source_t* source) {
    zip_stat_t stat;
    if (zip_source_open(source) < 0) return SourceError(source);
    std::string bytes;
    if (zip_source_stat(source, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) bytes.reserve(stat.size);
    char chunk[65536];
    zip_int64_t got;
    while ((got = zip_source_read(source, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
    zip_source_close(source);
    if (got < 0) return SourceError(source);
    return bytes;
}

}  // namespace

orlix::Expected<std::vector<ZipEntry>> ReadZip(std::string_view bytes, const ZipLimits& limits) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) return ZipError(kReadPrefix, "leitura", &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(source);
        return ZipError(kReadPrefix, "", &error);
    }
    zip_error_fini(&error);
    auto entries = ReadAllEntries(archive, limits);
    zip_discard(archive);  // also frees the source
    return entries;
}

orlix::Expected<std::string> WriteZip(const std::vector<ZipEntryView>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) return ZipError(kWritePrefix, "criação", &error);
    zip_source_keep(target);  // survives zip_close so the result can be read back
    zip_t* archive = zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(target);
        return ZipError(kWritePrefix, "criação", &error);
    }
    zip_error_fini(&error);
    // The entry buffers are not copied: the caller keeps them alive until zip_close.
    for (const ZipEntryView& entry : entries) {
        zip_source_t* data = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
        std::string name(entry.name);
        if (!data || zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            orlix::Error failure = ArchiveError(kWritePrefix, name, archive);
            if (data) zip_source_free(data);
            zip_discard(archive);
            zip_source_free(target);
            return failure;
        }
    }
    if (zip_close(archive) < 0) {
        orlix::Error failure = ArchiveError(kWritePrefix, "gravação", archive);
        zip_discard(archive);
        zip_source_free(target);
        return failure;
    }
    auto bytes = DrainSource(target);
    zip_source_free(target);
    return bytes;
}

}  // namespace orlix::xlsx::detail

// The import switch: marker files in the working directory.
#include "internal/import/import_switch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace orlix::importer {
namespace {
namespace fs = std::filesystem;

// Checks which directory entries make checkMDBImportEnabled answer true. It looks in the current
// directory, which belongs to the whole process, so SetUp remembers the old one and enters a
// temporary one, and TearDown leaves it again before tmp is destroyed. Clear empties it between
// cases, so each result rests on one entry.
class ImportSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        previous = fs::current_path();
        fs::current_path(tmp.path());
    }
    void TearDown() override { fs::current_path(previous); }
    void Clear() {
        for (const auto& entry : fs::directory_iterator(tmp.path())) fs::remove_all(entry.path());
    }

    orlix::testing::TempDir tmp;
    fs::path previous;
};

TEST_F(ImportSwitch, AnyMarkerInTheWorkingDirectorySwitchesItOn) {
    EXPECT_FALSE(checkMDBImportEnabled());
    for (const auto& name : ImportMarkerFiles()) {
        SCOPED_TRACE(name);
        Clear();
        // The unnamed stream is closed at the end of the statement, so the empty file exists
        // before the check.
        std::ofstream(name) << "";
        EXPECT_TRUE(checkMDBImportEnabled());
    }
}

TEST_F(ImportSwitch, CaseMattersAndFoldersCount) {
    struct Case {
        const char* name;
        bool folder;
        bool enabled;
    };
    // The whole name must match, so an added ".bak" does not count, but a folder serves as well as
    // a file.
    const Case cases[] = {
        {"Dravik.accdb", false, false},  // found by the command-line import, not offered in the menus
        {"DRAVIK.MDB", false, false},
        {"importar.txt.bak", false, false},
        {".enable_import", true, true},
        {"importar.txt", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        if (c.folder)
            fs::create_directory(c.name);
        else
            std::ofstream(c.name) << "";
        EXPECT_EQ(checkMDBImportEnabled(), c.enabled);
    }
    Clear();
    fs::create_directory("sub");
    std::ofstream("sub/importar.txt") << "";
    EXPECT_FALSE(checkMDBImportEnabled()) << "only the working directory itself counts";
}

}  // namespace
}  // namespace orlix::importer

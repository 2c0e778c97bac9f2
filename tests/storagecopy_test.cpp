// The browser build keeps its data folder in memory and copies it to lasting storage
// after each commit: one copy at a time, and no commit while a copy reads the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "backends/web/FolderSync.h"
#include "services/SaveCommit.h"

namespace fs = std::filesystem;

TEST(FolderSync, OneCopyAtATimeAndRequestsDuringACopyMakeOneMore) {
    int starts = 0;
    FolderSync sync([&starts] { ++starts; });
    sync.Request();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(sync.Busy());
    // Three commits while the copy runs: one more copy, after it.
    sync.Request();
    sync.Request();
    sync.Request();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(sync.Owed());
    sync.Done("");
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(sync.Busy());
    EXPECT_FALSE(sync.Owed());
    sync.Done("");
    EXPECT_EQ(starts, 2);
    EXPECT_FALSE(sync.Busy());
}

TEST(FolderSync, AFailedCopyIsOwedAndTheNextRequestCopiesAgain) {
    int starts = 0;
    FolderSync sync([&starts] { ++starts; });
    sync.Request();
    sync.Done("QuotaExceededError");
    EXPECT_FALSE(sync.Busy());
    EXPECT_TRUE(sync.Owed());
    EXPECT_EQ(sync.LastError(), "QuotaExceededError");
    EXPECT_EQ(starts, 1);  // no copy loop on a full storage
    sync.Request();
    EXPECT_EQ(starts, 2);
    sync.Done("");
    EXPECT_FALSE(sync.Owed());
    EXPECT_TRUE(sync.LastError().empty());
}

TEST(SaveCommitGate, NoCommitWhileHeldAndTheWaitIsNoFailure) {
    TestWorld tw(false);
    SaveCommit& saves = *tw.world().platform().saves;
    bool copying = true;
    int committed = 0;
    std::vector<bool> failures;
    saves.SetFailureListener([&failures](bool failing) { failures.push_back(failing); });
    saves.SetCommitGate([&copying] { return copying; }, [&committed] { ++committed; });

    // Outside a frame a write commits at once, unless a copy runs.
    Status now = saves.Write("coins.tvd", {1, 2, 3});
    ASSERT_FALSE(now);
    EXPECT_EQ(now.error().kind, ErrorKind::Busy);
    tw.settings().SetString("Coins", "42");
    saves.CommitIfDue();  // the end of a frame
    EXPECT_FALSE(fs::exists(tw.dataDir() + "/coins.tvd"));
    EXPECT_TRUE(saves.Pending());
    EXPECT_FALSE(saves.Failing());
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(committed, 0);

    copying = false;
    saves.CommitIfDue();
    EXPECT_TRUE(fs::exists(tw.dataDir() + "/coins.tvd"));
    EXPECT_FALSE(saves.Pending());
    EXPECT_EQ(committed, 1);
    SettingsStore fresh;
    ASSERT_TRUE(fresh.Open(tw.dataDir() + "/settings.sqlite3"));
    EXPECT_EQ(fresh.GetString("Coins", ""), "42");
    // Nothing pending: no commit, no copy.
    saves.CommitIfDue();
    EXPECT_EQ(committed, 1);
}

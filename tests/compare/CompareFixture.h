#pragma once
// A catalogue made in the test with discs of given values, and trees to
// compare them with.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../intake/ScanTree.h"
#include "../support/TempDir.h"
#include "catalogue/Catalogue.h"
#include "catalogue/FileListLine.h"
#include "catalogue/ResultSet.h"
#include "shared/Progress.h"

namespace mavora::testing {

struct DiscValues {
    int64_t number = 1;
    std::string name = "DISC";
    std::string note;
    std::vector<std::string> lines;
    bool music = false;
    dbase::DbfDate inserted{2020, 1, 2};
    std::string lentTo;
    dbase::DbfDate lentOn{};
    std::string movFlag = "XX_NM";
    std::string other;
};

class TestCatalogue {
public:
    TestCatalogue() {
        CreateCatalogue(m_dir.Path());
        Reopen();
    }
    void Reopen() {
        query.Close();
        query.SetDatabaseDir(m_dir.Path());
        query.SetSql(kCatalogueSql);
        query.Open();
    }
    void Add(const DiscValues& d) {
        query.Insert();
        query.SetInteger(kPORADIE, d.number);
        query.SetText(kNAZOV_CD, d.name);
        query.SetBool(kCONT_MP3, d.music);
        query.SetInteger(kSUBOROV_CD, int64_t(d.lines.size()));
        query.SetMemoText(kSUBORY, JoinMemoLines(d.lines));
        query.SetText(kPOZNAMKA, d.note);
        query.SetDate(kIN_DATE_1, d.inserted);
        query.SetText(kPOZIC, d.lentTo);
        query.SetDate(kD_POZIC, d.lentOn);
        query.SetText(kMOV_FLAG, d.movFlag);
        query.SetText(kINE_F, d.other);
        query.Post();
    }
    // Makes the disc with this running number the current record.
    void Select(int64_t number) {
        ASSERT_TRUE(query.Locate(kPORADIE, std::to_string(number)));
    }
    std::filesystem::path Dir() const { return m_dir.Path(); }
    ResultSet query;

private:
    TempDir m_dir;
};

// A progress that counts its calls and asks to stop after stopAfter steps
// (never when 0); onStep runs at each step (to change the tree meanwhile).
class CountingProgress : public Progress {
public:
    int stopAfter = 0;
    std::function<void(int)> onStep;
    int begun = 0, steps = 0, ended = 0;
    int maximum = -1;
    bool BeginProgress(int max, bool, bool) override {
        ++begun;
        maximum = max;
        return true;
    }
    bool ShowVariationProgress(int, int, int, bool) override { return false; }
    void StepProgress(int searched, int) override {
        steps += searched;
        if (onStep) onStep(steps);
    }
    bool StopRequested() const override { return stopAfter > 0 && steps >= stopAfter; }
    bool EndProgress() override {
        ++ended;
        return true;
    }
};

// The lines of a scan of tree by path.
inline std::map<std::string, std::string> LinesByPath(const ScanTree& tree) {
    const ScanRun run = Scan(tree.Root().string(), tree.MountInfo());
    std::map<std::string, std::string> byPath;
    for (const auto& line : run.lines) byPath[line.substr(0, line.find(','))] = line;
    return byPath;
}

inline std::vector<std::string> ScanLines(const ScanTree& tree) {
    return Scan(tree.Root().string(), tree.MountInfo()).lines;
}

}  // namespace mavora::testing

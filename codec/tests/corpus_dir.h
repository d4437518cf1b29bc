#pragma once
// The shared test corpus (OMBRELT_CORPUS_DIR): a path inside it, with one clear failure per
// test when the corpus folder is missing, instead of tests failing on empty data.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

inline std::string CorpusFile(const std::string& relative)
{
    const std::string root = OMBRELT_CORPUS_DIR;
    struct stat st;
    if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        static const ::testing::TestInfo* told = nullptr;
        const ::testing::TestInfo* now = ::testing::UnitTest::GetInstance()->current_test_info();
        if (now != told) {
            told = now;
            ADD_FAILURE() << "The test corpus is missing: " << root
                          << " is not a folder (it is the source folder's ../shared/corpus unless OMBRELT_CORPUS_DIR says otherwise)";
        }
    }
    return relative.empty() ? root : root + "/" + relative;
}

#pragma once
#include "framework/Locale.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

// One QApplication for a test program, made before the first test runs and destroyed after the
// last one, while Qt is still whole. Including this header in any file of a program makes it.
class TestApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_app = std::make_unique<QApplication>(m_argc, m_argv); }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[13] = "tervana_test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

inline ::testing::Environment* const g_testApplication =
    ::testing::AddGlobalTestEnvironment(new TestApplicationEnvironment);

// A base for fixtures whose widgets write numbers and times: the application took the user's
// locale when it was made, and these want the C formats.
struct WithCNumericAndTime {
    WithCNumericAndTime() { RestoreCNumericAndTime(); }
};

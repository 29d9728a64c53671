#pragma once
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

// One QApplication for a test program's widget tests, made before the first test and
// destroyed after the last. Include it in one test file per program.
class TestApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_app = std::make_unique<QApplication>(m_argc, m_argv); }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[9] = "launcher";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

inline ::testing::Environment* const g_testApplication =
    ::testing::AddGlobalTestEnvironment(new TestApplicationEnvironment);

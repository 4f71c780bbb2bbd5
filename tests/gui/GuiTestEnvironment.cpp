// The application object of the window tests: the program's own, so that
// the general error handler is the one under test as well.
#include <gtest/gtest.h>

#include <memory>

#include "app/MavoraApplication.h"

namespace {

class ApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override { m_application = std::make_unique<mavora::MavoraApplication>(m_argc, m_argv); }
    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "mavora-tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<mavora::MavoraApplication> m_application;
};

testing::Environment* const applicationEnvironment = testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

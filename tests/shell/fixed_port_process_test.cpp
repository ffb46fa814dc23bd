// A port made of letters: the search starts above the default port 8080
// (which itself is not tried). Runs under the "port8080" resource lock.
#include <gtest/gtest.h>

#include "tests/shell/live.h"

namespace orlix::testing {
namespace {

TEST(FixedPort, PortMadeOfLettersSearchesFrom8081) {
    int expected = -1;
    for (int p = 8081; p <= 8130 && expected < 0; ++p)
        if (PortIsFree(p)) expected = p;
    ASSERT_GT(expected, 0) << "every port from 8081 to 8130 is busy";

    Instance orlix("abc");
    ASSERT_TRUE(orlix.process->WaitForPing(expected)) << orlix.process->Stderr();
    std::string log = orlix.process->Stderr();
    EXPECT_NE(log.find("Aviso: A porta abc já está em uso"), std::string::npos) << log;
    EXPECT_NE(log.find("✔ Utilizando porta alternativa disponível: " + std::to_string(expected)), std::string::npos)
        << log;
    EXPECT_NE(orlix.process->Stdout().find("http://localhost:" + std::to_string(expected) + "/login"),
              std::string::npos);
}

}  // namespace
}  // namespace orlix::testing
